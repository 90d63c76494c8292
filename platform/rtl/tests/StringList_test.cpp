// TStringList: sorting, duplicates, name=value entries, delimited text and files.
#include "platform/rtl/StringList.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "platform/rtl/TextFile.h"
#include "platform/testing/TestRoot.h"

using namespace vcl;

namespace {

// Checks TStringList in its roles as sorted list, name=value store, delimited text and text file.
// Tests build a small list, apply calls in sequence and compare the whole content through ItemsOf,
// so each check depends on the state the calls before it left. Expected positions matter as much
// as the strings, because later lookups and edits use them.
std::vector<std::string> ItemsOf(const TStringList& l) {
    return l.Items();
}
using V = std::vector<std::string>;

TEST(StringList, SortedListsAndDuplicates) {
    TStringList l;
    l.SetSorted(true);
    EXPECT_EQ(l.Add("b"), 0);
    EXPECT_EQ(l.Add("C"), 1);
    EXPECT_EQ(l.Add("a"), 0);
    EXPECT_EQ(l.Add("B"), 1); // dupIgnore, case-insensitive: the existing index
    EXPECT_EQ(ItemsOf(l), (V{"a", "b", "C"}));
    int i = -1;
    EXPECT_TRUE(l.Find("c", i));
    EXPECT_EQ(i, 2);
    // A miss still sets the index, to the place where the string would go: "bb" belongs at 2,
    // between "b" and "C".
    EXPECT_FALSE(l.Find("bb", i));
    EXPECT_EQ(i, 2);
    EXPECT_EQ(l.IndexOf("A"), 0);
    // A sorted list picks the positions itself, so inserting at a given one is refused.
    EXPECT_THROW(l.Insert(0, "x"), EStringListError);

    l.SetDuplicates(dupError);
    EXPECT_THROW(l.Add("c"), EStringListError);
    EXPECT_EQ(l.Count(), 3);
    l.SetDuplicates(dupAccept);
    l.AddObject("b", 7);
    EXPECT_EQ(ItemsOf(l), (V{"a", "b", "b", "C"}));
    EXPECT_EQ(l.Objects(2), 7); // an equal string goes behind the ones there

    l.SetCaseSensitive(true); // re-sorts: upper case first
    EXPECT_EQ(ItemsOf(l), (V{"C", "a", "b", "b"}));
    EXPECT_EQ(l.IndexOf("c"), -1);

    TStringList u{"z", "y", "x"};
    u.SetSorted(true);
    EXPECT_EQ(ItemsOf(u), (V{"x", "y", "z"}));
    // Switching sorting off keeps the order but allows free placement again. From x, y, z: the
    // insert gives w, x, y, z, the move x, y, z, w, and the exchange y, x, z, w.
    u.SetSorted(false);
    u.Insert(0, "w");
    u.Move(0, 3);
    u.Exchange(0, 1);
    EXPECT_EQ(ItemsOf(u), (V{"y", "x", "z", "w"}));
    EXPECT_THROW(u[4], EStringListError);
    EXPECT_THROW(u.Delete(-1), EStringListError);
}

TEST(StringList, CustomSortKeepsTags) {
    TStringList l;
    l.AddObject("10", 1);
    l.AddObject("9", 2);
    l.AddObject("100", 3);
    // The comparison gets two indexes into the list, not strings. By number 9 comes first; as text
    // it would follow "100". Tags must travel with their strings.
    l.CustomSort(
        [](const TStringList& list, int a, int b) { return std::stoi(list[a]) - std::stoi(list[b]); });
    EXPECT_EQ(ItemsOf(l), (V{"9", "10", "100"}));
    EXPECT_EQ(l.Objects(0), 2);
    EXPECT_EQ(l.IndexOfObject(3), 2);
}

TEST(StringList, NamesAndValues) {
    TStringList l{"Speed=1000", "Feed=", "plain", "feed=200", "a=b=c"};
    EXPECT_EQ(l.Names(0), "Speed");
    // An entry without a separator has no name; one with several, like "a=b=c", is split at the
    // first.
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.Values("FEED"), ""); // the first entry of that name, empty
    EXPECT_EQ(l.IndexOfName("feed"), 1);
    EXPECT_EQ(l.Values("a"), "b=c");
    EXPECT_EQ(l.ValueFromIndex(4), "b=c");
    EXPECT_EQ(l.Values("missing"), "");
    l.SetValue("speed", "2000");
    // The entry is rebuilt with the name as the caller spelled it, so "Speed" becomes "speed".
    EXPECT_EQ(l[0], "speed=2000");
    l.SetValue("New", "1");
    EXPECT_EQ(l[l.Count() - 1], "New=1");
    l.SetValue("Feed", ""); // empty deletes
    // Deleting the first entry of that name uncovers "feed=200", now at 2 behind "speed=2000" and
    // "plain".
    EXPECT_EQ(l.IndexOfName("Feed"), 2);
    EXPECT_EQ(l.Values("feed"), "200");
    l.SetCaseSensitive(true);
    EXPECT_EQ(l.IndexOfName("Feed"), -1);
    l.SetNameValueSeparator(':');
    l.Add("x:1");
    EXPECT_EQ(l.Values("x"), "1");
}

