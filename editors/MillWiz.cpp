/*
 * Turns one line of an NC program into editable values and writes the edited values back as one
 * line. BeginInsert and BeginAlter both start with ParseValues, which walks upwards from the caret
 * and fills ops with the working values, OrgOps with a copy of them as read and PrevOps with the
 * values before them. The dialog then changes ops, and AddCode or AddMCode builds the text, with
 * WriteN supplying the line number and Place storing the result. A Begin call has to come first,
 * because it sets FGCode and the insert or alter mark that the writing tests.
 */
#include "editors/MillWiz.h"

#include "core/GeneralUtils.h"
#include "interpreter/NCLineParser.h"
#include "platform/rtl/NumberText.h"

#include <cmath>

// The order is that of TGCode without gcNone, followed by TMCode without mcNone, so an index
// follows from a code by arithmetic: gcG01 is 3 and sits at index 2, mcM70 is 1 and sits at 23 + 1
// = 24. Moving an entry here means moving it in the enums and value tables too.
const std::array<const char*, 40> WizComboItems = {
    "Rapid Traverse (G00)",
    "Return to Reference (G28)",
    "Linear Interpolation (G01)",
    "Clockwise Arc Interpolation (G02)",
    "Counter Clockwise Arc Interpolation (G03)",
    "High Speed Peck Drilling (G73)",
    "Spot Boring - Drilling (G81)",
    "Counter Boring - Drilling (G82)",
    "Deep Hole Peck Drilling (G83)",
    "Boring - No Spindle Stop (G85)",
    "Boring - Spindle Stop (G86)",
    "Boring - With Dwell (G89)",
    "Counter Tapping - Left Hand (G74)",
    "Tapping - Right Hand (G84)",
    "Cancel Canned Cycle (G80)",
    "Cutter Compensation Cancel (G40)",
    "Cutter Compensation Left (G41)",
    "Cutter Compensation Right (G42)",
    "Feed Per Minute (G94)",
    "Feed Per Revolution (G95)",
    "Scaling On (G51)",
    "Scaling Off (G50)",
    "Rotation On (G68)",
    "Rotation Off (G69)",
    "Mirror in X On (M70)",
    "Mirror in X Off (M80)",
    "Mirror in Y On (M71)",
    "Mirror in Y Off (M81)",
    "Spindle Forward (M03)",
    "Spindle Reverse (M04)",
    "Spindle Stop (M05)",
    "Spindle Forward Coolant On (M13)",
    "Spindle Reverse Coolant On (M14)",
    "Program Stop (M00)",
    "Optional Stop (M01)",
    "End of Program (M02)",
    "Program Stop and Reset (M30)",
    "Sub Program Call (M98)",
    "Sub Program End and Return (M99)",
    "Automatic Tool Change (M06)",
};

namespace {

// NotGivenReal marks a word the block does not have. Zero will not do for that, since X0 is a real
// position.
bool Given(long double v) {
    return v != NotGivenReal;
}

// Starts at 1 because slot 0 of the code tables belongs to the None entry of the enum, so a result
// of 0 can be cast straight to gcNone, mcNone and the like.
template <typename A> int IndexOf(const A& table, int value) {
    for (std::size_t i = 1; i < table.size(); ++i)
        if (table[i] == value) return static_cast<int>(i);
    return 0;
}

// "G0" and the number below 10, else the letter and the number.
std::string CodeWord(char letter, int number) {
    std::string s(1, letter);
    if (number >= 0 && number < 10) s += '0';
    return s + std::to_string(number);
}

// The builders put padding after each word, which leaves one too many at the end. Only a
// one-character padding is taken off, and only once: "G01 X5 " becomes "G01 X5".
void StripPad(std::string& text, const std::string& pad) {
    if (pad.size() == 1 && !text.empty() && text.back() == pad[0]) text.pop_back();
}

} // namespace

std::string WizNumber(long double Value) {
    return vcl::FloatToStr(static_cast<double>(Value));
}

TMillWizCore::TMillWizCore(TWizEditor& Editor)
    : FEditor(Editor), FM_Parser(std::make_unique<CNCLineParser>()) {
    // The read-back may parse many lines above the caret, and a bad one among them must not open a
    // message box.
    FM_Parser->SetShowErrorDialogueBox(false);
    for (TCNC_Groups* r : {&ops, &CumuOps, &PrevOps, &OrgOps})
        r->Clear(NotGivenReal);
}

