/*
 * Checks shortcuts kept as desktop entry files, the splitting of Windows command lines and the
 * folder browser. A TWinShortcut is given a folder and a file name, its fields are filled and
 * SaveShortcut writes the entry; a second object with the same folder and name reads it back
 * through OpenShortcut. The written text is also checked from outside, by a validator program and
 * by parsing its Exec line. Dialog answers are scripted before the call that asks for them.
 */
#include "core/WinShortcut.h"

#include "core/DirBrowse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/tests/support/FileSupport.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/win/DesktopEntry.h"
#include "platform/win/ShellFolders.h"

namespace fs = std::filesystem;

namespace {

TEST(ShellLinks, FileNameAndFolderRules) {
    const struct {
        // The ending is added unless the name already has it in some letter case, and another
        // extension is kept in front of it.
        const char *given, *stored;
    } names[] = {{"Cutvane", "Cutvane.LNK"}, {"a.lnk", "a.lnk"}, {"b.Lnk", "b.Lnk"}, {"c.txt", "c.txt.LNK"}};
    TWinShortcut link;
    for (const auto& n : names) {
        link.SetShortcutFileName(n.given);
        EXPECT_EQ(link.ShortcutFileName(), n.stored);
    }
    link.SetShortcutPath("C:\\Users\\Bob");
    // A missing final backslash is added; one already there is not doubled, as the next case
    // shows.
    EXPECT_EQ(link.ShortcutPath(), "C:\\Users\\Bob\\");
    link.SetShortcutPath("D:\\");
    EXPECT_EQ(link.ShortcutPath(), "D:\\");

    // A special folder set after a path replaces it.
    link.SetShortcutFileName("Mill");
    link.SetSpecialFolder(win::sfDesktopDirectory);
    EXPECT_EQ(link.ShortcutPath(), "");
    // FullPath keeps the .LNK name that callers know, while DesktopFile gives the name used on
    // disk, with .desktop in its place.
    EXPECT_EQ(link.FullPath(), win::SpecialFolderPath(win::sfDesktopDirectory) + "/Mill.LNK");
    EXPECT_EQ(link.DesktopFile(), win::SpecialFolderPath(win::sfDesktopDirectory) + "/Mill.desktop");
}

TEST(ShellLinks, SpecialFolderWithoutAPathRaisesAndWritesNothing) {
    const fs::path cwd = cvtest::MakeTempDir("cwd");
    // If the unknown folder became an empty path, the file would be written relative to the
    // working directory. Moving into an empty folder first lets the last check catch that.
    fs::current_path(cwd);
    TWinShortcut link;
    link.SetShortcutFileName("Lost");
    link.SetSpecialFolder(0x3E); // no such folder
    EXPECT_THROW(link.SaveShortcut(), EOleSysError);
    EXPECT_THROW(link.OpenShortcut(), EOleSysError);
    EXPECT_TRUE(fs::is_empty(cwd));
}

TEST(ShellLinks, RoundTripIsAValidDesktopEntry) {
    const fs::path dir = cvtest::MakeTempDir("links");
    TWinShortcut link;
    link.SetShortcutPath(dir.string());
    link.SetShortcutFileName("Cutvane6 for Bob.lnk");
    link.Target = (dir / "My Programs/cut vane6").string();
    // Mixes the hard cases for the Exec line: backslashes, a space inside quotes, doubled quotes,
    // and a percent sign, which starts a field code in desktop entries.
    link.Arguments = "\"C:\\Users\\Bob\\My Files\\part 1.fnc\" -feed 100% \"say \"\"hi\"\"\"";
    link.Description = "Starts Cutvane6 in Bob's folder";
    link.WorkingDirectory = (dir / "Bob's work").string();
    link.IconFile = (dir / "cutvane6.png").string();
    link.IconIndex = 3;
    link.RunWindow = 3;
    link.HotKey = 'A';
    link.HotKeyModifiers = {hkCtrl, hkAlt};
    link.SaveShortcut();

    const fs::path file = dir / "Cutvane6 for Bob.desktop";
    ASSERT_TRUE(fs::is_regular_file(file));
    const std::string text = cvtest::FileText(file);
    EXPECT_NE(text.find("X-Cutvane-HotKey=1601\n"), std::string::npos) << text; // 6 x 256 + 65

    // The validator prints nothing for a clean entry, and the shell then adds its exit code.
    // Comparing the whole output therefore fails on a mere warning too, and when
    // desktop-file-validate is not installed.
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(
        popen(("desktop-file-validate '" + file.string() + "' 2>&1; echo rc=$?").c_str(), "r"), pclose);
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get()) != nullptr)
        out += buffer;
    EXPECT_EQ(out, "rc=0\n") << text;

    // The Exec line starts the target with the arguments as the Windows rules split them.
    std::string exec = text.substr(text.find("Exec=") + 5);
    exec = exec.substr(0, exec.find('\n'));
    std::string unescaped;
    // Desktop entries escape twice, once as a string value and once as a quoted Exec argument.
    // This loop undoes the outer layer, turning each pair of backslashes into one, and leaves the
    // quoting to ParseDesktopExecLine. A lone backslash at the end is kept.
    for (size_t i = 0; i < exec.size(); ++i)
        unescaped += exec[i] == '\\' && i + 1 < exec.size() ? exec[++i] : exec[i];
    const std::vector<std::string> args = win::ParseDesktopExecLine(unescaped);
    const std::vector<std::string> expected = {link.Target, "C:\\Users\\Bob\\My Files\\part 1.fnc", "-feed",
                                               "100%", "say \"hi\""};
    EXPECT_EQ(args, expected);

    // A fresh object, so that every value compared below must have come from the disk.
    TWinShortcut back;
    back.SetShortcutPath(dir.string());
    back.SetShortcutFileName("Cutvane6 for Bob.lnk");
    back.OpenShortcut();
    EXPECT_EQ(back.Target, link.Target);
    // The arguments return exactly as typed, doubled quotes included, and are not joined again
    // from the split list.
    EXPECT_EQ(back.Arguments, link.Arguments);
    EXPECT_EQ(back.Description, link.Description);
    EXPECT_EQ(back.WorkingDirectory, link.WorkingDirectory);
    EXPECT_EQ(back.IconFile, link.IconFile);
    EXPECT_EQ(back.IconIndex, 3);
    EXPECT_EQ(back.RunWindow, 3);
    EXPECT_EQ(back.HotKey, 'A');
    EXPECT_EQ(back.HotKeyModifiers, (THKModifiers{hkCtrl, hkAlt}));
    EXPECT_FALSE(back.HotKeyModifiers.Contains(hkShift));
}