TEST(StringList, CommaTextQuoting) {
    // Items with blanks, tabs, commas or quotes are quoted, with inner quotes doubled. A single
    // empty item is written as "\"\"" so that it can be told from an empty list, which gives no
    // text.
    const struct {
        V items;
        const char* text;
    } cases[] = {
        {{"a", "b", "c"}, "a,b,c"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"x,y", "z"}, "\"x,y\",z"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"a", "", "b"}, "a,,b"},
        {{""}, "\"\""},
        {{}, ""},
        {{"tab\there"}, "\"tab\there\""},
    };
    for (const auto& c : cases) {
        TStringList l;
        for (const auto& s : c.items)
            l.Add(s);
        EXPECT_EQ(l.CommaText(), c.text);
        TStringList back;
        back.SetCommaText(c.text);
        EXPECT_EQ(ItemsOf(back), c.items) << c.text;
    }
    // Reading: blanks separate items unless quoted; a delimiter at the very end adds an empty item.
    const struct {
        const char* text;
        V items;
    } reads[] = {
        {"a b,c", {"a", "b", "c"}},
        {"  a , b  ", {"a", "b"}},
        {"a,", {"a", ""}},
        {"a, ", {"a"}},
        {",a", {"", "a"}},
        {"\"unclosed, text", {"unclosed, text"}},
        {"\"ab\"cd,e", {"ab", "cd", "e"}},
        {"0.1, -0.65", {"0.1", "-0.65"}},
    };
    // "a," ends with an empty item, but "a, " does not, because of the blank behind the comma. An
    // unclosed quote runs to the end of the text, and characters right after a closing quote start
    // a new item.
    for (const auto& r : reads) {
        TStringList l;
        l.SetCommaText(r.text);
        EXPECT_EQ(ItemsOf(l), r.items) << r.text;
    }
}

TEST(StringList, DelimitedTextWithStrictDelimiter) {
    TStringList l;
    l.SetDelimiter(';');
    l.SetQuoteChar('\'');
    l.SetDelimitedText("a b;'c;d';e");
    EXPECT_EQ(ItemsOf(l), (V{"a", "b", "c;d", "e"}));
    l.SetStrictDelimiter(true);
    l.SetDelimitedText(" a b ;'c;d';e");
    EXPECT_EQ(ItemsOf(l), (V{" a b ", "c;d", "e"}));
    // In strict mode blanks do not separate, so " a b " needs no quotes; "c;d" holds the delimiter
    // and does.
    EXPECT_EQ(l.DelimitedText(), " a b ;'c;d';e");
    EXPECT_EQ(l.CommaText(), "\" a b \",c;d,e"); // CommaText ignores the properties
}

TEST(StringList, TextSplitsEveryLineBreak) {
    TStringList l;
    l.SetText("a\r\nb\nc\rd\r\n");
    EXPECT_EQ(ItemsOf(l), (V{"a", "b", "c", "d"}));
    l.SetText("a\n\nb");
    EXPECT_EQ(ItemsOf(l), (V{"a", "", "b"}));
    // Text ends lines with CR LF by default, whatever breaks were read, and puts one after the
    // last line too.
    EXPECT_EQ(l.Text(), "a\r\n\r\nb\r\n");
    l.SetLineBreak("\n");
    EXPECT_EQ(l.Text(), "a\n\nb\n");
}

TEST(StringList, LoadAndSave) {
    const auto dir = cvtest::MakeTempDir();
    const std::string legacy = (dir / "legacy.txt").string();
    // These bytes are not valid UTF-8, so they are read as Windows-1252, where E9 is an accented e
    // and 80 the euro sign.
    std::ofstream(legacy, std::ios::binary) << "Caf\xE9\r\n\x80 5\r\n";
    TStringList l;
    ASSERT_TRUE(l.LoadFromFile(legacy));
    EXPECT_EQ(ItemsOf(l), (V{"Caf\xC3\xA9", "\xE2\x82\xAC 5"}));

    const std::string out = (dir / "out.txt").string();
    ASSERT_TRUE(l.SaveToFile(out));
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(out, bytes));
    EXPECT_EQ(bytes, "Caf\xC3\xA9\r\n\xE2\x82\xAC 5\r\n");

    EXPECT_FALSE(l.LoadFromFile((dir / "missing.txt").string()));
    // A failed load leaves the list empty; the two lines from before do not survive it.
    EXPECT_EQ(l.Count(), 0);
    EXPECT_FALSE(l.LastError().empty());
    l.Add("x");
    EXPECT_FALSE(l.SaveToFile((dir / "no" / "such" / "folder.txt").string()));
    EXPECT_FALSE(l.LastError().empty());
}

} // namespace