// Defined here and not in the header because the unique_ptr needs the complete CNCLineParser to
// delete it.
TMillWizCore::~TMillWizCore() = default;

void TMillWizCore::Parse(const std::string& Line, TCNC_Groups& Into) {
    FM_Parser->ParseLineContents(Line, Into);
}

TGCode TMillWizCore::ParseValues(TGCode Code, bool Required) {
    NextN = LastN = NotGivenCount;
    bool GotRequired = !Required, GotPrevious = false, GotFeed = false;
    ops.Clear(NotGivenReal);
    CumuOps.Clear(NotGivenReal);
    PrevOps.Clear(NotGivenReal);
    TGCode result = Code;
    const int32_t caret = FEditor.WizCaretLine();
    EditLine = (Code != gcNone && !Required) ? caret - 1 : caret;
    const int32_t count = FEditor.WizLineCount();
    if (EditLine + 1 >= 0 && EditLine + 1 < count) {
        Parse(FEditor.WizLine(EditLine + 1), ops);
        if (ops.Changed[nprefix]) NextN = static_cast<int32_t>(std::lround(ops.Values[nprefix]));
    }
    ops.Clear(NotGivenReal);
    FMCode = mcNone;
    FNotGCode = ngNone;
    FNotMCode = nmNone;

    for (int32_t n = std::min(EditLine, count - 1); n >= 0; --n) {
        const std::string text = FEditor.WizLine(n);
        Parse(text, ops);
        if (n == EditLine) {
            CumuOps.Cycle_description = text;
            if (ops.Changed[nprefix]) LastN = static_cast<int32_t>(std::lround(ops.Values[nprefix]));
        }
        if (ops.Changed[MorvanePrefix]) ops.Clear(NotGivenReal);
        // G codes are modal, so a line without one takes the code of the nearest line above that
        // has one. A code passed in or already found is not replaced by later passes.
        if (result == gcNone && ops.Changed[gCode]) {
            int number = static_cast<int>(std::lround(ops.Values[gCode]));
            // G98 and G99 only choose the return level of a cycle, so the cycle itself is fetched
            // from its own group.
            if (number == 98 || number == 99) number = ops.groups[group09];
            if (ops.group_changed[group10]) CumuOps.groups[group10] = ops.groups[group10];
            // A compensation change outranks the motion code beside it, matching AddCode, which
            // writes both as one block such as "G41 G01".
            if (ops.group_changed[group07]) number = ops.groups[group07];
            if (const int g = IndexOf(GCValue, number); g > 0 && g < gcMCode) {
                result = static_cast<TGCode>(g);
            } else if (const int ng = IndexOf(NotGCValue, number); ng > 0) {
                FNotGCode = static_cast<TNotGCode>(ng);
                return gcNone;
            }
        }
        // An M code is looked for on the edited line alone, and only while no G code has been
        // found.
        if (n == EditLine && result == gcNone && ops.Changed[mCode]) {
            const int number = static_cast<int>(std::lround(ops.Values[mCode]));
            if (const int m = IndexOf(MCValue, number); m > 0) {
                result = gcMCode;
                FMCode = static_cast<TMCode>(m);
            } else {
                FNotMCode = static_cast<TNotMCode>(IndexOf(NotMCValue, number));
                return gcNone;
            }
        }
        // Only an arc needs the point it starts from, so for other codes the search for previous
        // values counts as done.
        if (result != gcG02 && result != gcG03) GotPrevious = true;
        if (result == gcG80 || result == gcG94 || result == gcG95) GotRequired = true;
        if (!(GotRequired && GotPrevious && GotFeed)) {
            for (int k = 0; k < TCNC_Groups::ValueCount; ++k) {
                // True for the first value met of a word. PrevOps takes a value only when CumuOps
                // already holds one: altering "G02 X20 Y5" below "G01 X10 Y0" puts X20 in CumuOps
                // and X10 in PrevOps.
                const bool flag = ops.Changed[k] && !Given(CumuOps.Values[k]);
                CumuOps.Changed[k] = flag;
                if (!GotRequired && flag) CumuOps.Values[k] = ops.Values[k];
                if (!GotPrevious && ops.Changed[k] && !flag && !Given(PrevOps.Values[k]))
                    PrevOps.Values[k] = ops.Values[k];
            }
            if (!GotRequired)
                GotRequired = Given(CumuOps.Values[xPrefix]) && Given(CumuOps.Values[yPrefix]) &&
                              Given(CumuOps.Values[zPrefix]);
            if (!GotPrevious)
                GotPrevious = Given(PrevOps.Values[xPrefix]) && Given(PrevOps.Values[yPrefix]) &&
                              Given(PrevOps.Values[zPrefix]);
            if (!GotFeed && ops.Changed[fPrefix]) {
                CumuOps.Values[fPrefix] = ops.Values[fPrefix];
                GotFeed = Given(ops.Values[fPrefix]);
            }
            // An M block is described by its own line, so nothing further up is collected for it.
            if (result == gcMCode) GotRequired = GotFeed = true;
        }
        if (result != gcNone && GotRequired && GotPrevious && GotFeed) break;
    }
    if (result != gcNone && GotRequired) {
        ops = CumuOps;
        // OrgOps keeps the values as read, so that AddCode can tell which ones were altered.
        // Changed is emptied because from here on it marks the words set in the dialog.
        OrgOps = ops;
        ops.Changed.fill(false);
    }
    ops.Values[fPrefix] = GotFeed ? CumuOps.Values[fPrefix] : 0;
    return result;
}

