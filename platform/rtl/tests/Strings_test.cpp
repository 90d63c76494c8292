// 1-based string helpers and file-name helpers.
#include "platform/rtl/FileNames.h"
#include "platform/rtl/Strings.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "platform/testing/TestRoot.h"

using namespace vcl;

namespace {

// Checks the string helpers, which count characters from 1 and use 0 for "not found", and the
// file-name helpers, which either take a path apart as text or act on the disk. Much of the weight
// lies on edge arguments: positions outside the string, empty patterns, the root folder and files
// that are in the way. Some tests change one string or folder step by step, so the order of their
// lines matters.
TEST(Strings, OneBasedCopyPosDeleteInsert) {
    EXPECT_EQ(Copy("G01X10", 1, 3), "G01");
    EXPECT_EQ(Copy("G01X10", 4), "X10");
    EXPECT_EQ(Copy("G01X10", 0, 2), "G0"); // index below 1 counts as 1
    EXPECT_EQ(Copy("G01X10", 6, 10), "0");
    EXPECT_EQ(Copy("G01X10", 7, 1), "");
    EXPECT_EQ(Copy("G01X10", 2, 0), "");
    EXPECT_EQ(Copy("G01X10", 2, -1), "");

    EXPECT_EQ(Pos("X", "G01X10"), 4);
    EXPECT_EQ(Pos("x", "G01X10"), 0);
    EXPECT_EQ(Pos("", "abc"), 0);
    EXPECT_EQ(PosEx("1", "G01X10", 4), 5);
    EXPECT_EQ(PosEx("1", "G01X10", 7), 0);
    EXPECT_EQ(PosEx("1", "G01X10", 0), 0);
    EXPECT_EQ(LastDelimiter("/.", "/a/b.c"), 5);
    EXPECT_EQ(LastDelimiter(":", "abc"), 0);

    std::string s = "G01X10";
    Delete(s, 2, 2);
    EXPECT_EQ(s, "GX10");
    Delete(s, 3, 100);
    EXPECT_EQ(s, "GX");
    Delete(s, 0, 1);
    Delete(s, 3, 1);
    EXPECT_EQ(s, "GX");
    Insert("01", s, 2);
    EXPECT_EQ(s, "G01X");
    Insert("10", s, 99);
    EXPECT_EQ(s, "G01X10");
    Insert("N5", s, -3);
    EXPECT_EQ(s, "N5G01X10");
}

TEST(Strings, TrimCaseAndComparison) {
    EXPECT_EQ(Trim(" \t x y \r\n"), "x y");
    EXPECT_EQ(TrimLeft("  x "), "x ");
    // Control characters such as 01 are trimmed along with blanks, tabs and line breaks.
    EXPECT_EQ(TrimRight("  x \x01"), "  x");
    EXPECT_EQ(UpperCase("g01 x\xC3\xa4"), "G01 X\xC3\xa4"); // UTF-8 bytes untouched
    EXPECT_EQ(LowerCase("TRUE"), "true");
    EXPECT_TRUE(SameText("True", "TRUE"));
    EXPECT_FALSE(SameText("True", "TRUE "));
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_EQ(CompareText("Abc", "aBC"), 0);
    EXPECT_GT(CompareText("abcd", "ABC"), 0);
    // CompareStr goes by byte value, where "B" (42 hex) comes before "a" (61 hex); CompareText
    // ignores case.
    EXPECT_LT(CompareStr("B", "a"), 0);
    EXPECT_TRUE(StartsText("g0", "G01"));
    EXPECT_TRUE(EndsText(".INI", "x.ini"));
    // The ending is longer than the text, which must give false and not read ahead of its start.
    EXPECT_FALSE(EndsText("long.ini", "x.ini"));
    EXPECT_TRUE(ContainsText("Z9Router mill", "z9router"));
}

TEST(Strings, StringReplaceFlags) {
    EXPECT_EQ(StringReplace("a,b,c", ",", ";"), "a;b,c");
    EXPECT_EQ(StringReplace("a,b,c", ",", ";", rfReplaceAll), "a;b;c");
    EXPECT_EQ(StringReplace("xAxa", "a", "b", rfReplaceAll), "xAxb");
    EXPECT_EQ(StringReplace("xAxa", "a", "b", rfReplaceAll | rfIgnoreCase), "xbxb");
    // The first "aa" becomes "a" and the search goes on behind it, where a single "a" is left.
    // Scanning the result again would shrink it to "a".
    EXPECT_EQ(StringReplace("aaa", "aa", "a", rfReplaceAll), "aa"); // no re-scan of what was put in
    // An empty pattern matches nothing, so the text comes back unchanged instead of looping.
    EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
}

TEST(Strings, NumbersAndQuotes) {
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0, 0), "0");
    // The digit count is a minimum: -1 shows its full 64-bit pattern, 16 digits, although 2 were
    // asked for.
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(StringOfChar('-', 3), "---");
    EXPECT_EQ(StringOfChar('-', -1), "");
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
    EXPECT_EQ(AnsiDequotedStr("\"a\"\"b\"", '"'), "a\"b");
    EXPECT_EQ(AnsiDequotedStr("plain", '"'), "plain");
    // Without a closing quote the text does not count as quoted and is returned whole, opening
    // quote included.
    EXPECT_EQ(AnsiDequotedStr("\"open", '"'), "\"open");
}

