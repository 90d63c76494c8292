/*
 * These tests pin down the tools menu and the program search behind it: telling executable types
 * from header bytes, loading and saving the tool list in an INI file, starting and closing tools,
 * splitting compatibility values, reading drives from a mount table and shortening folder text.
 * Starts go to a recording launcher, so no real program runs, and message boxes are answered by
 * scripted dialogs that must be set up before the call that shows them. Files are written under
 * the test root, and each test builds its own data.
 */
#include "control/AppSearch.h"
#include "control/Config_Menu_Tools.h"

#include "platform/app/Waits.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/win/RecordingLauncher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Builds a 256-byte image, zero except for the MZ mark, two little-endian words at 24 and 60, and
// the two-letter signature at the place the second word points to. An offset of 4000 (0x0FA0) is
// stored as A0 0F.
std::vector<uint8_t> Header(const char* sig, uint16_t word24, uint16_t offset) {
    std::vector<uint8_t> d(256, 0);
    d[0] = 'M';
    d[1] = 'Z';
    d[24] = static_cast<uint8_t>(word24);
    d[25] = static_cast<uint8_t>(word24 >> 8);
    d[60] = static_cast<uint8_t>(offset);
    d[61] = static_cast<uint8_t>(offset >> 8);
    // An offset past the buffer is still recorded in the header but its signature is left out,
    // which keeps the copy in bounds and gives the case of a pointer leading outside the file.
    if (sig && offset + 2 <= d.size()) std::memcpy(&d[offset], sig, 2);
    return d;
}

} // namespace

TEST(MenuTools, ExeTypeFromTheHeaders) {
    struct Case {
        std::vector<uint8_t> Data;
        TExeType Expected;
    };
    // The word at 24 decides at 64: with 63 even a PE signature in the right place counts as DOS.
    // Data without the full MZ mark, down to a single byte, is unknown rather than DOS.
    const std::vector<Case> cases = {
        {Header("PE", 64, 128), etWin32Bit}, {Header("NE", 64, 128), etWin16Bit},
        {Header("PE", 63, 128), etDOS},                                       // no new header
        {Header("XX", 64, 128), etDOS},      {Header("PE", 64, 4000), etDOS}, // offset beyond the file
        {{'E', 'L', 'F'}, etUnknown},        {{'M'}, etUnknown},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ExeTypeOfHeader(cases[i].Data.data(), cases[i].Data.size()), cases[i].Expected) << i;
    const fs::path file = cvtest::TestRoot() / "prog.exe";
    const auto pe = Header("PE", 64, 128);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(pe.data()), pe.size());
    EXPECT_EQ(GetExeType(file.string()), etWin32Bit);
    EXPECT_EQ(GetExeType((cvtest::TestRoot() / "missing.exe").string()), etUnknown);
}

TEST(MenuTools, ListRoundTripKeepsOrderAndPutsStrayPositionsLast) {
    const std::string path = (cvtest::TestRoot() / "main.ini").string();
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the INI object reads it. The entries stand in reverse of their
        // positions 7, 1 and 0, so file order cannot pass for sorted order.
        std::ofstream(path)
            << "[Menu Tools]\n"
               "Stray_Title=7\nStray_Prog=/s\nStray_Work=\nStray_Param=\nStray_Extent=\nStray_Show=0\n"
               "B&ee_Title=1\nB&ee_Prog=/b\nB&ee_Work=/w\nB&ee_Param=-x\nB&ee_Extent=dxf;;dwg\n"
               "B&ee_Show=5\n"
               "Ay_Title=0\nAy_Prog=/a\nAy_Work=\nAy_Param=\nAy_Extent=\n";
    }
    vcl::TMemIniFile ini(path);
    TMenuConfigList list;
    LoadToolTitles(ini, list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->Title, "Ay");
    EXPECT_TRUE(list[0]->VisBtn); // "_Show" missing reads as shown
    EXPECT_EQ(list[1]->Title, "B&ee");
    EXPECT_TRUE(list[1]->VisBtn); // any non-zero number
    // The empty piece between the two semicolons of "dxf;;dwg" is dropped.
    EXPECT_EQ(list[1]->GetExtents(), (std::vector<std::string>{"dxf", "dwg"}));
    EXPECT_EQ(list[2]->Title, "Stray");
    EXPECT_FALSE(list[2]->VisBtn);

    // Saving renumbers by list index, so Stray moves from 7 to 2, and writes the shown flag as 0
    // or 1, so the 5 of B&ee becomes 1.
    SaveToolTitles(ini, list);
    EXPECT_EQ(ini.ReadString("Menu Tools", "Stray_Title", ""), "2");
    EXPECT_EQ(ini.ReadString("Menu Tools", "Stray_Show", ""), "0");
    EXPECT_EQ(ini.ReadString("Menu Tools", "B&ee_Show", ""), "1");
    TMenuConfigList again;
    LoadToolTitles(ini, again);
    ASSERT_EQ(again.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(again[i]->Title, list[i]->Title);
        EXPECT_EQ(again[i]->Param, list[i]->Param);
    }
}

