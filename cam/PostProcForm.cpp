/*
 * Turns tool changes, rapids, feeds and arcs into lines of machine code, using templates and
 * number formats that are built in or read from a post file. A move puts its coordinates into
 * FPositionString, and an arc its centre into FCentreString; ParseString fills the {NAME} fields
 * of a template through GetVariable, and CNCProgAdd appends the line to CNCProg. FLastPositions,
 * FeedRateBeenSet and LastMoveCode remember what the machine was last told, so that repeated
 * coordinates and feeds can be left out. Loading a post file clears the program, billet and
 * shifts, so it comes before setting them and before posting.
 */
#include "cam/PostProcForm.h"

#include "cam/ArcInterpolator.h"
#include "cam/PostProcSupport.h"
#include "core/FileUtils.h"
#include "core/SpecialFolders.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/win/WinPaths.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

namespace {

// Marks an axis whose position is not known. It is tested by exact equality, so it has to be
// stored unchanged; being unlike any real coordinate, it also makes a modal move write the axis
// the first time.
constexpr long double Unknown = 9e9L;

// Decides whether a format is given a whole number or a floating one: a d conversion refuses a
// floating argument, and an f conversion refuses an integer.
bool HasD(const std::string& format) {
    return format.find_first_of("dD") != std::string::npos;
}

// Format with one argument; "?" where the format refuses it (formats a post file names are checked
// when it is read, so this only meets formats set directly by a caller).
std::string FormatOne(const std::string& format, const vcl::TVarRec& arg) {
    try {
        return vcl::Format(format, std::vector<vcl::TVarRec>{arg});
    } catch (const vcl::EConvertError&) {
        return "?";
    }
}

// A number format a post file may hold: every width and precision at most 64 (a larger one would
// only pad), and the format takes the given argument.
bool FormatAccepts(const std::string& format, const vcl::TVarRec& arg) {
    // Reads the digits between each % and its conversion letter. Any other character starts a new
    // number, so "%1.3f" is seen as 1 and then 3, while "%1.100f" is refused once its digits reach
    // 100. Stopping above 64 also keeps the running number from overflowing. A doubled %% is
    // literal text and is skipped.
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        int64_t number = 0;
        for (size_t j = i + 1; j < format.size() && !std::isalpha(static_cast<unsigned char>(format[j]));
             ++j) {
            if (std::isdigit(static_cast<unsigned char>(format[j]))) {
                number = number * 10 + (format[j] - '0');
                if (number > 64) return false;
            } else {
                number = 0;
            }
        }
    }
    // The formatted text is thrown away; only whether the call raises a conversion error matters
    // here.
    try {
        (void)vcl::Format(format, std::vector<vcl::TVarRec>{arg});
        return true;
    } catch (const vcl::EConvertError&) {
        return false;
    }
}

// The argument an axis or feed format takes under the "D" rule.
vcl::TVarRec AxisArg(const std::string& format, long double v) {
    // With a d format the value is rounded to a whole number first, so 12.7 is passed as 13.
    if (HasD(format)) return vcl::TVarRec(vcl::Round(static_cast<double>(v)));
    return vcl::TVarRec(static_cast<double>(v));
}

// Counts on through the alphabet from the given letter and wraps after Z: from X, index 1 gives Y
// and index 3 gives A, since (23 + 3) % 26 is 0.
std::string Letter(char first, int32_t index) {
    return std::string(1, static_cast<char>('A' + (first - 'A' + index) % 26));
}

// The character of a code 0..255 as UTF-8 (codes above 127 as Latin-1 letters).
std::string CharOfCode(int code) {
    // Codes below 128 are one byte in UTF-8; the rest need two. Code 233 has 3 in its top two bits
    // and 0x29 in its low six, giving the bytes 0xC3 0xA9.
    if (code < 0x80) return std::string(1, static_cast<char>(code));
    std::string s;
    s.push_back(static_cast<char>(0xC0 | (code >> 6)));
    s.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    return s;
}

// The axis index named by the digits of a variable name; -1 when there are none.
int64_t NameIndex(const std::string& name) {
    // A number too large for 64 bits also gives -1, so callers need only one range test to turn
    // down every unusable index.
    const std::string digits = postproc::NameDigits(name);
    int64_t v = 0;
    if (digits.empty() || !vcl::TryStrToInt64(digits, v)) return -1;
    return v;
}

// The next line number; a post file's step may be anything, so the count wraps instead of overflowing.
int32_t NextNumber(int32_t number, int32_t step) {
    return static_cast<int32_t>(static_cast<uint32_t>(number) + static_cast<uint32_t>(step));
}

bool BeginsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

} // namespace

TPostProc::TPostProc() {
    SetBuiltInDialect();
}

TPostProc::~TPostProc() = default;

