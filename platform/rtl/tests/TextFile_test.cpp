// Text decoding and line splitting.
#include "platform/rtl/TextFile.h"

#include <gtest/gtest.h>

#include "platform/testing/TestRoot.h"

using namespace vcl;

namespace {

TEST(TextFile, DecodesUtf8OrWindows1252) {
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"plain G01 X10", "plain G01 X10"},
        {"\xEF\xBB\xBF[S]", "[S]"},                               // BOM dropped
        {"\xEF\xBB\xBF(Caf\xE9)", "(Caf\xC3\xA9)"},               // BOM, then no UTF-8
        {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"}, // valid UTF-8 kept
        {"Caf\xE9", "Caf\xC3\xA9"},                               // Latin letter
        {"\x80\x85\x91\x92\x93\x94\x96\x97\x99",
         "\xE2\x82\xAC\xE2\x80\xA6\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C"
         "\xE2\x80\x9D\xE2\x80\x93\xE2\x80\x94\xE2\x84\xA2"},
        {"\xB0\xB5\xFF", "\xC2\xB0\xC2\xB5\xC3\xBF"},
        {"\x81", "\xEF\xBF\xBD"},                         // unassigned byte
        {"\xC3\x28", "\xC3\x83("},                        // broken UTF-8 reads as Windows-1252
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                 // overlong form is no UTF-8
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"}, // surrogate is no UTF-8
        {std::string("\xFF\xFE"
                     "A\0\xAC\x20",
                     6),
         "A\xE2\x82\xAC"}, // UTF-16 LE with BOM
        {std::string("\xFE\xFF\0A", 4), "A"},
        {std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), "\xF0\x9F\x98\x80"}, // a surrogate pair
        // Only the marks, not UTF-16: an odd byte, a surrogate alone. Every byte stays.
        {"\xFE\xFFG0 X1\r\n", "\xC3\xBE\xC3\xBFG0 X1\r\n"},
        {std::string("\xFF\xFE"
                     "A\0\x00\xDC",
                     6),
         std::string("\xC3\xBF\xC3\xBE"
                     "A\0\0\xC3\x9C",
                     9)},
    };
    const auto dir = cvtest::MakeTempDir();
    const std::string name = (dir / "text.nc").string();
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeText(c.bytes), c.text) << c.bytes;
        // A file reads as its bytes decode, though the usual cases are decoded in place.
        std::string text;
        ASSERT_TRUE(WriteFileAtomic(name, c.bytes));
        ASSERT_TRUE(ReadTextFile(name, text));
        EXPECT_EQ(text, c.text) << c.bytes;
    }
    EXPECT_EQ(Utf8ToCp1252("Caf\xC3\xA9 \xE2\x82\xAC \xE2\x86\x92"), "Caf\xE9 \x80 ?");
    EXPECT_EQ(Cp1252ToUtf8(Utf8ToCp1252("M\xC3\xB6rtel \xE2\x80\x93")), "M\xC3\xB6rtel \xE2\x80\x93");
}

TEST(TextFile, SplitsAtEveryLineBreak) {
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitLines(""), V{});
    EXPECT_EQ(SplitLines("a"), V{"a"});
    EXPECT_EQ(SplitLines("a\r\n"), V{"a"});
    EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (V{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("a\n\r\nb\r\r"), (V{"a", "", "b", ""}));
    EXPECT_EQ(SplitLines("\n"), V{""});
}

TEST(TextFile, LinesJoinBackWithTheBreaksTheTextHad) {
    const struct {
        std::string text, breakText;
        bool finalBreak;
    } cases[] = {
        {"G0\nG1\n", "\n", true},
        {"G0\r\nG1\r\n", "\r\n", true},
        {"G0\rG1", "\r", false},
        {"G0\nG1", "\n", false},
        {"G0\r\nG1\nG2\n", "\r\n", true}, // the first break rules
        {"G0", "\n", false},
        {"", "\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TLineEnds ends = LineEndsOf(c.text);
        EXPECT_EQ(ends.Break, c.breakText);
        EXPECT_EQ(ends.FinalBreak, c.finalBreak);
        if (c.text.find("G2") == std::string::npos) {
            EXPECT_EQ(JoinLines(SplitLines(c.text), ends), c.text);
        }
    }
    // A new text: the platform's break after every line.
    EXPECT_EQ(JoinLines({"G0", "", "M30"}, TLineEnds{}), "G0\n\nM30\n");
}

TEST(TextFile, AtomicWrite) {
    const auto dir = cvtest::MakeTempDir();
    const std::string name = (dir / "out.nc").string();
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(name, "G00\r\n", &error)) << error;
    ASSERT_TRUE(WriteFileAtomic(name, "G01\r\n", &error)) << error;
    std::string text;
    ASSERT_TRUE(ReadTextFile(name, text));
    EXPECT_EQ(text, "G01\r\n");
    EXPECT_FALSE(WriteFileAtomic((dir / "missing" / "x").string(), "x", &error));
    EXPECT_NE(error, "");
    EXPECT_FALSE(ReadTextFile(dir.string(), text, &error)); // a folder is no text file
    EXPECT_FALSE(ReadTextFile((dir / "none").string(), text, &error));
    EXPECT_EQ(text, "");
}

} // namespace