TEST(MenuTools, StartingHandsTheParametersAsOneArgument) {
    win::TRecordingLauncher launcher;
    TMenuConfig tool;
    tool.Title = "Viewer";
    tool.Prog = "/opt/viewer/bin/view";
    tool.Work = "/opt/viewer";
    // Quotes, spaces and a semicolon are there to show that the text is neither split nor
    // interpreted on its way to the launcher.
    tool.Param = "-open \"my file.dxf\" ; rm -rf x";
    ASSERT_TRUE(ProgramStarter(tool));
    ASSERT_EQ(launcher.Starts.size(), 1u);
    EXPECT_EQ(launcher.Starts[0].Program, tool.Prog);
    EXPECT_EQ(launcher.Starts[0].WorkingFolder, "/opt/viewer");
    EXPECT_EQ(launcher.Starts[0].Arguments, std::vector<std::string>{tool.Param});
    EXPECT_NE(tool.ProcessID, 0);

    // An empty parameter text must give no argument at all, not one empty argument.
    tool.Param.clear();
    tool.Process.reset();
    ASSERT_TRUE(ProgramStarter(tool));
    EXPECT_TRUE(launcher.Starts[1].Arguments.empty());

    // A refused start shows one box with title and path, returns false and leaves the process ID
    // at 0.
    launcher.StartSucceeds = false;
    tool.Process.reset();
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Unable to launch Viewer\r(/opt/viewer/bin/view)");
    EXPECT_FALSE(ProgramStarter(tool));
    EXPECT_EQ(tool.ProcessID, 0);
}

TEST(MenuTools, ClosingAsksOnceAndTerminatesAChildThatIgnoresTheClose) {
    // Shrinks the waits so that the time given to the stubborn child passes quickly; the scale is
    // shared by the whole program, hence the reset at the end.
    vcl::SetWaitScale(0.001);
    win::TRecordingLauncher launcher;
    TMenuConfigList list;
    for (const char* title : {"Polite", "Stubborn", "Idle"}) {
        list.push_back(std::make_unique<TMenuConfig>());
        list.back()->Title = title;
        list.back()->Prog = std::string("/bin/") + title;
    }
    ASSERT_TRUE(ProgramStarter(*list[0]));
    // Set between the two starts, so only the second child ignores the close request. The third
    // tool is never started and has no entry among the children.
    launcher.ChildrenIgnoreClose = true;
    ASSERT_TRUE(ProgramStarter(*list[1]));
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Close down all utilities opened from the utilities menu/toolbar?", vcl::mrYes);
        CloseUtilities(list);
    }
    EXPECT_TRUE(launcher.Children[0]->CloseAsked);
    EXPECT_FALSE(launcher.Children[0]->Terminated);
    EXPECT_TRUE(launcher.Children[1]->CloseAsked);
    EXPECT_TRUE(launcher.Children[1]->Terminated);
    // Nothing runs any more: no question.
    CloseUtilities(list);
    vcl::SetWaitScale(1.0);
}

TEST(MenuTools, CompatibleValuesSplit) {
    struct Case {
        const char* Value;
        const char* File;
        const char* Extents;
    };
    // The first underscore ends the file name; later underscores and commas both become
    // semicolons, so "A.EXE_x_y,z" gives "A.EXE" and "x;y;z".
    for (const Case& c : {Case{"VIEW.EXE_dxf,dwg", "VIEW.EXE", "dxf;dwg"},
                          Case{"A.EXE_x_y,z", "A.EXE", "x;y;z"}, Case{"PLAIN.EXE", "PLAIN.EXE", ""}}) {
        std::string file, extents;
        SplitCompatible(c.Value, file, extents);
        EXPECT_EQ(file, c.File);
        EXPECT_EQ(extents, c.Extents);
    }
}

TEST(AppSearch, DrivesFromTheMountTable) {
    // Eleven lines leave five drives: the repeated root counts once, and proc, sysfs, cgroup2,
    // binfmt_misc and the tmpfs on /run are dropped, while the tmpfs on /scratch stays. The mount
    // table writes a space as octal \040, which must be decoded in the mount point.
    const auto drives = DrivesOfMountTable("proc /proc proc rw 0 0\n"
                                           "sysfs /sys sysfs rw 0 0\n"
                                           "/dev/sda1 / ext4 rw 0 0\n"
                                           "/dev/sda1 / ext4 rw 0 0\n"
                                           "tmpfs /run tmpfs rw 0 0\n"
                                           "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
                                           "server:/export /mnt/net nfs4 rw 0 0\n"
                                           "/dev/sr0 /media/cd iso9660 ro 0 0\n"
                                           "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
                                           "tmpfs /scratch tmpfs rw 0 0\n"
                                           "binfmt /mnt/b binfmt_misc rw 0 0\n");
    ASSERT_EQ(drives.size(), 5u);
    EXPECT_EQ(drives[0].Name, "Local Disk");
    EXPECT_TRUE(drives[0].Checked);
    EXPECT_EQ(drives[1].Name, "Floppy Disk");
    EXPECT_EQ(drives[1].MountPoint, "/media/usb stick");
    EXPECT_FALSE(drives[1].Checked);
    EXPECT_EQ(drives[2].Name, "server:/export");
    EXPECT_TRUE(drives[2].Checked);
    EXPECT_EQ(drives[3].Name, "CD-ROM");
    EXPECT_EQ(drives[4].Name, "RAM Disk");
}

TEST(AppSearch, StatusTextKeepsTheLastFolderBehindTheEllipsis) {
    // Counts one unit per character, so the limits below are text lengths.
    auto width = [](const std::string& t) { return static_cast<int>(t.size()); };
    const std::string folder = "/home/user/My Programs/deep/er/Target Folder";
    EXPECT_EQ(ShortenFolderText(folder, 100, width), folder);
    // The full text has 44 characters. Keeping "My Programs" as well would need 40, over the limit
    // of 34, so the result falls back to 28.
    EXPECT_EQ(ShortenFolderText(folder, 34, width), "/home/user/.../Target Folder");
    // The shortest form still has 18 characters and is returned although it exceeds the limit of
    // 10: the last folder is never cut.
    EXPECT_EQ(ShortenFolderText(folder, 10, width), "/.../Target Folder");
}