void TMillWizCore::BeginInsert(TGCode Code, TMCode MCode) {
    ParseValues(Code, false);
    // ParseValues resets FMCode, so the wanted M code can be stored only after it.
    if (Code == gcMCode) FMCode = MCode;
    FGCode = Code;
    const long double feed = ops.Values[fPrefix];
    const std::string line = ops.Cycle_description;
    ops.Clear(NotGivenReal);
    ops.Cycle_description = line;
    ops.Misc_Message = "INSERT";
    SubProgFileName.clear();
    NeedToRenumber = false;
    auto& v = ops.Values;
    // The range tests follow the order of the enum, not the G numbers: gcG00 to gcG03 takes in
    // gcG28, and gcG51 to gcG69 means 51, 50, 68 and 69. An entry added in between would fall into
    // these ranges.
    const bool xyz = (Code >= gcG00 && Code <= gcG03) || IsCycle(Code) || (Code >= gcG40 && Code <= gcG42) ||
                     (Code >= gcG51 && Code <= gcG69);
    if (xyz) v[xPrefix] = v[yPrefix] = v[zPrefix] = 0;
    if ((Code >= gcG00 && Code <= gcG80) || Code == gcG94 || Code == gcG95) v[fPrefix] = feed;
    if (IsCycle(Code) || Code == gcG80) {
        v[rPrefix] = 0;
        v[kprefix] = 1;
    }
    if (Code == gcG02 || Code == gcG03) v[iprefix] = v[jPrefix] = 0;
    if (Code == gcG73 || Code == gcG83) v[qPrefix] = 0;
    if (Code == gcG82 || Code == gcG89 || Code == gcG74 || Code == gcG84) v[pPrefix] = 0;
    if (Code == gcG51 || Code == gcG50) v[iprefix] = v[jPrefix] = v[kprefix] = 0;
    if (Code == gcG68 || Code == gcG69) v[rPrefix] = 0;
    // G80 is written without any words, so the feed, R and K set above are withdrawn again.
    if (Code == gcG80)
        for (int k = 0; k < TCNC_Groups::ValueCount; ++k)
            if (k != gCode) v[k] = NotGivenReal;
}

TGCode TMillWizCore::BeginAlter() {
    const TGCode code = ParseValues(gcNone, true);
    FGCode = code;
    NeedToRenumber = false;
    SubProgFileName.clear();
    if (code == gcNone) return gcNone;
    ops.Misc_Message = "ALTER";
    auto& v = ops.Values;
    // Adds a default only where the read-back found nothing, so a value already in the program is
    // not overwritten.
    auto fill = [&](int k, long double value) {
        if (!Given(v[k])) v[k] = value;
    };
    if (IsCycle(code) || code == gcG80) {
        fill(kprefix, 1);
        fill(rPrefix, 0);
        if (code == gcG73 || code == gcG83) fill(qPrefix, 0);
        if (code == gcG82 || code == gcG89 || code == gcG74 || code == gcG84) fill(pPrefix, 0);
        if (code == gcG80)
            for (int k = 0; k < TCNC_Groups::ValueCount; ++k)
                if (k != gCode) v[k] = NotGivenReal;
    }
    if (code >= gcG51 && code <= gcG69) {
        fill(xPrefix, 0);
        fill(yPrefix, 0);
        fill(zPrefix, 0);
        v[fPrefix] = NotGivenReal;
        if (code == gcG51 || code == gcG50) {
            fill(iprefix, 0);
            fill(jPrefix, 0);
            fill(kprefix, 0);
        }
        if (code == gcG68 || code == gcG69) fill(rPrefix, 0);
    }
    return code;
}

