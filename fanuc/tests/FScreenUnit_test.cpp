#include "fanuc/FScreenUnit.h"

#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

namespace {

// A program of Blocks blocks "N<n> G01 X<n>." and its terminator.
vcl::TStringList Program(int Blocks) {
    vcl::TStringList list;
    for (int n = 1; n <= Blocks; ++n) {
        list.Add("N" + std::to_string(n));
        list.Add("G01");
        list.Add("X" + std::to_string(n) + ".");
        list.Add(";");
    }
    list.Add("%");
    return list;
}

// A block of seven 8-character words: more than 39 characters, so it takes two rows.
void AddWrappedBlock(vcl::TStringList& list, int at) {
    for (int i = 0; i < 7; ++i)
        list.Insert(at++, "X1234.56");
    list.Insert(at, ";");
}

struct Screen {
    THeadlessFScreenSink sink;
    TFScreen screen{sink};
    vcl::TStringList list;
    explicit Screen(vcl::TStringList l, TSize size = s11Row) : list(std::move(l)) {
        screen.SetSize(size);
        screen.LoadStringList(&list);
        screen.SetVisible(true);
    }
    const std::string& CursorText() const { return list[screen.BlockIndex()]; }
};

TEST(FScreen, BlocksEndRowsAndPagesKeepTheirBlockCounts) {
    Screen s(Program(30));
    ASSERT_EQ(s.screen.Rows().size(), 11u);
    for (const TLabelList* row : s.screen.Rows()) {
        ASSERT_EQ(row->Labels.size(), 4u);
        EXPECT_FALSE(row->LongLine);
        EXPECT_EQ(row->Labels.back()->Text, ";");
    }
    // Labels follow one another by their width and the block space; only one page is live.
    const TLabelList& row = *s.screen.Rows()[1];
    EXPECT_EQ(row.Labels[0]->Top, 16 + 2);
    EXPECT_EQ(row.Labels[1]->Left, row.Labels[0]->Left + row.Labels[0]->Width + 8 + 2);
    EXPECT_EQ(s.sink.LiveLabels(), 44u);
    s.screen.PageDown();
    EXPECT_EQ(s.CursorText(), "N12");
    EXPECT_LE(s.sink.MaxLiveLabels, 45u);
}

TEST(FScreen, PageDownAndPageUpRetraceTheSamePages) {
    Screen s(Program(40));
    std::vector<std::string> down;
    for (int i = 0; i < 4; ++i) {
        down.push_back(s.CursorText());
        s.screen.PageDown();
    }
    EXPECT_EQ(down, (std::vector<std::string>{"N1", "N12", "N23", "N34"}));
    // The last page stays the last page, with the cursor on its first token.
    EXPECT_TRUE(s.screen.OnLastPage());
    EXPECT_EQ(s.CursorText(), "N34");
    for (int i = 3; i >= 0; --i) {
        EXPECT_EQ(s.CursorText(), down[static_cast<size_t>(i)]);
        s.screen.PageUp();
    }
    EXPECT_EQ(s.CursorText(), "N1");
}

TEST(FScreen, CursorWalksAcrossRowsAndPagesAndStopsAtTheEnds) {
    Screen s(Program(12));
    s.screen.CursorLeft();
    EXPECT_EQ(s.screen.BlockIndex(), 0);
    for (int i = 0; i < 4; ++i)
        s.screen.CursorRight();
    EXPECT_EQ(s.CursorText(), "N2");
    for (int i = 0; i < 10; ++i)
        s.screen.CursorDown();
    EXPECT_EQ(s.CursorText(), "N12");
    EXPECT_EQ(s.screen.Page(), 1);
    s.screen.CursorLeft();
    EXPECT_EQ(s.CursorText(), ";");
    EXPECT_EQ(s.screen.Page(), 0);
    for (int i = 0; i < 100; ++i)
        s.screen.CursorRight();
    EXPECT_EQ(s.screen.BlockIndex(), s.list.Count() - 1);
}

TEST(FScreen, TheTerminatorIsNeverRemovedAndInsertsGoInFrontOfIt) {
    vcl::TStringList list;
    list.Add("%");
    Screen s(list);
    s.screen.Delete();
    s.screen.Alter("G01");
    s.screen.Add("X5.");
    s.screen.Add(";");
    EXPECT_EQ(s.list.CommaText(), "G01,X5.,;,%");
    EXPECT_EQ(s.CursorText(), "%");
    s.screen.Delete();
    EXPECT_EQ(s.list.Count(), 4);
    // Alter on a word replaces it; Add puts the new word behind the cursor.
    s.screen.CursorLeft();
    s.screen.CursorLeft();
    s.screen.Alter("X6.");
    s.screen.Add("Y7.");
    EXPECT_EQ(s.list.CommaText(), "G01,X6.,Y7.,;,%");
    EXPECT_EQ(s.CursorText(), "Y7.");
    s.screen.Delete();
    EXPECT_EQ(s.list.CommaText(), "G01,X6.,;,%");
}

TEST(FScreen, AutoModeRefusesCursorAndEdits) {
    Screen s(Program(3));
    s.screen.SetMode(mAuto);
    const std::string before = s.list.CommaText();
    s.screen.CursorRight();
    s.screen.Add("G00");
    s.screen.Delete();
    s.screen.PageDown();
    EXPECT_EQ(s.list.CommaText(), before);
    EXPECT_EQ(s.screen.GetLineIndex(), 0);
    s.screen.SetMode(mEdit);
    EXPECT_EQ(s.screen.GetLineIndex(), -1);
}

TEST(FScreen, SearchFindsWholeTokensInAnyCaseAcrossPages) {
    Screen s(Program(30));
    s.screen.FSearchStr = "x25.";
    s.screen.CursorDown();
    EXPECT_EQ(s.CursorText(), "X25.");
    EXPECT_EQ(s.screen.Page(), 2);
    EXPECT_TRUE(s.screen.FSearchStr.empty());
    // "X2." is no match for "X25." or "X12.": only whole tokens count.
    s.screen.FSearchStr = "X2.";
    s.screen.CursorUp();
    EXPECT_EQ(s.CursorText(), "X2.");
    EXPECT_EQ(s.screen.Page(), 0);
    const int at = s.screen.BlockIndex();
    s.screen.FSearchStr = "X99.";
    s.screen.CursorDown();
    EXPECT_EQ(s.screen.BlockIndex(), at);
}

TEST(FScreen, AWrappedBlockIsHighlightedWholeAndCountsOnce) {
    // Pages of 4 rows: blocks 1-2 on rows 0-1, the wrapped block 3 on rows 2-3; page 2 starts
    // with block 4, another wrapped block 5 follows it.
    vcl::TStringList list = Program(8);
    AddWrappedBlock(list, 8);
    AddWrappedBlock(list, 8 + 8 + 4);
    Screen s(list, s4Row);
    ASSERT_TRUE(s.screen.Rows()[2]->LongLine);
    s.screen.SetMode(mAuto);
    std::vector<int32_t> numbers{s.screen.GetLineIndex()};
    for (int i = 0; i < 5; ++i) {
        s.screen.LineDown();
        numbers.push_back(s.screen.GetLineIndex());
        if (i == 3) {
            // Both rows of the wrapped block on page 2 are highlighted.
            EXPECT_EQ(s.screen.Page(), 1);
            EXPECT_EQ(s.sink.Rects.size(), 2u);
            for (const TLabelList* row : {s.screen.Rows()[1], s.screen.Rows()[2]})
                for (const TFLabel* label : row->Labels)
                    EXPECT_EQ(static_cast<THeadlessFScreenSink::Label*>(label->Handle)->BackColor, 0);
        }
        // Highlighting again (a repaint, showing the screen again) changes nothing.
        s.screen.Repaint();
        s.screen.SetVisible(true);
        EXPECT_EQ(s.screen.GetLineIndex(), numbers.back());
    }
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));

    // Put straight at a token of a block (the MEM start line), the block number is the same.
    s.screen.SetMode(mEdit);
    s.screen.SetCursorAtIndex(20 + 5);
    s.screen.SetMode(mAuto);
    EXPECT_EQ(s.screen.GetLineIndex(), 4);
    s.screen.SetCursorAtIndex(list.IndexOf("N3") + 1);
    EXPECT_EQ(s.screen.GetLineIndex(), 3);
    s.screen.SetCursorAtIndex(list.IndexOf("N4"));
    EXPECT_EQ(s.screen.GetLineIndex(), 5);
    s.screen.SetCursorAtIndex(8 + 6);
    EXPECT_EQ(s.screen.GetLineIndex(), 2);
}

TEST(FScreen, LineChangeNamesTheBlockNumberOfANewRow) {
    vcl::TStringList list;
    for (const char* t : {"N20", "G01", ";", "G01", "X1.", ";", "%"})
        list.Add(t);
    THeadlessFScreenSink sink;
    TFScreen screen(sink);
    std::vector<std::string> seen;
    screen.OnLineChange() = [&](void*, const std::string& n) { seen.push_back(n); };
    screen.LoadStringList(&list);
    screen.CursorDown();
    screen.CursorRight();
    EXPECT_EQ(seen, (std::vector<std::string>{"N20", ""}));
}

} // namespace