TEST(ShellLinks, WindowsCommandLineSplitting) {
    // Backslashes are ordinary characters unless a quote follows. Before a quote, two of them
    // stand for one, so a quoted folder ending in two backslashes keeps one and the quote closes
    // the argument. A doubled quote inside quotes gives one quote, an empty pair gives one empty
    // argument, and blanks alone give none.
    const struct {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"a b\tc", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\\\\b \\\"x\\\"", {"a\\\\b", "\"x\""}},
        {"\"C:\\dir\\\\\" next", {"C:\\dir\\", "next"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"\"", {""}},
        {"  ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win::SplitWindowsCommandLine(c.line), c.args) << c.line;
}

TEST(FolderBrowsing, CancelledChosenAndNoNetwork) {
    const fs::path dir = cvtest::MakeTempDir("browse");
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Folder(std::nullopt, "Copy to");
        // Starts with a real folder to show that cancelling empties the variable as well as
        // returning false.
        std::string folder = dir.string();
        EXPECT_FALSE(ShowBrowser(nullptr, "", "Copy to", false, folder));
        EXPECT_EQ(folder, "");
    }
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Folder((dir / "there").string(), "Copy to");
        std::string folder;
        EXPECT_TRUE(ShowBrowser(nullptr, dir.string(), "Copy to", false, folder));
        EXPECT_EQ(folder, (dir / "there").string());
        // The folder passed in must reach the dialog as its starting place.
        EXPECT_EQ(dialogs.Shown().at(0).InitialDir, dir.string());
    }
    std::string computer = "old";
    try {
        // The call has to raise; FAIL is reached only when it returns normally.
        BrowseComputer(nullptr, "Computer", computer, true);
        FAIL() << "a computer was chosen";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Unable open browse computer dialog");
    }
}

} // namespace