void TMillWizCore::SetValue(int Kind, long double Value) {
    ops.Values[Kind] = Value;
    ops.Changed[Kind] = true;
}

bool TMillWizCore::EditShown(int Kind) const {
    const TGCode c = FGCode;
    const bool xyz = Kind == xPrefix || Kind == yPrefix || Kind == zPrefix;
    switch (c) {
    case gcG00:
    case gcG01:
    case gcG28:
    case gcG40:
    case gcG41:
    case gcG42:
    case gcG94:
    case gcG95:
        return xyz || Kind == fPrefix;
    case gcG02:
    case gcG03:
        if (Kind == rPrefix) return RadiusTab;
        if (Kind == iprefix || Kind == jPrefix) return !RadiusTab;
        return xyz || Kind == fPrefix;
    case gcG73:
    case gcG83:
        return xyz || Kind == qPrefix || Kind == rPrefix || Kind == kprefix || Kind == fPrefix;
    case gcG82:
    case gcG89:
    case gcG74:
    case gcG84:
        return xyz || Kind == pPrefix || Kind == rPrefix || Kind == kprefix || Kind == fPrefix;
    case gcG81:
    case gcG85:
    case gcG86:
        return xyz || Kind == rPrefix || Kind == kprefix || Kind == fPrefix;
    case gcG51:
        return xyz || Kind == iprefix || Kind == jPrefix || Kind == kprefix;
    case gcG68:
        return xyz || Kind == rPrefix;
    default:
        return false;
    }
}

void TMillWizCore::WriteN(std::string& Text, const std::string& Pad) {
    // CumuOps is reused here: for an alter it is refilled from the original line alone, and its
    // Changed flags then tell AddCode and AddMCode which words that line carried. Both therefore
    // call this before looking at CumuOps.
    CumuOps.Clear(NotGivenReal);
    if (!IsInsert()) {
        Parse(ops.Cycle_description, CumuOps);
        if (CumuOps.Changed[nprefix]) Text += "N" + WizNumber(CumuOps.Values[nprefix]) + Pad;
    } else if (LastN != NotGivenCount && NextN != NotGivenCount && LastN + 1 < NextN) {
        // Takes the middle of the gap: between N10 and N20 the new line gets N15. Between N10 and
        // N11 there is no room, so no number is written and Place sets NeedToRenumber.
        Text += "N" + std::to_string((static_cast<int64_t>(LastN) + NextN) / 2) + Pad;
    }
}

void TMillWizCore::Place(std::string Text, const std::string& Pad) {
    StripPad(Text, Pad);
    const int32_t caret = FEditor.WizCaretLine();
    if (IsInsert())
        FEditor.WizInsertLine(caret, Text);
    else
        FEditor.WizReplaceLine(caret, Text);
    NeedToRenumber = IsInsert() && LastN != NotGivenCount && NextN != NotGivenCount && LastN + 1 >= NextN;
}