// A clock set in FClock takes precedence, which makes {DATE} and {TIME} repeatable; otherwise the
// local time of the system is used.
std::tm TPostProc::Now() const {
    if (FClock) return FClock();
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

// ---- Dialect ----------------------------------------------------------------------------------------

void TPostProc::ClearVariables() {
    // Also empties CNCProg, so lines posted so far are lost. The current tool becomes 0, which
    // means that SetTool(0) straight afterwards counts as no change and writes nothing. FLastPlane
    // becomes 0, which matches no plane code, so the next arc written as an arc states its plane.
    FUseLineNumber = false;
    FHeader.Clear();
    FFooter.Clear();
    FToolChange.Clear();
    CNCProg.Clear();
    FCurrentTool = 0;
    FCurrentToolDiam = 0;
    FCurrentLineNumber = FLineNumberStart;
    FSpeed = 0;
    FeedRateBeenSet = false;
    FAddComments = false;
    FLastPlane = 0;
    LastMoveCode.clear();
}

// Depends on FNumAxes being set already. The arrays hold at least three entries even on a machine
// with fewer axes, because the arc code indexes X, Y and Z directly. Billet, shift, safe heights
// and known positions all return to their defaults.
void TPostProc::ClearArrays() {
    const size_t n = static_cast<size_t>(std::max(FNumAxes, 3));
    AxisFormat.assign(n, "");
    ScaleFactor.assign(n, 1);
    FBillet.assign(n, 0);
    FSafe.assign(n, 2);
    FShift.assign(n, 0);
    FLastPositions.assign(n, Unknown);
    FAxesLetters.resize(n);
    FCentreLetters.resize(n);
    for (size_t i = 0; i < n; ++i) {
        FAxesLetters[i] = Letter('X', static_cast<int32_t>(i));
        FCentreLetters[i] = Letter('I', static_cast<int32_t>(i));
    }
}

// The order matters: FNumAxes has to be set before ClearArrays sizes the arrays, and the axis
// formats after it, because ClearArrays blanks them.
void TPostProc::SetBuiltInDialect() {
    ClearVariables();
    FNumAxes = 3;
    FModalPositions = true;
    FAxisSeperator.clear();
    ClearArrays();
    FInchMode = false;
    FInchCode = "G20";
    FMetricCode = "G21";
    FUseLineNumber = false;
    FLineNumberStart = 10;
    FLineNumberStep = 10;
    // Set again because ClearVariables copied the start number of the previous dialect.
    FCurrentLineNumber = FLineNumberStart;
    FLineNumberChar = "N";
    LineNumberFormat = "%6D";
    FAddComments = true;
    FCommentChar = "(";
    for (const char* l :
         {"(Source File: {SOURCEFILE}", "{MMINCHCODE}", "G90", "(Morvane Default Post Processor",
          "{40}G Code created by - {APPLICATION}", "{40}Date: {DATE}", "{40}Time: {TIME}",
          "{91}BILLET X{BILLET0} Y{BILLET1} Z{BILLET2}", "{91}EDGEMOVE X{SHIFT0} Y{SHIFT1} Z{SHIFT2}",
          "G91 G28 X0 Y0 Z0 M05"})
        FHeader.Add(l);
    for (const char* l : {"G00 Z{safe2}", "G91 G28 X0 Y0 Z0 M05", "G90", "M30"})
        FFooter.Add(l);
    for (const char* l : {"M05", "G90 M6 T{TOOL}", "M03 S{SPINDLERPM}"})
        FToolChange.Add(l);
    // Both fields name argument 0, so the tool number is written twice with two digits each: tool
    // 3 gives "0303".
    ToolFormat = "%0:0.2d%0:0.2d";
    for (std::string& f : AxisFormat)
        f = "%1.3f";
    SpindleFormat = "%1.0f";
    FeedFormat = "%1.0f";
    FSpindleScale = 1;
    FFeedScale = 1;
    FRapidString = "G0 {POSITION}";
    // The built-in feed moves rely on G1 staying in force: the first move of a run writes G1 and
    // the feed, and later ones write only the position.
    FFirstFeedString = "G1 {POSITION} F{FEEDRATE}";
    FFirstFeedStringNoFeed = "G1 {POSITION}";
    FFeedString = "{POSITION}";
    FExpandArcs = false;
    FArcStepSize = 0.2;
    FPlaneSwitching = true;
    FPlane01Code = "G17";
    FPlane02Code = "G18";
    FPlane12Code = "G19";
    FOutputCentre = true;
    FAbsoluteCentre = false;
    FSingleQuadArcs = false;
    FRadiusLetter = "R";
    FCWMove = FFirstCWMoveNoFeed = "G2 {POSITION} {CENTREPOSITION} ";
    FCCWMove = FFirstCCWMoveNoFeed = "G3 {POSITION} {CENTREPOSITION} ";
    FFirstCWMove = "G2 {POSITION} {CENTREPOSITION}  F{FEEDRATE}";
    FFirstCCWMove = "G3 {POSITION} {CENTREPOSITION}  F{FEEDRATE}";
    FMinArcRadius = 0.1;
    FFileExtension = "fnc";
}

std::string TPostProc::PostsFolder() {
    return GetFolder(fiAppDataCommon) + "/Morvane/Posts/";
}

// A path that exists is taken as it is; otherwise only its file name is kept and looked for in the
// posts folder, so a setting saved with another folder can still find its file. When neither
// exists, ReadPostFile leaves the built-in dialect in force.
void TPostProc::SetPostFile(const std::string& Value) {
    const std::string resolved = Value.empty() ? std::string() : win::ResolvePath(Value);
    if (!resolved.empty() && vcl::FileExists(resolved))
        FPostFile = resolved;
    else
        FPostFile = win::ResolvePath(PostsFolder() + vcl::ExtractFileName(Value));
    ReadPostFile();
}

// The index is a place in PostFilesList, which runs parallel to PostNamesList. An index out of
// range clears the path and so selects the built-in dialect.
void TPostProc::SetPostFileFromIndex(int32_t Index) {
    EnsureCatalogue();
    FPostFile = (Index >= 0 && Index < FPostFilesList.Count()) ? FPostFilesList[Index] : std::string();
    ReadPostFile();
}

// Anything but the listed words, a missing entry included, reads as false. A post file must
// therefore state modal positions or centre output to have them, even though the built-in dialect
// turns both on.
bool TPostProc::ReadBoolean(vcl::TCustomIniFile& Ini, const std::string& Section, const std::string& Item) {
    const std::string v = vcl::UpperCase(vcl::Trim(Ini.ReadString(Section, Item, "")));
    return v == "TRUE" || v == "T" || v == "1" || v == "Y" || v == "YES";
}

void TPostProc::ReadSection(vcl::TCustomIniFile& Ini, const std::string& Section, vcl::TStringList& Lines) {
    Ini.ReadSectionLines(Section, Lines);
}

// Runs before anything is taken over from the file. The defaults used here have to stay equal to
// those in ReadPostFile, or a format could be checked that is not the one later used. Reason is
// filled only when the result is false.
bool TPostProc::ValidatePostFile(vcl::TCustomIniFile& Ini, std::string& Reason) {
    const int32_t axes = Ini.ReadInteger("AXES", "NUMBER OF AXES", 3);
    if (axes < 1 || axes > MaxAxes) {
        Reason = "NUMBER OF AXES must lie between 1 and " + std::to_string(MaxAxes);
        return false;
    }
    const std::string axis0 = Ini.ReadString("FORMAT STRINGS", "AXIS0", "%1.3f");
    struct Check {
        std::string key, format;
        vcl::TVarRec arg;
    };
    // Each format is tried with the kind of argument its Format method will pass: whole numbers
    // for tool and line number, a floating value for the spindle.
    std::vector<Check> checks{
        {"TOOL", Ini.ReadString("FORMAT STRINGS", "TOOL", "%0:0.2d%0:0.2d"), vcl::TVarRec(1)},
        {"SPINDLE", Ini.ReadString("FORMAT STRINGS", "SPINDLE", "%1.0f"), vcl::TVarRec(1.0)},
        {"LINENUMBER", Ini.ReadString("FORMAT STRINGS", "LINENUMBER", "%6D"), vcl::TVarRec(1)},
    };
    const std::string feed = Ini.ReadString("FORMAT STRINGS", "FEEDRATE", "%1.0f");
    checks.push_back({"FEEDRATE", feed, AxisArg(feed, 1)});
    for (int32_t i = 0; i < axes; ++i) {
        const std::string key = "AXIS" + std::to_string(i);
        // The format of axis 0 is the default of the others, so an axis missing from the file is
        // checked with the format it will really get.
        const std::string f = i == 0 ? axis0 : Ini.ReadString("FORMAT STRINGS", key, axis0);
        checks.push_back({key, f, AxisArg(f, 1)});
    }
    for (const Check& c : checks)
        if (!FormatAccepts(c.format, c.arg)) {
            Reason = "FORMAT STRINGS " + c.key + " \"" + c.format + "\" is not a number format for its value";
            return false;
        }
    return true;
}

// Loads the built-in dialect first, so that a missing or refused file still leaves a usable
// post-processor. False with an empty FPostFileError means there was no file; with text in it, the
// file was refused and the text says why.
bool TPostProc::ReadPostFile() {
    FPostFileError.clear();
    SetBuiltInDialect();
    if (FPostFile.empty() || !vcl::FileExists(FPostFile)) return false;
    vcl::TMemIniFile ini(FPostFile);
    std::string reason;
    if (!ValidatePostFile(ini, reason)) {
        FPostFileError = reason;
        return false;
    }
    // Removes the header, footer and tool change lines of the built-in dialect before those of the
    // file are read.
    ClearVariables();
    FNumAxes = ini.ReadInteger("AXES", "NUMBER OF AXES", 3);
    FModalPositions = ReadBoolean(ini, "AXES", "MODAL POSITIONS");
    // Parsed as a template so that a blank can be written as {32}. This must come before LINE
    // NUMBERS is read: ClearVariables has just turned numbering off, and with it on ParseString
    // would put a line number into the separator.
    FAxisSeperator = ParseString(ini.ReadString("AXES", "AXIS SEPERATOR", "{32}"));
    // Has to follow the new axis count and precede the loop, which uses the letters filled in here
    // as its defaults.
    ClearArrays();
    for (int32_t n = 0; n < FNumAxes; ++n) {
        const std::string i = std::to_string(n);
        FAxesLetters[n] = vcl::Trim(ini.ReadString("AXES", "AXIS LETTER " + i, FAxesLetters[n]));
        FSafe[n] = ini.ReadFloat("AXES", "SAFE " + i, 2);
        FCentreLetters[n] = ini.ReadString("ARC MOVES", "CENTRE LETTER " + i, FCentreLetters[n]);
    }
    FInchMode = ReadBoolean(ini, "OPTIONS", "INCH MODE");
    FFileExtension = ini.ReadString("OPTIONS", "FILE EXTENSION", "fnc");
    FInchCode = ini.ReadString("OPTIONS", "INCH CODE", "G20");
    FMetricCode = ini.ReadString("OPTIONS", "METRIC CODE", "G21");
    FUseLineNumber = ReadBoolean(ini, "OPTIONS", "LINE NUMBERS");
    FAddComments = ReadBoolean(ini, "OPTIONS", "ADD COMMENTS");
    FLineNumberStart = ini.ReadInteger("OPTIONS", "LINE NUMBER START", 10);
    FLineNumberStep = ini.ReadInteger("OPTIONS", "LINE NUMBER STEP", 10);
    FLineNumberChar = ini.ReadString("OPTIONS", "LINE NUMBER CHAR", "N");
    FCommentChar = ini.ReadString("OPTIONS", "COMMENT CHAR", "(");
    ReadSection(ini, "HEADER", FHeader);
    ReadSection(ini, "FOOTER", FFooter);
    ReadSection(ini, "TOOL CHANGE", FToolChange);
    ToolFormat = ini.ReadString("FORMAT STRINGS", "TOOL", "%0:0.2d%0:0.2d");
    // Read before the loop because it is the default of every later axis. The loop covers the
    // whole array, not just FNumAxes, so that the three axes of an arc have a format on a two-axis
    // machine too.
    AxisFormat[0] = ini.ReadString("FORMAT STRINGS", "AXIS0", "%1.3f");
    for (int32_t n = 1; n < static_cast<int32_t>(AxisFormat.size()); ++n)
        AxisFormat[n] = ini.ReadString("FORMAT STRINGS", "AXIS" + std::to_string(n), AxisFormat[0]);
    SpindleFormat = ini.ReadString("FORMAT STRINGS", "SPINDLE", "%1.0f");
    FeedFormat = ini.ReadString("FORMAT STRINGS", "FEEDRATE", "%1.0f");
    LineNumberFormat = ini.ReadString("FORMAT STRINGS", "LINENUMBER", "%6D");
    for (int32_t n = 0; n < FNumAxes; ++n)
        ScaleFactor[n] = ini.ReadFloat("SCALING", "AXIS " + std::to_string(n), 1);
    FSpindleScale = ini.ReadFloat("SCALING", "SPINDLE", 1);
    FFeedScale = ini.ReadFloat("SCALING", "FEEDRATE", 1);
    FRapidString = ini.ReadString("LINEAR MOVES", "RAPID", "G0 {POSITION}");
    FFirstFeedString = ini.ReadString("LINEAR MOVES", "INITIAL FEED", "G1 {POSITION} F{FEEDRATE}");
    // Defaults to the template with the feed, so a file without this entry repeats the feed rate
    // when a line follows an arc.
    FFirstFeedStringNoFeed = ini.ReadString("LINEAR MOVES", "INITIAL FEED NO FEED", FFirstFeedString);
    FFeedString = ini.ReadString("LINEAR MOVES", "FEED", "{POSITION}");
    const double plunge = ini.ReadFloat("LINEAR MOVES", "PLUNGE FEED PERCENTAGE", 25);
    FPlungePercent = plunge > 200 ? 200 : (plunge < 1 ? 50 : plunge);
    FExpandArcs = ReadBoolean(ini, "ARC MOVES", "EXPAND ARCS");
    FArcStepSize = ini.ReadFloat("ARC MOVES", "ARC STEP SIZE", 0.2);
    FPlaneSwitching = ReadBoolean(ini, "ARC MOVES", "PLANE SWITCHING");
    FPlane01Code = ini.ReadString("ARC MOVES", "PLANE01 CODE", "G17");
    FPlane02Code = ini.ReadString("ARC MOVES", "PLANE02 CODE", "G18");
    FPlane12Code = ini.ReadString("ARC MOVES", "PLANE03 CODE", "G19");
    FOutputCentre = ReadBoolean(ini, "ARC MOVES", "OUTPUT CENTRE");
    FAbsoluteCentre = ReadBoolean(ini, "ARC MOVES", "ABSOLUTE CENTRE");
    FRadiusLetter = ini.ReadString("ARC MOVES", "RADIUS LETTER", "R");
    FCWMove = ini.ReadString("ARC MOVES", "CW MOVE", "G2 {POSITION} {CENTREPOSITION}");
    FCCWMove = ini.ReadString("ARC MOVES", "CCW MOVE", "G3 {POSITION} {CENTREPOSITION}");
    FFirstCWMove =
        ini.ReadString("ARC MOVES", "INITIAL CW MOVE", "G2 {POSITION} {CENTREPOSITION}  F{FEEDRATE}");
    FFirstCWMoveNoFeed =
        ini.ReadString("ARC MOVES", "INITIAL CW MOVE NO FEED", "G2 {POSITION} {CENTREPOSITION} ");
    FFirstCCWMove =
        ini.ReadString("ARC MOVES", "INITIAL CCW MOVE", "G3 {POSITION} {CENTREPOSITION}  F{FEEDRATE}");
    FFirstCCWMoveNoFeed =
        ini.ReadString("ARC MOVES", "INITIAL CCW MOVE NO FEED", "G3 {POSITION} {CENTREPOSITION}");
    FMinArcRadius = ini.ReadFloat("ARC MOVES", "MIN ARC RADIUS", 0.1);
    FSingleQuadArcs = ReadBoolean(ini, "ARC MOVES", "SINGLE QUADRANT ARCS");
    // ClearVariables ran before the file's start number was known, so the counter is set once
    // more.
    FCurrentLineNumber = FLineNumberStart;
    return true;
}

// Puts off searching the folders until a list or an index is first asked for; a caller that names
// its post file directly never pays for it.
void TPostProc::EnsureCatalogue() {
    if (!FCatalogueBuilt) GetPostFiles();
}

const vcl::TStringList& TPostProc::PostNamesList() {
    EnsureCatalogue();
    return FPostNamesList;
}

const vcl::TStringList& TPostProc::PostFilesList() {
    EnsureCatalogue();
    return FPostFilesList;
}

void TPostProc::GetPostFiles() {
    // Set before the search, so an empty result is remembered too and the message below does not
    // come back on each access. Calling GetPostFiles directly searches again.
    FCatalogueBuilt = true;
    FPostFilesList.Clear();
    FPostNamesList.Clear();
    // Real names are kept so that the paths open on a case-sensitive file system; the order and the
    // maker test compare the upper-cased names.
    vcl::TStringList found;
    GetFilesKeepPath(&found, postproc::ProgramFolder() + "*.ppl", false);
    std::vector<std::string> paths(found.begin(), found.end());
    GetFilesKeepPath(&found, PostsFolder() + "*.ppl", false);
    paths.insert(paths.end(), found.begin(), found.end());
    auto key = [](const std::string& p) { return vcl::UpperCase(vcl::ExtractFileName(p)); };
    // The sort compares file names without their folders. Being stable, it keeps a file of the
    // program folder ahead of one with the same name in the posts folder.
    std::stable_sort(paths.begin(), paths.end(),
                     [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
    // Moves the maker's own files to the front. The stable form keeps the alphabetical order
    // inside both groups.
    std::stable_partition(paths.begin(), paths.end(),
                          [&](const std::string& p) { return key(p).find("MORVANE") != std::string::npos; });
    for (const std::string& p : paths) {
        vcl::TMemIniFile ini(p);
        const std::string comment = ini.ReadString("OPTIONS", "COMMENT", "");
        std::string name = vcl::ChangeFileExt(vcl::ExtractFileName(p), "");
        if (!comment.empty()) name += " - " + comment;
        // Both lists are filled in step: entry n of one belongs to entry n of the other, and
        // SetPostFileFromIndex depends on that.
        FPostFilesList.Add(p);
        FPostNamesList.Add(name);
    }
    if (FPostFilesList.Count() == 0)
        vcl::MessageDlg("There are no post processor files located in: \r" + PostsFolder() + "\r\r" +
                            "Check and retry installation of the software",
                        vcl::mtError, vcl::TMsgDlgButtons{vcl::mbOK});
}

// ---- Set-up -----------------------------------------------------------------------------------------

void TPostProc::SetBillet(int32_t Index, long double Value) {
    // An index outside the array is ignored by the setters and read as 0 by the getters. The
    // arrays are rebuilt whenever a dialect is loaded, so values set before the post file was
    // chosen are gone.
    if (Index >= 0 && Index < static_cast<int32_t>(FBillet.size())) FBillet[Index] = Value;
}
void TPostProc::SetSafe(int32_t Index, long double Value) {
    if (Index >= 0 && Index < static_cast<int32_t>(FSafe.size())) FSafe[Index] = Value;
}
void TPostProc::SetShift(int32_t Index, long double Value) {
    if (Index >= 0 && Index < static_cast<int32_t>(FShift.size())) FShift[Index] = Value;
}
long double TPostProc::GetBillet(int32_t Index) const {
    return Index >= 0 && Index < static_cast<int32_t>(FBillet.size()) ? FBillet[Index] : 0;
}
long double TPostProc::GetSafe(int32_t Index) const {
    return Index >= 0 && Index < static_cast<int32_t>(FSafe.size()) ? FSafe[Index] : 0;
}
long double TPostProc::GetShift(int32_t Index) const {
    return Index >= 0 && Index < static_cast<int32_t>(FShift.size()) ? FShift[Index] : 0;
}

void TPostProc::SetFeed(long double Value) {
    // Only a real change makes the next cutting move state the feed again; setting the same value
    // leaves the run of short blocks unbroken.
    if (Value != FFeed) {
        FFeed = Value;
        FeedRateBeenSet = false;
    }
}

void TPostProc::SetPlungePercent(long double Value) {
    FPlungePercent = Value > 200 ? 200 : (Value < 1 ? 100 : Value);
}

void TPostProc::SetUpdateEvery(int32_t Value) {
    // At least 1, because CNCProgAdd compares its counter with this number. The count starts over,
    // so the next refresh comes a full interval from now.
    FUpdateEvery = Value <= 0 ? 1 : Value;
    UpdateCounter = 1;
}

// ---- Formats ----------------------------------------------------------------------------------------

std::string TPostProc::FormatTool(int32_t n) const {
    return FormatOne(ToolFormat, n);
}

std::string TPostProc::FormatSpindle(long double rpm) const {
    return FormatOne(SpindleFormat, static_cast<double>(rpm * FSpindleScale));
}

std::string TPostProc::FormatLineNumber(int32_t n) const {
    return FormatOne(LineNumberFormat, n);
}

// Scales first, then converts to inches: 254 with scale 1 becomes 10 in inch mode. With a
// whole-number format the result is at least 1, since a slow feed such as 0.4 would otherwise
// round to 0.
std::string TPostProc::FormatFeed(long double f) const {
    long double v = f * FFeedScale;
    if (FInchMode) v /= 25.4L;
    if (HasD(FeedFormat))
        return FormatOne(FeedFormat, std::max<int64_t>(1, vcl::Round(static_cast<double>(v))));
    return FormatOne(FeedFormat, static_cast<double>(v));
}

// For lengths and offsets such as billet sizes, arc radii and relative centres. The shift is left
// out here because it moves a point but does not change a distance; positions go through
// FormatAxisPos.
std::string TPostProc::FormatAxis(int32_t axis, long double v) const {
    v *= ScaleFactor[axis];
    if (FInchMode) v /= 25.4L;
    return FormatOne(AxisFormat[axis], static_cast<double>(v));
}

// The shift is taken off before scaling, as it is in unscaled units. A value of 30 with shift 5
// and scale 1 gives 25, or 0.984 in inch mode with three decimals.
std::string TPostProc::FormatAxisPos(int32_t axis, long double v) const {
    v = (v - FShift[axis]) * ScaleFactor[axis];
    if (FInchMode) v /= 25.4L;
    return FormatOne(AxisFormat[axis], AxisArg(AxisFormat[axis], v));
}

// Ignores the dialect's formats and scales. Inches get one decimal more than millimetres to keep a
// similar fineness: a 6 mm tool is written as 0.2362.
std::string TPostProc::FormatValue(long double v) const {
    if (FInchMode) return vcl::Format("%1.4f", static_cast<double>(v / 25.4L));
    return vcl::Format("%1.3f", static_cast<double>(v));
}

// ---- Lines ------------------------------------------------------------------------------------------

std::string TPostProc::GetVariable(const std::string& Name) {
    // Reading this name uses the number up. With automatic line numbers on as well, ParseString
    // takes a second one for the same block.
    if (Name == "LINENUM") {
        const std::string s = FLineNumberChar + FormatLineNumber(FCurrentLineNumber);
        FCurrentLineNumber = NextNumber(FCurrentLineNumber, FLineNumberStep);
        return s;
    }
    if (Name == "POSITION") return FPositionString;
    if (Name == "CENTREPOSITION") return FCentreString;
    if (Name == "TOOL") return FormatTool(FCurrentTool);
    if (Name == "TOOLDIAM") return FormatValue(FCurrentToolDiam);
    if (Name == "SPINDLERPM") return FormatSpindle(FSpeed);
    if (Name == "FEEDRATE") return FormatFeed(FFeed);
    const int32_t axes = static_cast<int32_t>(FBillet.size());
    auto axisOf = [&](int64_t& i) {
        i = NameIndex(Name);
        return i >= 0 && i < axes;
    };
    int64_t i = 0;
    // An axis that does not exist gives "?" rather than an empty text, because an empty value
    // would make ParseString drop what stands before it.
    if (Name.find("BILLET") != std::string::npos) return axisOf(i) ? FormatAxis(int32_t(i), FBillet[i]) : "?";
    if (BeginsWith(Name, "SAFE")) {
        if (!axisOf(i)) return "?";
        // The template sends the axis to its safe position, so that is recorded as where it now
        // stands. A following modal move to the same height then leaves the axis out. The value is
        // kept without the shift, as LinearMove keeps its own.
        FLastPositions[i] = FSafe[i];
        return FormatAxisPos(int32_t(i), FSafe[i]);
    }
    if (BeginsWith(Name, "FIRSTAXISLETTER")) {
        // Takes the lowest axis named in the latest LinearMove call, whether or not its coordinate
        // was written.
        for (int32_t a = 0; a < axes; ++a)
            if (FWhichAxes.test(a)) return FAxesLetters[a];
        return "";
    }
    if (BeginsWith(Name, "SHIFT")) return axisOf(i) ? FormatAxis(int32_t(i), FShift[i]) : "?";
    if (Name == "DATE" || Name == "TIME") {
        const std::tm t = Now();
        return Name == "DATE" ? postproc::DateText(t) : postproc::TimeText(t);
    }
    if (Name == "APPLICATION") return FAppName;
    if (Name == "SOURCEFILE") return FSourceFile;
    if (Name == "MMINCHCODE") return FInchMode ? FInchCode : FMetricCode;
    // A name not known above is taken as a character code if it has digits: {40} gives an opening
    // bracket. The remainder is taken at each digit, so long numbers cannot overflow; 300 ends as
    // 44, a comma.
    const std::string digits = postproc::NameDigits(Name);
    bool any = false;
    int64_t code = 0;
    bool negative = false;
    for (char c : digits) {
        if (c >= '0' && c <= '9') {
            any = true;
            code = (code * 10 + (c - '0')) % 256;
        } else if (!any && c == '-') {
            negative = !negative;
        }
    }
    if (!any) return "?";
    if (negative) code = (256 - code) % 256;
    return CharOfCode(static_cast<int>(code));
}

// Replaces each {NAME}, in either case, by its value. A brace that is never closed takes the rest
// of the template as its name. An empty value discards the text gathered so far, while text after
// it is still added. Expanding has side effects: it can advance the line number and change
// FLastPositions, so a template should be expanded once per line written.
std::string TPostProc::ParseString(const std::string& Template) {
    std::string out;
    for (size_t i = 0; i < Template.size(); ++i) {
        if (Template[i] != '{') {
            out.push_back(Template[i]);
            continue;
        }
        size_t close = Template.find('}', i + 1);
        if (close == std::string::npos) close = Template.size();
        const std::string value = GetVariable(vcl::UpperCase(Template.substr(i + 1, close - i - 1)));
        if (value.empty())
            out.clear();
        else
            out += value;
        i = close;
    }
    // Only a block with text gets a number, so dropped lines leave no gap. With start 10, letter N
    // and format "%6D", the text G90 becomes "N    10 G90".
    if (FUseLineNumber && !out.empty()) {
        out = FLineNumberChar + FormatLineNumber(FCurrentLineNumber) + " " + out;
        FCurrentLineNumber = NextNumber(FCurrentLineNumber, FLineNumberStep);
    }
    return out;
}

// Empty lines are dropped here, which lets a template that comes to nothing vanish from the
// program. One trailing separator is cut off, and only if the separator is a single character.
void TPostProc::CNCProgAdd(const std::string& Line) {
    if (Line.empty()) return;
    if (FAxisSeperator.size() == 1 && Line.back() == FAxisSeperator[0])
        CNCProg.Add(Line.substr(0, Line.size() - 1));
    else
        CNCProg.Add(Line);
    // The counter starts at 1, so with an interval of 5 it reaches 6 on the fifth line and the
    // window is refreshed. ProcessMessages lets other event handlers run in the middle of posting,
    // which happens only while the window is shown.
    ++UpdateCounter;
    if (FVisible && UpdateCounter > FUpdateEvery) {
        UpdateCounter = 1;
        ShowStatus();
        vcl::ProcessMessages();
    }
}

void TPostProc::Header() {
    for (const std::string& l : FHeader)
        CNCProgAdd(ParseString(l));
}

void TPostProc::Footer() {
    for (const std::string& l : FFooter)
        CNCProgAdd(ParseString(l));
}

void TPostProc::DoAToolChange() {
    for (const std::string& l : FToolChange)
        CNCProgAdd(ParseString(l));
}

void TPostProc::SetTool(int32_t Value) {
    if (Value == FCurrentTool) return;
    // Stored before the tool change lines are written, because their {TOOL} field reads it. They
    // read the spindle speed and tool diameter too, so those must be set before this call.
    FCurrentTool = Value;
    DoAToolChange();
    FeedRateBeenSet = false;
    // The tool change lines may move the machine, so all positions count as unknown. The next
    // linear move writes every axis it names, and an arc is refused until its axes have been
    // positioned again.
    if (FToolChange.Count() > 0) std::fill(FLastPositions.begin(), FLastPositions.end(), Unknown);
}

void TPostProc::AddComment(const std::string& Text) {
    // Only the comment character goes through ParseString, which also gives it the line number;
    // braces in the text itself stay as they are.
    if (FAddComments) CNCProgAdd(ParseString(FCommentChar) + Text);
}

// Writes the plane code only on a change. It goes out at once as a line of its own, so it has to
// be called before the arc's block is written.
void TPostProc::SetPlane(int32_t PlaneID) {
    if (PlaneID == FLastPlane) return;
    CNCProgAdd(PlaneID == 18 ? FPlane02Code : (PlaneID == 19 ? FPlane12Code : FPlane01Code));
    FLastPlane = PlaneID;
}

// ---- Moves ------------------------------------------------------------------------------------------

// Fills the position text; true when it is not empty.
bool TPostProc::LinearMove(const TAxisSet& Axes, const TAxisPositions& Positions) {
    // Positions is packed: its entries belong in turn to the axes that are set, not to axis
    // numbers. With axes 0 and 2 set and positions 5 and -1, X gets 5 and Z gets -1. A missing
    // entry repeats the first, or is 0 if there are none. The text stays empty when a modal move
    // changes nothing, and the callers then write no block.
    FPositionString.clear();
    FWhichAxes = Axes;
    size_t c = 0;
    for (int32_t i = 0; i < FNumAxes; ++i) {
        if (Axes.test(i)) {
            const long double v =
                c < Positions.size() ? Positions[c] : (Positions.empty() ? 0 : Positions[0]);
            // The comparison uses the unshifted, unformatted value, so a change too small to show
            // in the format still writes the axis.
            if (!FModalPositions || v != FLastPositions[i]) {
                FPositionString += FAxesLetters[i] + FormatAxisPos(i, v) + FAxisSeperator;
                FLastPositions[i] = v;
            }
            // Without modal positions each block is complete: axes this move does not name are
            // repeated where they stand, unless their position is still unknown.
            ++c;
        } else if (!FModalPositions && FLastPositions[i] != Unknown) {
            FPositionString += FAxesLetters[i] + FormatAxisPos(i, FLastPositions[i]) + FAxisSeperator;
        }
    }
    if (FPositionString.size() > 1 && FAxisSeperator.size() == 1 &&
        FPositionString.back() == FAxisSeperator[0])
        FPositionString.pop_back();
    return !FPositionString.empty();
}

bool TPostProc::RapidMove(const TAxisSet& Axes, const TAxisPositions& Positions) {
    if (LinearMove(Axes, Positions)) {
        CNCProgAdd(ParseString(FRapidString));
        // The rapid has replaced the feed motion, so the next cutting move must give its motion
        // code and feed again. A rapid that changes nothing writes no line and leaves the feed
        // state alone.
        FeedRateBeenSet = false;
    }
    return true;
}

// Chooses among three templates of one kind of move. The plain one continues a run of the same
// kind, FirstNoFeed starts a new kind while the feed still holds, and First states the feed as
// well. The text of the plain template identifies the kind, so feeding, then arcing, then feeding
// again gives G1 with F, G2 without F, and G1 without F in the built-in dialect.
void TPostProc::WriteMove(const std::string& Plain, const std::string& First,
                          const std::string& FirstNoFeed) {
    if (FeedRateBeenSet && LastMoveCode == Plain) {
        CNCProgAdd(ParseString(Plain));
    } else {
        CNCProgAdd(ParseString(FeedRateBeenSet ? FirstNoFeed : First));
        FeedRateBeenSet = true;
    }
    LastMoveCode = Plain;
}

bool TPostProc::FeedMove(const TAxisSet& Axes, const TAxisPositions& Positions) {
    if (LinearMove(Axes, Positions)) WriteMove(FFeedString, FFirstFeedString, FFirstFeedStringNoFeed);
    return true;
}

// Starts from the last known positions, so every axis named must have been placed by an earlier
// move. Positions and CentrePositions are packed like those of LinearMove, and the centre is given
// in the same coordinates as the positions, not relative to the start.
bool TPostProc::ArcMove(const TAxisSet& Axes, const TAxisPositions& Positions,
                        const TAxisPositions& CentrePositions, const TAxisPositions& Normals) {
    auto at = [](const TAxisPositions& p, size_t c) -> long double {
        return c < p.size() ? p[c] : (p.empty() ? 0 : p[0]);
    };
    gls::TAffineVector start{0, 0, 0}, end{0, 0, 0}, centre{0, 0, 0};
    size_t c = 0;
    for (int32_t i = 0; i < FNumAxes; ++i) {
        if (Axes.test(i)) {
            if (FLastPositions[i] == Unknown) {
                vcl::ShowMessage("Error posting arc move - start point not defined");
                return false;
            }
            if (i < 3) {
                start[i] = static_cast<float>(FLastPositions[i]);
                end[i] = static_cast<float>(at(Positions, c));
                centre[i] = static_cast<float>(at(CentrePositions, c));
            }
            ++c;
        } else if (i < 3) {
            // An axis the arc does not move: its end and its centre lie where the tool is.
            end[i] = centre[i] = static_cast<float>(FLastPositions[i]);
        }
    }
    const gls::TAffineVector normal{static_cast<float>(at(Normals, 0)), static_cast<float>(at(Normals, 1)),
                                    static_cast<float>(at(Normals, 2))};
    // A normal lying exactly along an axis means a flat arc: the start is brought to the end's
    // level on that axis, so a difference there does not enter the arc's geometry.
    if (std::fabs(normal[2]) == 1) start[2] = end[2];
    if (std::fabs(normal[1]) == 1) start[1] = end[1];
    if (std::fabs(normal[0]) == 1) start[0] = end[0];
    // Quadrant points are those of the X-Y plane: arcs in other planes are written whole.
    int32_t plane = 0, code = 0;
    PlaneFromNormal(normal[0], normal[1], normal[2], plane, code);
    if (!FSingleQuadArcs || plane != 17) return GetArcStrings(start, end, normal, centre);
    ArcPointList.Clear();
    GetQuadrantPoints(start, end, centre, normal, &ArcPointList);
    gls::TAffineVector from = start;
    bool ok = true;
    // A copy is walked because GetArcStrings clears and refills ArcPointList when it expands an
    // arc into lines.
    const gls::TAffineVectorList pieces = ArcPointList;
    for (const gls::TAffineVector& p : pieces) {
        // The call stands before ok, so the remaining pieces are still written after one has
        // failed; the result is true only if all succeeded.
        ok = GetArcStrings(from, p, normal, centre) && ok;
        from = p;
    }
    return ok;
}

// Writes one arc as a plane code, if needed, and a single block, or falls back to straight moves.
// The direction comes from the normal: code 2 selects the clockwise templates.
bool TPostProc::GetArcStrings(const gls::TAffineVector& Start, const gls::TAffineVector& End,
                              const gls::TAffineVector& Normal, const gls::TAffineVector& Centre) {
    int32_t plane = 0, code = 0;
    PlaneFromNormal(Normal[0], Normal[1], Normal[2], plane, code);
    TAxisSet xyz;
    xyz.set(0).set(1).set(2);
    // Three cases are cut into short lines: a normal that fits none of the three planes (999), a
    // dialect that wants no arcs, and an arc outside X-Y on a machine that cannot switch planes.
    if (plane == 999 || FExpandArcs || (plane != 17 && !FPlaneSwitching)) {
        ArcPointList.Clear();
        if (!ArcInterp(Start, End, Centre, Normal, FArcStepSize, &ArcPointList)) return false;
        const gls::TAffineVectorList points = ArcPointList;
        for (const gls::TAffineVector& p : points)
            FeedMove(xyz, MakePositions(p[0], p[1], p[2]));
        return true;
    }
    // Picks the two axes of the plane: X and Y for 17, X and Z for 18, Y and Z for 19.
    const int32_t a = plane == 19 ? 1 : 0;
    const int32_t b = plane == 17 ? 1 : 2;
    // The centre as seen from the start point. From (0, 0) to a centre at (3, 4) the offsets are 3
    // and 4 and the radius is 5.
    const long double da = static_cast<long double>(Centre[a]) - Start[a];
    const long double db = static_cast<long double>(Centre[b]) - Start[b];
    const long double r = std::sqrt(da * da + db * db);
    // An arc this small becomes one straight move to its end. This is decided before SetPlane, so
    // no plane change is written for it.
    if (r < FMinArcRadius) {
        FeedMove(xyz, MakePositions(End[0], End[1], End[2]));
        return true;
    }
    SetPlane(plane);
    const std::string& sep = FAxisSeperator;
    // Built here rather than by LinearMove, so both axes are written even when they do not change.
    // A full circle ends where it began and would otherwise have no position at all.
    FPositionString =
        FAxesLetters[a] + FormatAxisPos(a, End[a]) + sep + FAxesLetters[b] + FormatAxisPos(b, End[b]) + sep;
    if (FOutputCentre) {
        // Absolute centres are given in the frame of the positions, so the shift applies to them too.
        const long double ca = FAbsoluteCentre ? static_cast<long double>(Centre[a]) - FShift[a] : da;
        const long double cb = FAbsoluteCentre ? static_cast<long double>(Centre[b]) - FShift[b] : db;
        FCentreString =
            FCentreLetters[a] + FormatAxis(a, ca) + sep + FCentreLetters[b] + FormatAxis(b, cb) + sep;
    } else {
        // Given instead of the centre: a length, so it takes no shift, written in the format and
        // scale of the plane's first axis.
        FCentreString = FRadiusLetter + FormatAxis(a, r) + sep;
    }
    // Recorded so that a later modal move knows where the arc ended; LinearMove, which normally
    // does this, was not used.
    FLastPositions[a] = End[a];
    FLastPositions[b] = End[b];
    // The templates supply their own spacing after each field, so the separator left at the end of
    // either text is removed.
    for (std::string* s : {&FPositionString, &FCentreString})
        if (sep.size() == 1 && !s->empty() && s->back() == sep[0]) s->pop_back();
    if (FCentreString.empty()) return true;
    if (code == 2)
        WriteMove(FCWMove, FFirstCWMove, FFirstCWMoveNoFeed);
    else
        WriteMove(FCCWMove, FFirstCCWMove, FFirstCCWMoveNoFeed);
    return true;
}

// ---- Window -----------------------------------------------------------------------------------------

void TPostProc::ShowStatus() {
    // The text is kept in FStatus even when no view is attached.
    FStatus = std::to_string(CNCProg.Count()) + " blocks";
    if (FView) FView->SetStatus(FStatus);
}

// Shows the window and returns at once. The posting runs from the first timer, 100 ms later, so
// that the window can be drawn before the work starts; when it is done, the second timer closes
// the window after 800 ms.
void TPostProc::Show() {
    if (!FShowTimer) {
        // Both one-shot; made on first showing, so a post-processor without a window has no timers.
        FShowTimer = std::make_unique<vcl::TTimer>(this);
        FShowTimer->SetEnabled(false);
        FShowTimer->SetInterval(100);
        FShowTimer->OnTimer = [this](void*) {
            // Stopped first because the handler may post lines, and CNCProgAdd then processes
            // messages; a timer still running could fire again and start the same work inside
            // itself.
            FShowTimer->SetEnabled(false);
            if (FOnShowingNow) FOnShowingNow(this);
            ShowStatus();
            vcl::ProcessMessages();
            FCloseTimer->SetEnabled(true);
        };
        FCloseTimer = std::make_unique<vcl::TTimer>(this);
        FCloseTimer->SetEnabled(false);
        FCloseTimer->SetInterval(800);
        FCloseTimer->OnTimer = [this](void*) {
            FCloseTimer->SetEnabled(false);
            Close();
        };
    }
    // From here on CNCProgAdd refreshes the status as lines are added.
    FVisible = true;
    if (FView) FView->ShowView();
    FShowTimer->SetEnabled(true);
}

void TPostProc::Close() {
    // The timers exist only once Show has been called. Stopping both keeps a closed window from
    // starting its work late, and closing twice does no more than closing once.
    if (FShowTimer) FShowTimer->SetEnabled(false);
    if (FCloseTimer) FCloseTimer->SetEnabled(false);
    FVisible = false;
    if (FView) FView->HideView();
}