TEST(FileNames, PartsOfAPath) {
    EXPECT_EQ(ExtractFilePath("/a/b/c.ini"), "/a/b/");
    EXPECT_EQ(ExtractFileDir("/a/b/c.ini"), "/a/b");
    // The root keeps its slash, since dropping it would leave an empty path.
    // ExcludeTrailingPathDelimiter makes the same exception below.
    EXPECT_EQ(ExtractFileDir("/c.ini"), "/");
    EXPECT_EQ(ExtractFileName("/a/b/c.ini"), "c.ini");
    EXPECT_EQ(ExtractFileName("c.ini"), "c.ini");
    // The dot belongs to a folder, so the file has no extension; ChangeFileExt then appends one
    // and leaves "/a.b" alone.
    EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
    EXPECT_EQ(ExtractFileExt("/a/c.tar.gz"), ".gz");
    EXPECT_EQ(ChangeFileExt("/a.b/c", ".ini"), "/a.b/c.ini");
    EXPECT_EQ(ChangeFileExt("/a/c.nc", ".bak"), "/a/c.bak");
    EXPECT_EQ(ChangeFileExt("/a/c.nc", ""), "/a/c");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
}

TEST(FileNames, FilesAndFolders) {
    const std::string dir = cvtest::MakeTempDir().string();
    const std::string deep = dir + "/x/y/z/";
    // Creates the missing levels in one call and accepts the trailing slash.
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(dir + "/x/y/z"));
    EXPECT_FALSE(FileExists(dir + "/x"));
    const std::string f = deep + "f.txt";
    std::ofstream(f) << "x";
    EXPECT_TRUE(FileExists(f));
    EXPECT_FALSE(DirectoryExists(f));
    EXPECT_FALSE(ForceDirectories(f + "/sub")); // a file is in the way
    std::ofstream(deep + "g.txt") << "y";
    // The target exists, so the rename is refused and f stays in place, which the next rename
    // needs. A plain POSIX rename would replace the target.
    EXPECT_FALSE(RenameFile(f, deep + "g.txt")); // never replaces
    EXPECT_TRUE(RenameFile(f, deep + "h.txt"));
    EXPECT_TRUE(DeleteFile(deep + "h.txt"));
    // Deleting a file that is already gone reports failure.
    EXPECT_FALSE(DeleteFile(deep + "h.txt"));
    EXPECT_FALSE(GetCurrentDir().empty());
}

} // namespace
