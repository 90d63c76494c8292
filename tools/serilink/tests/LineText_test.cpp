/*
 * Checks the text rules between an editor and the serial line: how one line is cased, ended and
 * filtered, how a text is cut into lines to send, and how received bytes are joined into lines.
 * The first two tests run tables of cases; the last feeds one object chunk after chunk, so each
 * step depends on what the earlier ones left pending.
 */
#include "tools/serilink/LineText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using serilink::TSendOptions;

TEST(SendLine, LineEndsCaseAndFilters) {
    struct Case {
        const char* Name;
        TSendOptions Options;
        std::string Line;
        std::string Shown, Text;
        bool Send;
    };
    TSendOptions after, before, upper, lower, strip, rem, both;
    after.AppendLFAfter = true;
    before.AppendLFBefore = true;
    upper.UpperCase = true;
    lower.LowerCase = true;
    strip.StripBlank = true;
    rem.Comment1 = "rem";
    rem.Comment2 = "(";
    both.UpperCase = both.LowerCase = true; // lower-cased first, then upper-cased
    // Text carries its line end even where Send is false: the filter decides only whether the line
    // goes out, not how it is built.
    const std::vector<Case> cases = {
        {"CR alone", {}, "G0 X1", "G0 X1", "G0 X1\r", true},
        {"CR LF", after, "G0 X1", "G0 X1", "G0 X1\r\n", true},
        {"LF CR", before, "G0 X1", "G0 X1", "G0 X1\n\r", true},
        {"upper", upper, "g1 x2.5 f100", "G1 X2.5 F100", "G1 X2.5 F100\r", true},
        {"lower", lower, "G1 X2.5", "g1 x2.5", "g1 x2.5\r", true},
        {"both", both, "G1 x2", "G1 X2", "G1 X2\r", true},
        {"blank kept", {}, "", "", "\r", true},
        {"blank stripped", strip, " \t", " \t", " \t\r", false},
        {"prefix any case", rem, "REM tool change", "REM tool change", "REM tool change\r", false},
        {"second prefix", rem, "(COMMENT)", "(COMMENT)", "(COMMENT)\r", false},
        {"prefix inside", rem, "G0 REM", "G0 REM", "G0 REM\r", true},
        {"empty prefix never matches", {}, "REM x", "REM x", "REM x\r", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const serilink::TSendLine out = serilink::PrepareSendLine(c.Line, c.Options);
        EXPECT_EQ(out.Shown, c.Shown);
        EXPECT_EQ(out.Text, c.Text);
        EXPECT_EQ(out.Send, c.Send);
    }
}

TEST(SendLine, NextLineWalksTheTextToItsFinalPiece) {
    struct Case {
        std::string Text;
        std::vector<std::string> Lines; // the last one is the final piece
    };
    // The third case also shows that the blanks after the final "B" are cut off.
    const std::vector<Case> cases = {
        {"A\rB", {"A", "B"}},
        {"A\rB\r", {"A", "B", ""}}, // a trailing CR ends with an empty final
                                    // piece
        {"A\r\rB  \t", {"A", "", "B"}},
        {"ONE", {"ONE"}},
        {"", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        int32_t position = 0;
        std::vector<std::string> got;
        std::string line;
        bool more = true;
        while (more) {
            // The last piece comes together with false, so it must be stored before the flag is
            // tested.
            more = serilink::NextSendLine(c.Text, position, line);
            got.push_back(line);
            // Ends a walk that does not report its final piece.
            ASSERT_LT(got.size(), 10u);
        }
        EXPECT_EQ(got, c.Lines);
    }
}

TEST(ReceivedLines, CrEndsLinesControlBytesDroppedAndThePartialWaits) {
    serilink::TReceivedLines r;
    // The line feed after the first CR is dropped, so the next line is "B" alone.
    EXPECT_EQ(r.Add(std::string("A\r\nB\r", 5)), (std::vector<std::string>{"A", "B"}));
    // The explicit length 9 keeps the NULs; built from the literal alone, the string would be
    // empty.
    EXPECT_EQ(r.Add(std::string("\0N1\tG0\0 X", 9)), std::vector<std::string>{});
    EXPECT_EQ(r.Pending(), "N1G0 X");
    EXPECT_EQ(r.Add("1\r\r"), (std::vector<std::string>{"N1G0 X1", ""}));
    // Bytes from 0x80 up are kept as text; with no CR they wait until Flush hands them out.
    EXPECT_EQ(r.Add("\xff\x80Z"), std::vector<std::string>{});
    EXPECT_EQ(r.Flush(), "\xff\x80Z");
    EXPECT_EQ(r.Pending(), "");
}

} // namespace