bool TMillWizCore::AddCode(bool Force) {
    const std::string pad = FEditor.WizPadding();
    const TGCode code = FGCode;
    const bool JustGCode = code == gcG80 || code == gcG50 || code == gcG69;
    std::string text;
    WriteN(text, pad);
    if (IsCycle(code)) {
        text += (ReturnLevel98 ? "G98" : "G99") + pad;
        // R0 and K1 are the defaults of a cycle. Entering them as previous values makes the
        // comparison below leave them out unless Force is set.
        if (ops.Values[rPrefix] == 0) PrevOps.Values[rPrefix] = 0;
        if (ops.Values[kprefix] == 1) PrevOps.Values[kprefix] = 1;
    }
    if (code == gcG28) text += "G91" + pad;
    text += CodeWord('G', GCValue[code]) + pad;
    if (code >= gcG40 && code <= gcG42) text += "G01" + pad;
    if (Given(ops.Values[mCode]))
        text += CodeWord('M', static_cast<int>(std::lround(ops.Values[mCode]))) + pad;
    bool wrote = JustGCode;
    if (!JustGCode) {
        const bool arc = code == gcG02 || code == gcG03;
        for (int k = xPrefix; k <= sPrefix; ++k) {
            if (!Given(ops.Values[k]) || !EditShown(k)) continue;
            bool wanted;
            // An insert writes the words set in the dialog. An alter writes the words the line
            // already had and those whose value differs from the one read.
            if (IsInsert())
                wanted = ops.Changed[k] || Force;
            else
                wanted = CumuOps.Changed[k] || ops.Values[k] != OrgOps.Values[k];
            if (!wanted) continue;
            // An arc's centre or radius is always written as shown: a missing I or J reads as 0.
            const bool centre = arc && (k == iprefix || k == jPrefix || k == rPrefix);
            if (!(ops.Values[k] != PrevOps.Values[k] || !Given(PrevOps.Values[k]) || Force || centre))
                continue;
            text += WizLetters[k] + WizNumber(ops.Values[k]) + pad;
            wrote = true;
        }
    }
    if (wrote) {
        Place(text, pad);
        return true;
    }
    // Nothing but the code would have been written. After a "Yes" the second pass has Force set,
    // so it cannot ask again.
    if (!Force && Question && Question(DifferQuestion)) return AddCode(true);
    return false;
}

void TMillWizCore::AddMCode() {
    const std::string pad = FEditor.WizPadding();
    std::string text;
    WriteN(text, pad);
    const int m = MCValue[FMCode];
    text += CodeWord('M', m) + pad;
    std::string directive;
    // Marks the words this M code handles itself, so that the loop over the old line's words does
    // not write them twice.
    bool own[TCNC_Groups::ValueCount] = {};
    if (FMCode == mcM06) {
        const long t = Given(ops.Values[tPrefix]) ? std::lround(ops.Values[tPrefix]) : 0;
        text += (t < 10 ? "T0" : "T") + std::to_string(t);
        own[tPrefix] = true;
    }
    if (FMCode == mcM03 || FMCode == mcM04 || FMCode == mcM13 || FMCode == mcM14) {
        if (Given(ops.Values[sPrefix]) && ops.Values[sPrefix] != 0)
            text += "S" + WizNumber(ops.Values[sPrefix]);
        // Set even when no S was written, so changing the speed to 0 removes the old S word from
        // the line.
        own[sPrefix] = true;
    }
    if (FMCode == mcM98) {
        // P carries repeats and id in one number: 30005 calls sub-program 5 three times, and the
        // directive names id 30005 % 10000 = 5.
        text += "P" + WizNumber(ops.Values[pPrefix]);
        own[pPrefix] = true;
        if (!SubProgFileName.empty())
            directive = "[SUBPROGRAM " + std::to_string(std::llround(ops.Values[pPrefix]) % 10000) + " " +
                        SubProgFileName;
    }
    // An altered line keeps its other words ("X10 M05" stays a move).
    if (!IsInsert())
        for (int k = xPrefix; k <= tPrefix; ++k) {
            if (k == gCode || k == mCode || k == MorvanePrefix || own[k] || !CumuOps.Changed[k]) continue;
            if (!text.empty() && pad.size() && text.compare(text.size() - pad.size(), pad.size(), pad) != 0)
                text += pad;
            text += WizLetters[k] + WizNumber(CumuOps.Values[k]) + pad;
        }
    Place(text, pad);
    if (!directive.empty()) {
        const int32_t caret = FEditor.WizCaretLine();
        if (ops.LineNumber < 0) {
            FEditor.WizInsertLine(0, directive);
            FEditor.WizSetCaretLine(caret + 1); // the same text, one line further down
        } else {
            FEditor.WizReplaceLine(ops.LineNumber, directive);
            FEditor.WizSetCaretLine(caret);
        }
    }
}

