// The block wizard's working core: the code tables, the read-back of the caret line into the working
// records, the prefill of a new block and the writing of the block into the editor. It reaches its
// editor only through TWizEditor, which the classic window and the tabbed frame both provide; the
// dialog on top of it shows and edits the records.
#pragma once

#include "core/data_types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class CNCLineParser;

enum TGCode {
    gcNone,
    gcG00,
    gcG28,
    gcG01,
    gcG02,
    gcG03,
    gcG73,
    gcG81,
    gcG82,
    gcG83,
    gcG85,
    gcG86,
    gcG89,
    gcG74,
    gcG84,
    gcG80,
    gcG40,
    gcG41,
    gcG42,
    gcG94,
    gcG95,
    gcG51,
    gcG50,
    gcG68,
    gcG69,
    gcMCode
};
enum TMCode {
    mcNone,
    mcM70,
    mcM80,
    mcM71,
    mcM81,
    mcM03,
    mcM04,
    mcM05,
    mcM13,
    mcM14,
    mcM00,
    mcM01,
    mcM02,
    mcM30,
    mcM98,
    mcM99,
    mcM06
};
enum TNotGCode { ngNone, ngG20, ngG21, ngG76, ngG87, ngG170, ngG171, ngG172, ngG173 };
enum TNotMCode {
    nmNone,
    nmM08,
    nmM09,
    nmM10,
    nmM11,
    nmM19,
    nmM20,
    nmM21,
    nmM22,
    nmM23,
    nmM24,
    nmM25,
    nmM27,
    nmM32,
    nmM33,
    nmM38,
    nmM39,
    nmM62,
    nmM63,
    nmM64,
    nmM65,
    nmM66,
    nmM67,
    nmM76,
    nmM77
};

inline constexpr std::array<int, 26> GCValue = {-1, 0,  28, 1,  2,  3,  73, 81, 82, 83, 85, 86, 89,
                                                74, 84, 80, 40, 41, 42, 94, 95, 51, 50, 68, 69, -1};
inline constexpr std::array<int, 17> MCValue = {-1, 70, 80, 71, 81, 3, 4, 5, 13, 14, 0, 1, 2, 30, 98, 99, 6};
inline constexpr std::array<int, 9> NotGCValue = {-1, 20, 21, 76, 87, 170, 171, 172, 173};
inline constexpr std::array<int, 25> NotMCValue = {-1, 8,  9,  10, 11, 19, 20, 21, 22, 23, 24, 25, 27,
                                                   32, 33, 38, 39, 62, 63, 64, 65, 66, 67, 76, 77};
// The letter written for word kind k is character k.
inline constexpr std::string_view WizLetters = "~XYZUVWPQRIJKFDLABCGM[HSTNO%(/!?]~~~~~,";
// The code combo box: 24 G items, then the 16 M items.
extern const std::array<const char*, 40> WizComboItems;

inline bool IsCycle(TGCode c) {
    return c >= gcG73 && c <= gcG84;
}

// What the wizard needs of its editor window. Lines are 0-based.
class TWizEditor {
public:
    virtual ~TWizEditor() = default;
    virtual int32_t WizCaretLine() = 0;
    virtual void WizSetCaretLine(int32_t Line) = 0;
    virtual int32_t WizLineCount() = 0;
    virtual std::string WizLine(int32_t Line) = 0;
    virtual void WizReplaceLine(int32_t Line, const std::string& Text) = 0;
    virtual void WizInsertLine(int32_t Line, const std::string& Text) = 0;
    virtual std::string WizPadding() = 0;
};

// The questions the writing asks; true for "Yes".
using TWizQuestion = std::function<bool(const std::string& Text)>;

class TMillWizCore {
public:
    explicit TMillWizCore(TWizEditor& Editor);
    ~TMillWizCore();

    // The read-back of the caret line (insert: Code given and Required false).
    TGCode ParseValues(TGCode Code, bool Required);
    // Opens an insert of Code (for an M entry, Code gcMCode and MCode the entry's code): read-back of
    // the neighbours and feed, then the prefill.
    void BeginInsert(TGCode Code, TMCode MCode = mcNone);
    // Opens an alter of the caret line; gcNone when nothing can be altered (FNotGCode / FNotMCode
    // then tell the notice to show).
    TGCode BeginAlter();
    // The dialog sets a value the user typed: it is marked changed.
    void SetValue(int Kind, long double Value);

    // Which value edits are showing for the chosen code.
    bool EditShown(int Kind) const;
    // Writes a G block; true when one was written. Asks Question when there is nothing to write.
    bool AddCode(bool Force);
    void AddMCode();
    // The P word of a new sub-program call and the directive line it would use: scans the program.
    void ScanSubPrograms(int32_t& Repeats, int32_t& Id);
    // Arc conversion. False (and Error set) when the radius has no centre.
    static long double RadiusFromCentre(long double I, long double J);
    static bool CentreFromRadius(bool Clockwise, long double xs, long double ys, long double xe,
                                 long double ye, long double R, long double& I, long double& J,
                                 std::string& Error);
    // Help context of the chosen code: 10000 + G or 20000 + M.
    int HelpContext() const;
    // The header and footer texts.
    static std::string HeaderText(const std::string& Author, const std::string& DateText,
                                  const std::string& Machine, const std::string& Description, bool Inch,
                                  const std::string& BX, const std::string& BY, const std::string& BZ);
    static std::string FooterText(const std::string& Padding);
    // "G20 Not Supported" etc.; empty when nothing was found.
    std::string NoSupportCaption() const;

    TCNC_Groups ops, CumuOps, PrevOps, OrgOps;
    int32_t EditLine = 0;
    int32_t LastN = NotGivenCount, NextN = NotGivenCount;
    bool NeedToRenumber = false;
    TGCode FGCode = gcNone;
    TMCode FMCode = mcNone;
    TNotGCode FNotGCode = ngNone;
    TNotMCode FNotMCode = nmNone;
    bool ReturnLevel98 = true; // "Intial Level - G98" chosen
    bool RadiusTab = false;    // the arc shows its "Radius" tab
    std::string SubProgFileName;
    TWizQuestion Question;

    static constexpr const char* DifferQuestion =
        "Values added for this move do not differ from the previous move.\r\r"
        "Do you wish to continue anyway?";
    static constexpr const char* RenumberQuestion =
        "Unable to add sequential line number at cursor position.\r\rDo you wish to renumber the whole file?";

private:
    void Parse(const std::string& Line, TCNC_Groups& Into);
    void WriteN(std::string& Text, const std::string& Pad);
    void Place(std::string Text, const std::string& Pad);
    bool IsInsert() const { return ops.Misc_Message == "INSERT"; }

    TWizEditor& FEditor;
    std::unique_ptr<CNCLineParser> FM_Parser;
};

// Shortest decimal form, always ".".
std::string WizNumber(long double Value);
