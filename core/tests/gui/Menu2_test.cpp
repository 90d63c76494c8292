/*
 * Checks the list of recently used files that TMenu2 keeps as menu items and in a history file.
 * Adding or clicking a name moves it to the top, rebuilds the items and saves the file, and a
 * click also calls the owner's handler. Start is the way back, from file to menu. The fixture puts
 * the entries into a sub-menu of their own, while single tests build further lists to cover
 * placement inside a menu, loading, failed saves and the default file name.
 */
#include "core/Menu2.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/NetUtils.h"
#include "platform/rtl/FileNames.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file. Binary mode keeps
// the \r\n endings that the tests compare.
std::string ReadAll(const fs::path& file) {
    std::string text;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

void WriteAll(const fs::path& file, const std::string& text) {
    // Binary mode again, so that the line endings reach the disk as given. A failed open ends only
    // this helper, not the calling test.
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// The main window's arrangement: the entries fill the "ReOpen" sub-menu of the File menu.
class Menu2Test : public ::testing::Test {
protected:
    // Sets file, limit, menu and handler but does not call Start, so the list begins empty and
    // each test decides whether to load.
    void SetUp() override {
        folder = cvtest::MakeTempDir("hst");
        history = folder / "Cutvane6.HST";
        reopen = file.addMenu("ReOpen");
        recent = std::make_unique<TMenu2>();
        recent->SetIniFile(history.string());
        recent->SetMaxItems(10);
        recent->SetTheMenu(reopen);
        recent->SetTopMenuItem(file.menuAction());
        recent->OnRecentclick = [this](void* sender, const std::string& name) {
            clicks.push_back(name);
            clickedSender = sender;
        };
    }

    // The captions of the visible items and whether an invisible separator closes them.
    std::vector<std::string> Captions() const {
        std::vector<std::string> result;
        for (const QAction* a : reopen->actions())
            if (!a->isSeparator()) result.push_back(a->text().toStdString());
        return result;
    }
    bool EndsWithHiddenSeparator() const {
        const QList<QAction*> items = reopen->actions();
        return !items.isEmpty() && items.back()->isSeparator() && !items.back()->isVisible();
    }
    std::string Path(const std::string& name) const { return (folder / name).string(); }

    fs::path folder;
    fs::path history;
    // The menus are declared before recent, so they still exist when the list is destroyed.
    QMenu file{"File"};
    QMenu* reopen = nullptr;
    std::unique_ptr<TMenu2> recent;
    std::vector<std::string> clicks;
    void* clickedSender = nullptr;
};

TEST_F(Menu2Test, NewestFirstWithNumbersAndFullPathsSavedOnEachChange) {
    recent->Start();
    EXPECT_TRUE(reopen->actions().isEmpty());
    for (const char* name : {"a.fnc", "b.fnc", "c.fnc"})
        recent->AddRecent(Path(name));
    // The number is the place in the list, not the order of adding: c.fnc came last and gets 1.
    // The & makes the digit the shortcut key.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"&1 " + Path("c.fnc"), "&2 " + Path("b.fnc"),
                                                    "&3 " + Path("a.fnc")}));
    EXPECT_TRUE(EndsWithHiddenSeparator());
    EXPECT_EQ(recent->CurName(), Path("c.fnc"));
    // On disk before the list is destroyed: a crash later loses nothing.
    EXPECT_EQ(ReadAll(history), Path("c.fnc") + "\r\n" + Path("b.fnc") + "\r\n" + Path("a.fnc") + "\r\n");
}

TEST_F(Menu2Test, AFileAddedAgainMovesToTheTopAndNamesCompareExactly) {
    for (const char* name : {"a.fnc", "b.fnc", "c.fnc", "a.fnc"})
        recent->AddRecent(Path(name));
    // Three names give c, b, a; adding a.fnc again lifts it out of the last place, which leaves a,
    // c, b and no duplicate.
    EXPECT_EQ(recent->Entries().Items(),
              (std::vector<std::string>{Path("a.fnc"), Path("c.fnc"), Path("b.fnc")}));
    // Another letter case is another file on this system.
    recent->AddRecent(Path("A.fnc"));
    EXPECT_EQ(recent->Entries().Count(), 4);
    EXPECT_EQ(Captions().size(), 4u);
}

TEST_F(Menu2Test, MaxItemsDropsTheOldest) {
    for (int i = 1; i <= 11; ++i)
        recent->AddRecent(Path("p" + std::to_string(i) + ".fnc"));
    const std::vector<std::string> captions = Captions();
    ASSERT_EQ(captions.size(), 10u);
    EXPECT_EQ(captions.front(), "&1 " + Path("p11.fnc"));
    // With eleven names and a limit of ten, p11 stands first, p2 last, and p1 is gone from the
    // menu and from the file.
    EXPECT_EQ(captions.back(), "&10 " + Path("p2.fnc"));
    EXPECT_EQ(reopen->actions().size(), 11); // and one separator
    vcl::TStringList saved;
    ASSERT_TRUE(saved.LoadFromFile(history.string()));
    EXPECT_EQ(saved.Count(), 10);
    EXPECT_EQ(saved.IndexOf(Path("p1.fnc")), -1);
}

