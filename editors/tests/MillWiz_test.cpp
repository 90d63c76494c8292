// The block wizard's core: read-back of the caret line, the block written, sub-program scan, arcs,
// header and footer.
#include "editors/MillWiz.h"

#include "platform/testing/CommaLocale.h"

#include <gtest/gtest.h>

#include <locale>

#include <clocale>
#include <string>
#include <vector>

namespace {

// An editor held in memory, so the tests can compare whole lines after the wizard has written. The
// at() calls throw on a line index out of range instead of reading past the end.
struct FakeEditor : TWizEditor {
    std::vector<std::string> Lines;
    int32_t Caret = 0;
    std::string Pad = " ";
    int32_t WizCaretLine() override { return Caret; }
    void WizSetCaretLine(int32_t Line) override { Caret = Line; }
    int32_t WizLineCount() override { return static_cast<int32_t>(Lines.size()); }
    std::string WizLine(int32_t Line) override { return Lines.at(Line); }
    void WizReplaceLine(int32_t Line, const std::string& Text) override { Lines.at(Line) = Text; }
    void WizInsertLine(int32_t Line, const std::string& Text) override {
        Lines.insert(Lines.begin() + Line, Text);
        // An insertion at or above the caret pushes the caret down with its text, so it stays on
        // the same line of code. The sub-program test relies on this count.
        if (Line <= Caret) ++Caret;
    }
    std::string WizPadding() override { return Pad; }
};

struct ReadBackCase {
    std::vector<std::string> Lines;
    TGCode Code;
    long double X, Y, Z, F;
};

TEST(MillWizReadBack, AltersTakeTheCaretLineAndFillFromAbove) {
    // The second and third cases show that the order of G99 and G81 does not matter, and the
    // fourth that G41 is reported ahead of G01. In the last, X4 has no code of its own: G01 comes
    // from two lines up, past the G90, together with Y2, Z3 and F9.
    const ReadBackCase cases[] = {
        {{"G01 X0 Y0 Z-1 F100", "X20 Y30"}, gcG01, 20, 30, -1, 100},
        {{"G99 G81 X5 Y5 Z-3 R2 F80"}, gcG81, 5, 5, -3, 80},
        {{"G81 G99 X5 Y5 Z-3 R2 F80"}, gcG81, 5, 5, -3, 80},
        {{"G01 G41 X10 Y10 Z0 F50"}, gcG41, 10, 10, 0, 50},
        {{"G01 X10 Y0 Z0 F10 M08"}, gcG01, 10, 0, 0, 10},
        {{"G01 X1 Y2 Z3 F9", "G90", "X4"}, gcG01, 4, 2, 3, 9},
    };
    for (const auto& c : cases) {
        FakeEditor ed;
        ed.Lines = c.Lines;
        ed.Caret = static_cast<int32_t>(c.Lines.size()) - 1;
        TMillWizCore wiz(ed);
        SCOPED_TRACE(c.Lines.back());
        ASSERT_EQ(wiz.BeginAlter(), c.Code);
        EXPECT_EQ(wiz.ops.Values[xPrefix], c.X);
        EXPECT_EQ(wiz.ops.Values[yPrefix], c.Y);
        EXPECT_EQ(wiz.ops.Values[zPrefix], c.Z);
        EXPECT_EQ(wiz.ops.Values[fPrefix], c.F);
        EXPECT_EQ(wiz.ops.Misc_Message, "ALTER");
    }
}

TEST(MillWizReadBack, UnsupportedCodesGiveTheNotice) {
    // M07 also makes BeginAlter return gcNone, but its caption is empty, while the other two get a
    // notice text.
    const struct {
        std::string Line, Caption;
    } cases[] = {{"G20", "G20 Not Supported"}, {"M08", "M08 Not Supported"}, {"M07", ""}};
    for (const auto& c : cases) {
        FakeEditor ed;
        ed.Lines = {c.Line};
        TMillWizCore wiz(ed);
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(wiz.BeginAlter(), gcNone);
        EXPECT_EQ(wiz.NoSupportCaption(), c.Caption);
    }
    FakeEditor ed;
    TMillWizCore wiz(ed);
    // Set directly, without any read-back, to show that this field alone is enough to produce the
    // caption.
    wiz.FNotGCode = ngG173;
    EXPECT_EQ(wiz.NoSupportCaption(), "G173 Not Supported");
}

TEST(MillWizReadBack, InsertReadsNeighboursAndFeed) {
    FakeEditor ed;
    ed.Lines = {"N10 G01 X0 Y0 Z0 F250", "N20 X5"};
    ed.Caret = 1;
    TMillWizCore wiz(ed);
    // The new block goes in before the caret line, so the caret line's N20 is the next number and
    // the line above supplies N10, the feed 250 and X0. The X5 on the caret line itself is not
    // taken.
    wiz.BeginInsert(gcG01);
    EXPECT_EQ(wiz.LastN, 10);
    EXPECT_EQ(wiz.NextN, 20);
    EXPECT_EQ(wiz.ops.Values[fPrefix], 250);
    EXPECT_EQ(wiz.ops.Values[xPrefix], 0);

    // With the caret on the first line there is no line above, so the last number must return to
    // NotGivenCount and not keep the 10 from the call before.
    ed.Caret = 0;
    wiz.BeginInsert(gcG01);
    EXPECT_EQ(wiz.LastN, NotGivenCount);
}

// The wizard works on the editor it is given, so the result has to be stored in a local declared
// before the wizard and outliving it.
FakeEditor Program(std::vector<std::string> lines, int32_t caret) {
    FakeEditor ed;
    ed.Lines = std::move(lines);
    ed.Caret = caret;
    return ed;
}

TEST(MillWizWrite, InsertedBlocks) {
    {
        // The new number is the middle of its neighbours, (10 + 20) / 2 = 15. Z and F still equal
        // the values from the line above and are therefore not written.
        auto ed = Program({"N10 G01 X0 Y0 Z0 F100", "N20 X1"}, 1);
        TMillWizCore wiz(ed);
        wiz.BeginInsert(gcG01);
        wiz.SetValue(xPrefix, 10);
        wiz.SetValue(yPrefix, 20);
        ASSERT_TRUE(wiz.AddCode(false));
        EXPECT_EQ(ed.Lines[1], "N15 G01 X10 Y20");
        EXPECT_FALSE(wiz.NeedToRenumber);
    }
    {
        // No whole number fits between 10 and 11, so the block goes in without one and
        // NeedToRenumber reports it.
        auto ed = Program({"N10 G01 X0 Y0 Z0 F100", "N11 X1"}, 1);
        TMillWizCore wiz(ed);
        wiz.BeginInsert(gcG01);
        wiz.SetValue(xPrefix, 12.5);
        ASSERT_TRUE(wiz.AddCode(false));
        EXPECT_EQ(ed.Lines[1], "G01 X12.5");
        EXPECT_TRUE(wiz.NeedToRenumber);
    }
    {
        // The middle of 10 and 13 is 11.5, which is rounded down to N11. No value was changed, so
        // the wizard asks first; the answer true lets the block through, and the cycle is written
        // with its words even though X, Y, Z and F match the line above.
        auto ed = Program({"N10 G01 X0 Y0 Z0 F80", "N13 X1"}, 1);
        TMillWizCore wiz(ed);
        std::string asked;
        wiz.Question = [&](const std::string& q) {
            asked = q;
            return true;
        };
        wiz.BeginInsert(gcG81);
        ASSERT_TRUE(wiz.AddCode(false));
        EXPECT_EQ(asked, TMillWizCore::DifferQuestion);
        EXPECT_EQ(ed.Lines[1], "N11 G98 G81 X0 Y0 Z0 R0 K1 F80");
    }
    // These codes are written without any words. GCValue turns the ordinal of the code into the
    // number printed after G.
    for (TGCode c : {gcG80, gcG50, gcG69}) {
        auto ed = Program({"N10 G00 X0 Y0 Z0", "N20 X1"}, 1);
        TMillWizCore wiz(ed);
        wiz.BeginInsert(c);
        ASSERT_TRUE(wiz.AddCode(false));
        EXPECT_EQ(ed.Lines[1], "N15 G" + std::to_string(GCValue[c]));
    }
}

TEST(MillWizWrite, AlteredBlocks) {
    {
        // The block keeps its number but loses the leading zeros, N0030 becoming N30. Y and Z are
        // the same as in the line above and stay out, while F200 is new on this line and is
        // written again.
        auto ed = Program({"G00 Y0 Z0", "N0030 G01 X5 F200"}, 1);
        TMillWizCore wiz(ed);
        ASSERT_EQ(wiz.BeginAlter(), gcG01);
        wiz.SetValue(xPrefix, 7);
        ASSERT_TRUE(wiz.AddCode(false));
        EXPECT_EQ(ed.Lines[1], "N30 G01 X7 F200");
    }
    {
        // The second arc repeats the first one's centre offset: I and J are still written, the
        // unchanged Y is not.
        auto ed = Program({"G01 X0 Y0 Z0 F100", "G02 X10 Y0 I5 J0", "G02 X20 Y0 I5 J0"}, 2);
        TMillWizCore wiz(ed);
        ASSERT_EQ(wiz.BeginAlter(), gcG02);
        // PrevOps holds the values reached before the caret line, here X10 from the first arc.
        // Compared with them, X20 counts as a change and Y0 does not.
        EXPECT_EQ(wiz.PrevOps.Values[xPrefix], 10);
        ASSERT_TRUE(wiz.AddCode(false));
        EXPECT_EQ(ed.Lines[2], "G02 X20 I5 J0");
    }
    {
        // The M code moves to the front, right after the line number, and the remaining word X10
        // is kept behind it.
        auto ed = Program({"N5 X10 M05"}, 0);
        TMillWizCore wiz(ed);
        ASSERT_EQ(wiz.BeginAlter(), gcMCode);
        EXPECT_EQ(wiz.FMCode, mcM05);
        wiz.AddMCode();
        EXPECT_EQ(ed.Lines[0], "N5 M05 X10");
    }
}

TEST(MillWizWrite, NumbersUseAPointInACommaLocale) {
    ASSERT_FALSE(cvtest::InstallCommaDecimalLocale().empty());
    auto ed = Program({"G01 X0 Y0 Z0 F100", "X1"}, 1);
    TMillWizCore wiz(ed);
    wiz.BeginInsert(gcG01);
    wiz.SetValue(xPrefix, 12.5);
    wiz.AddCode(false);
    // Both locales are restored before the comparison, which needs only the line already stored in
    // the editor.
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
    EXPECT_EQ(ed.Lines[1], "G01 X12.5");
}

TEST(MillWizWrite, MCodeBlocks) {
    // A tool number is padded to two digits, a speed of 0 is left out, and M30 ignores the speed
    // it is given.
    const struct {
        TMCode M;
        int Kind;
        long double Value;
        std::string Block;
    } cases[] = {{mcM06, tPrefix, 5, "M06 T05"},
                 {mcM06, tPrefix, 12, "M06 T12"},
                 {mcM03, sPrefix, 0, "M03"},
                 {mcM03, sPrefix, 1500, "M03 S1500"},
                 {mcM30, sPrefix, 1, "M30"}};
    for (const auto& c : cases) {
        auto ed = Program({"G00 X0"}, 0);
        TMillWizCore wiz(ed);
        wiz.BeginInsert(gcMCode, c.M);
        wiz.SetValue(c.Kind, c.Value);
        wiz.AddMCode();
        EXPECT_EQ(ed.Lines[0], c.Block);
    }
    // A padding of two characters stays at the end.
    auto ed = Program({"G00 X0"}, 0);
    ed.Pad = "  ";
    TMillWizCore wiz(ed);
    wiz.BeginInsert(gcMCode, mcM30);
    wiz.AddMCode();
    EXPECT_EQ(ed.Lines[0], "M30  ");
}

TEST(MillWizSubProgram, ScanAndDirective) {
    {
        // The directives are out of order on purpose: the next id is one above the highest, 3 + 1
        // = 4, whatever line it stands on. The P word packs both numbers as repeats * 10000 + id,
        // so 1 and 4 give 10004.
        auto ed = Program({"[SUBPROGRAM 1 a.fnc", "[SUBPROGRAM 3 c.fnc", "[SUBPROGRAM 2 b.fnc", "G00 X0"}, 3);
        TMillWizCore wiz(ed);
        wiz.BeginInsert(gcMCode, mcM98);
        int32_t repeats = 0, id = 0;
        wiz.ScanSubPrograms(repeats, id);
        EXPECT_EQ(repeats, 1);
        EXPECT_EQ(id, 4);
        EXPECT_EQ(wiz.ops.Values[pPrefix], 10004);
    }
    {
        auto ed = Program({"G00 X0"}, 0);
        TMillWizCore wiz(ed);
        wiz.BeginInsert(gcMCode, mcM98);
        int32_t repeats = 0, id = 0;
        wiz.ScanSubPrograms(repeats, id);
        EXPECT_EQ(id, 1);
        // The file name is set after the scan, because the scan itself sets or clears it.
        wiz.SubProgFileName = "/tmp/sub.fnc";
        wiz.AddMCode();
        EXPECT_EQ(ed.Lines, (std::vector<std::string>{"[SUBPROGRAM 1 /tmp/sub.fnc", "M98 P10001", "G00 X0"}));
        // Two lines went in at or above the caret, the directive at the top and the M98 block, so
        // the caret moves from 0 to 2 and still stands on G00 X0.
        EXPECT_EQ(ed.Caret, 2);
    }
    {
        auto ed = Program({"[SUBPROGRAM 3 part.fnc", "G00 X0", "M98 P20003"}, 2);
        TMillWizCore wiz(ed);
        ASSERT_EQ(wiz.BeginAlter(), gcMCode);
        int32_t repeats = 0, id = 0;
        wiz.ScanSubPrograms(repeats, id);
        EXPECT_EQ(repeats, 2);
        EXPECT_EQ(id, 3);
        EXPECT_EQ(wiz.SubProgFileName, "part.fnc");
        EXPECT_EQ(wiz.ops.LineNumber, 0);
        wiz.SubProgFileName = "new.fnc";
        wiz.AddMCode();
        EXPECT_EQ(ed.Lines, (std::vector<std::string>{"[SUBPROGRAM 3 new.fnc", "G00 X0", "M98 P20003"}));
    }
    {
        // An id without a directive starts with no file, whatever an earlier use chose.
        auto ed = Program({"M98 P10007"}, 0);
        TMillWizCore wiz(ed);
        wiz.SubProgFileName = "old.fnc";
        ASSERT_EQ(wiz.BeginAlter(), gcMCode);
        int32_t repeats = 0, id = 0;
        wiz.ScanSubPrograms(repeats, id);
        EXPECT_EQ(wiz.SubProgFileName, "");
        // -1 marks that no directive was found, since 0 is a valid line index.
        EXPECT_EQ(wiz.ops.LineNumber, -1);
    }
}

TEST(MillWizArc, CentreAndRadius) {
    EXPECT_EQ(TMillWizCore::RadiusFromCentre(3, 4), 5);
    long double i = 1, j = 1;
    std::string error;
    // The chord from (0,0) to (10,0) is 10 long, so radius 5 is exactly half of it and the centre
    // is the midpoint, giving I5 J0 from the start point.
    ASSERT_TRUE(TMillWizCore::CentreFromRadius(true, 0, 0, 10, 0, 5, i, j, error));
    EXPECT_EQ(i, 5);
    EXPECT_EQ(j, 0);
    i = j = 7;
    // Radius 2 cannot span a chord whose half is 5. The call must fail with a message and leave i
    // and j at 7, so a caller can keep its former centre.
    EXPECT_FALSE(TMillWizCore::CentreFromRadius(true, 0, 0, 10, 0, 2, i, j, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(i, 7);
    // Start and end are the same point, so the chord has no length and a radius alone does not fix
    // a centre.
    EXPECT_FALSE(TMillWizCore::CentreFromRadius(false, 1, 1, 1, 1, 2, i, j, error));
}

TEST(MillWizHeader, HeaderAndFooter) {
    EXPECT_EQ(
        TMillWizCore::HeaderText("jo", "19 December 2026", "Mill", "", false, "100.000", "50.000", "20.000"),
        "(Author - jo\r(Date - 19 December 2026\r(Machine - Mill\rG21\r[BILLET X100.000 Y50.000 Z20.000");
    // Empty fields give no line at all, and the flag selects G20 instead of G21. Billet texts are
    // read leniently: a comma counts as a decimal point, a trailing unit is ignored, and text
    // without a number becomes 0.
    EXPECT_EQ(TMillWizCore::HeaderText("", "", "", "d", true, "1,5", "abc", "-2.5mm"),
              "(Description - d\rG20\r[BILLET X1.5 Y0 Z-2.5");
    EXPECT_EQ(TMillWizCore::FooterText(" "), "M05\rG91 G28 X0 Y0 Z0\rM30");
}

TEST(MillWizHelp, HelpContexts) {
    auto ed = Program({"G02 X1 Y1 Z0 I1 J0", "M98 P10001"}, 0);
    TMillWizCore wiz(ed);
    ASSERT_EQ(wiz.BeginAlter(), gcG02);
    EXPECT_EQ(wiz.HelpContext(), 10002);
    // The same wizard is used again after moving the caret, so the second BeginAlter must replace
    // the G02 state fully; the context then changes from 10000 + 2 to 20000 + 98.
    ed.Caret = 1;
    ASSERT_EQ(wiz.BeginAlter(), gcMCode);
    EXPECT_EQ(wiz.HelpContext(), 20098);
}

} // namespace
