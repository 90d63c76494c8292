// The post-processor: abstract machine moves to the lines of an NC program in a configurable G-code
// dialect (line templates with {VARIABLES}, number formats, axis letters, scales and switches), read
// from a ".ppl" post file or built in. Plain C++; the progress window is an optional view
// (IPostProcView) that PostProcWindow provides when the program has widgets.
#pragma once

#include "cam/PathGenerator.h"
#include "platform/app/Timer.h"
#include "platform/rtl/StringList.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {
class TCustomIniFile;
}

// What the post-processor asks of its window: "Post Processor", a label "Posting:" and a bold status.
class IPostProcView {
public:
    virtual ~IPostProcView() = default;
    virtual void ShowView() = 0;
    virtual void HideView() = 0;
    virtual void SetStatus(const std::string& text) = 0;
};

class TPostProc {
public:
    TPostProc();
    ~TPostProc();
    TPostProc(const TPostProc&) = delete;
    TPostProc& operator=(const TPostProc&) = delete;

    // Largest number of axes a post file may name.
    static constexpr int32_t MaxAxes = 256;

    std::string FPostFile;
    int32_t FNumAxes = 3;
    bool FModalPositions = true;
    bool FUseLineNumber = false;
    std::string FAxisSeperator;
    bool FAddComments = true;
    bool FInchMode = false;
    std::string FInchCode = "G20", FMetricCode = "G21";
    int32_t FLineNumberStart = 10, FLineNumberStep = 10;
    std::string FLineNumberChar = "N", FCommentChar = "(";
    int32_t FCurrentLineNumber = 10;
    vcl::TStringList FHeader, FFooter, FToolChange;
    int32_t FCurrentTool = 0;
    std::string ToolFormat, SpindleFormat, FeedFormat, LineNumberFormat;
    std::vector<std::string> AxisFormat;
    std::vector<long double> ScaleFactor, FBillet, FSafe, FShift, FLastPositions;
    std::vector<std::string> FAxesLetters, FCentreLetters;
    long double FSpeed = 0, FFeed = 0;
    std::string FPositionString, FCentreString;
    std::string FRapidString, FFirstFeedString, FFirstFeedStringNoFeed, FFeedString;
    long double FPlungePercent = 50;
    long double FSpindleScale = 1, FFeedScale = 1;
    bool FeedRateBeenSet = false;
    std::string LastMoveCode;
    std::string FAppName = "UNKNOWN", FSourceFile;
    bool FExpandArcs = false;
    gls::TAffineVectorList ArcPointList;
    double FArcStepSize = 0.2;
    bool FPlaneSwitching = true;
    int32_t FLastPlane = 0;
    std::string FPlane01Code, FPlane02Code, FPlane12Code;
    bool FOutputCentre = true, FAbsoluteCentre = false, FSingleQuadArcs = false;
    std::string FRadiusLetter = "R";
    std::string FCWMove, FCCWMove, FFirstCWMove, FFirstCWMoveNoFeed, FFirstCCWMove, FFirstCCWMoveNoFeed;
    double FMinArcRadius = 0.1;
    std::string FFileExtension = "fnc";
    int32_t FUpdateEvery = 1, UpdateCounter = 1;
    std::function<void(void* Sender)> FOnShowingNow;
    TAxisSet FWhichAxes;
    double FCurrentToolDiam = 0;
    vcl::TStringList CNCProg;
    // Why the last post file was refused ("" when it was read or there was none).
    std::string FPostFileError;
    // The local time {DATE} and {TIME} write; the system clock unless a test sets it.
    std::function<std::tm()> FClock;
    // The progress window, when there is one (not owned).
    IPostProcView* FView = nullptr;

    // ---- Dialect choice and post files ----
    void SetPostFile(const std::string& Value);
    void SetPostFileFromIndex(int32_t Index);
    // True when a post file was read; false when there is none or it was refused (FPostFileError) and
    // the built-in dialect was set.
    bool ReadPostFile();
    // Builds the catalogue of post files: the program's folder and the posts folder, the maker's
    // files first; an error box when there is none.
    void GetPostFiles();
    // The catalogue, built when first asked for.
    const vcl::TStringList& PostNamesList();
    const vcl::TStringList& PostFilesList();
    // "<all-users data>/Morvane/Posts/".
    static std::string PostsFolder();
    void SetBuiltInDialect();

    // ---- Set-up ----
    void ClearVariables();
    void ClearArrays();
    void SetBillet(int32_t Index, long double Value);
    void SetSafe(int32_t Index, long double Value);
    void SetShift(int32_t Index, long double Value);
    long double GetBillet(int32_t Index) const;
    long double GetSafe(int32_t Index) const;
    long double GetShift(int32_t Index) const;
    void SetFeed(long double Value);
    void SetCurrentToolDiam(double Value) { FCurrentToolDiam = Value; }
    void SetPlungePercent(long double Value);
    void SetUpdateEvery(int32_t Value);

    // ---- Output ----
    void Header();
    void Footer();
    void DoAToolChange();
    void SetTool(int32_t Value);
    void AddComment(const std::string& Text);
    bool RapidMove(const TAxisSet& Axes, const TAxisPositions& Positions);
    bool FeedMove(const TAxisSet& Axes, const TAxisPositions& Positions);
    // False (and nothing written) when the start of the arc is not known yet.
    bool ArcMove(const TAxisSet& Axes, const TAxisPositions& Positions, const TAxisPositions& CentrePositions,
                 const TAxisPositions& Normals);
    void SetPlane(int32_t PlaneID);

    std::string ParseString(const std::string& Template);
    std::string GetVariable(const std::string& Name);
    void CNCProgAdd(const std::string& Line);

    std::string FormatTool(int32_t n) const;
    std::string FormatSpindle(long double rpm) const;
    std::string FormatLineNumber(int32_t n) const;
    std::string FormatFeed(long double f) const;
    std::string FormatAxis(int32_t axis, long double v) const;
    std::string FormatAxisPos(int32_t axis, long double v) const;
    std::string FormatValue(long double v) const;

    // ---- Window ----
    // Shows the window: 100 ms later FOnShowingNow runs, the status shows the line count, and 800 ms
    // after that the window closes.
    void Show();
    void Close();
    bool Visible() const { return FVisible; }
    std::string StatusText() const { return FStatus; }

private:
    bool ReadBoolean(vcl::TCustomIniFile& Ini, const std::string& Section, const std::string& Item);
    void ReadSection(vcl::TCustomIniFile& Ini, const std::string& Section, vcl::TStringList& Lines);
    bool ValidatePostFile(vcl::TCustomIniFile& Ini, std::string& Reason);
    bool LinearMove(const TAxisSet& Axes, const TAxisPositions& Positions);
    void WriteMove(const std::string& Plain, const std::string& First, const std::string& FirstNoFeed);
    bool GetArcStrings(const gls::TAffineVector& Start, const gls::TAffineVector& End,
                       const gls::TAffineVector& Normal, const gls::TAffineVector& Centre);
    void ShowStatus();
    void EnsureCatalogue();
    std::tm Now() const;

    vcl::TStringList FPostNamesList, FPostFilesList;
    bool FCatalogueBuilt = false;
    bool FVisible = false;
    std::string FStatus;
    std::unique_ptr<vcl::TTimer> FShowTimer, FCloseTimer;
};