TEST_F(Menu2Test, ClickingAnEntryMovesItToTheTopAndTellsTheOwner) {
    for (const char* name : {"a.fnc", "b.fnc", "c.fnc"})
        recent->AddRecent(Path(name));
    // Position 2 holds a.fnc, the oldest entry.
    QAction* third = reopen->actions().at(2);
    third->trigger();
    ASSERT_EQ(clicks, std::vector<std::string>{Path("a.fnc")});
    // The handler receives the clicked action as its sender, not the list. The pointer is only
    // compared here, as the click has changed the menu since.
    EXPECT_EQ(clickedSender, third);
    EXPECT_EQ(recent->CurName(), Path("a.fnc"));
    EXPECT_EQ(Captions().front(), "&1 " + Path("a.fnc"));
    EXPECT_EQ(Captions().size(), 3u);
    EXPECT_EQ(ReadAll(history).substr(0, Path("a.fnc").size()), Path("a.fnc"));
}

TEST_F(Menu2Test, StartLoadsTheHistoryFile) {
    struct TCase {
        const char* Name;
        const char* Text; // nullptr: no file
        std::vector<std::string> Captions;
    };
    // An & in a file name is doubled in the caption, because Qt would take a single one as a
    // shortcut mark and not show it.
    const TCase cases[] = {
        {"two entries", "/x/one.fnc\r\n/x/two & more.fnc\r\n", {"&1 /x/one.fnc", "&2 /x/two && more.fnc"}},
        {"empty file", "", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteAll(history, c.Text);
        TMenu2 menu;
        QMenu items;
        menu.SetIniFile(history.string());
        menu.SetMaxItems(10);
        menu.SetTheMenu(&items);
        menu.Start();
        std::vector<std::string> captions;
        for (const QAction* a : items.actions())
            if (!a->isSeparator()) captions.push_back(a->text().toStdString());
        EXPECT_EQ(captions, c.Captions);
        // An empty history must leave the menu wholly empty, without even the closing separator.
        EXPECT_EQ(items.actions().isEmpty(), c.Captions.empty()); // no separator without entries
    }
}

TEST_F(Menu2Test, AMissingHistoryFileLeavesTheListAsItIs) {
    recent->AddRecent(Path("kept.fnc"));
    // The folder does not exist either. Start must not clear the entry already in the list when
    // there is nothing to load.
    recent->SetIniFile(Path("gone/none.HST"));
    recent->Start();
    EXPECT_EQ(Captions(), std::vector<std::string>{"&1 " + Path("kept.fnc")});
}

TEST_F(Menu2Test, EntriesFollowTheTopItemInsideTheMenu) {
    QMenu menu;
    menu.addAction("Open");
    QAction* top = menu.addSeparator();
    QAction* exit = menu.addAction("Exit");
    TMenu2 list;
    list.SetIniFile(history.string());
    list.SetMaxItems(10);
    list.SetTheMenu(&menu);
    // The top item lies in the same menu as the entries, so they go in right behind it and Exit
    // stays last.
    list.SetTopMenuItem(top);
    list.AddRecent("/x/a.fnc");
    list.AddRecent("/x/b.fnc");
    const QList<QAction*> items = menu.actions();
    // Open, the top item, two entries, the closing separator and Exit make six.
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[2]->text().toStdString(), "&1 /x/b.fnc");
    EXPECT_EQ(items[3]->text().toStdString(), "&2 /x/a.fnc");
    EXPECT_TRUE(items[4]->isSeparator());
    EXPECT_EQ(items[5], exit);
    items[3]->trigger();
    EXPECT_EQ(menu.actions()[2]->text().toStdString(), "&1 /x/a.fnc");
    // The count must stay at six after the click, which shows that old entries are replaced and
    // not added to.
    EXPECT_EQ(menu.actions().size(), 6);
}

TEST_F(Menu2Test, ASaveFailureWarnsOnce) {
    cvtest::ScriptedDialogs dialogs;
    // One answer is scripted for two failing saves. The block ends before the check, so the
    // destruction of the list is covered too.
    dialogs.Message("Could not save recent file history List");
    {
        TMenu2 list;
        list.SetIniFile(Path("no such folder/Cutvane6.HST"));
        list.SetMaxItems(10);
        list.AddRecent("/x/a.fnc");
        list.AddRecent("/x/b.fnc");
    }
    EXPECT_EQ(dialogs.Pending(), 0u);
}

TEST_F(Menu2Test, TheHistoryLiesBesideTheMainIni) {
    TNetUtilStart start;
    start.ProgramName = "Cutvane6";
    start.CurrentDir = folder.string();
    TNetUtil settings(start);
    NetUtil = &settings;
    // The default file name is taken from NetUtil during construction, so the global can be
    // cleared right after. It must not go on pointing at the local settings object.
    TMenu2 list;
    NetUtil = nullptr;
    EXPECT_EQ(list.IniFile(), vcl::ChangeFileExt(settings.get_EXE_INI(), ".HST"));
}

} // namespace