void TMillWizCore::ScanSubPrograms(int32_t& Repeats, int32_t& Id) {
    const bool hasP = Given(ops.Values[pPrefix]);
    int32_t ProgID = 1;
    if (hasP) {
        const long long p = std::llround(ops.Values[pPrefix]);
        // 20007 splits into 2 repeats and id 7; a plain P7 gives 0 repeats.
        Repeats = static_cast<int32_t>(p / 10000);
        Id = static_cast<int32_t>(p % 10000);
        ProgID = -1;
        SubProgFileName.clear();
        ops.LineNumber = -1;
    }
    const int32_t count = FEditor.WizLineCount();
    for (int32_t n = 0; n < count; ++n) {
        const std::string line = FEditor.WizLine(n);
        const auto at = line.find("SUBPROGRAM");
        if (at == std::string::npos) continue;
        int32_t id = 1;
        std::string file;
        SeperateID_File(id, file, std::string_view(line).substr(at));
        // Ends one above the highest id in use: with directives for 1 and 4 the new call gets 5.
        if (!hasP && id >= ProgID) ProgID = id + 1;
        if (hasP && id == Id) {
            ProgID = id;
            SubProgFileName = file;
            ops.LineNumber = n;
        }
    }
    if (!hasP) {
        Repeats = 1;
        Id = std::min(ProgID, 9999);
        SubProgFileName.clear();
        ops.Values[pPrefix] = static_cast<long double>(Repeats) * 10000 + Id;
        ops.LineNumber = -1;
    }
}

long double TMillWizCore::RadiusFromCentre(long double I, long double J) {
    return std::nearbyint(std::sqrt(I * I + J * J) * 1000) / 1000;
}

bool TMillWizCore::CentreFromRadius(bool Clockwise, long double xs, long double ys, long double xe,
                                    long double ye, long double R, long double& I, long double& J,
                                    std::string& Error) {
    const long double dx = xe - xs, dy = ye - ys;
    const long double c = std::sqrt(dx * dx + dy * dy);
    if (c == 0) {
        Error = "The arc's start and end points are the same: its centre cannot be found from a radius.";
        return false;
    }
    // Half the chord, the radius and the distance h from the chord's middle to the centre form a
    // right triangle. For a chord of 10, a radius of 13 gives h = 12, while a radius of 4 gives 16
    // - 25 = -9 and has no centre.
    const long double h2 = R * R - (c / 2) * (c / 2);
    if (h2 < 0) {
        Error = "The radius is smaller than half the distance between the arc's start and end points.";
        return false;
    }
    const long double h = std::sqrt(h2), ux = dx / c, uy = dy / c;
    const long double mx = xs + dx / 2, my = ys + dy / 2;
    const long double cx = Clockwise ? mx - h * uy : mx + h * uy;
    const long double cy = Clockwise ? my + h * ux : my - h * ux;
    I = std::nearbyint((cx - xs) * 1000) / 1000;
    J = std::nearbyint((cy - ys) * 1000) / 1000;
    if (I == 0) I = 0; // no "-0"
    if (J == 0) J = 0;
    return true;
}

int TMillWizCore::HelpContext() const {
    if (FGCode == gcMCode) return 20000 + MCValue[FMCode];
    return 10000 + GCValue[FGCode];
}

std::string TMillWizCore::NoSupportCaption() const {
    if (FNotGCode != ngNone) return CodeWord('G', NotGCValue[FNotGCode]) + " Not Supported";
    if (FNotMCode != nmNone) return CodeWord('M', NotMCValue[FNotMCode]) + " Not Supported";
    return {};
}

std::string TMillWizCore::HeaderText(const std::string& Author, const std::string& DateText,
                                     const std::string& Machine, const std::string& Description, bool Inch,
                                     const std::string& BX, const std::string& BY, const std::string& BZ) {
    // Lines are joined by "\r" with none after the last. Empty fields leave their line out, while
    // the unit code and the billet directive are written in every case.
    std::string out;
    if (!Author.empty()) out += "(Author - " + Author + "\r";
    if (!DateText.empty()) out += "(Date - " + DateText + "\r";
    if (!Machine.empty()) out += "(Machine - " + Machine + "\r";
    if (!Description.empty()) out += "(Description - " + Description + "\r";
    out += Inch ? "G20\r" : "G21\r";
    out += "[BILLET X" + StrToValidNumber(BX) + " Y" + StrToValidNumber(BY) + " Z" + StrToValidNumber(BZ);
    return out;
}

std::string TMillWizCore::FooterText(const std::string&) {
    // Under G91 the zeros are distances, so G28 returns to the reference point straight from the
    // current position.
    return "M05\rG91 G28 X0 Y0 Z0\rM30";
}
