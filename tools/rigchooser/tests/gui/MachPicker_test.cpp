/*
 * Drives the real picker window against INI files in temporary folders and checks both its public
 * fields and what reaches the disk. A typical test writes a list and a target, builds the form,
 * shows it with Settle, selects an entry and clicks a button. The constructor already works out
 * the paths, so files, environment and scripted dialogs must be in place before it runs; checks on
 * visible pictures need the window shown first.
 */
#include "tools/rigchooser/MachPickerForm.h"

#include "core/SpecialFolders.h"
#include "platform/app/Application.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/Capabilities.h"
#include "platform/testing/GuiSweep.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/win/WinPaths.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using rigchooser::TMachineImage;

// Creates the parent folders, replaces an existing file and returns the path for use as a picker
// argument. The stream is a temporary that closes at the end of its statement, so the text is on
// disk before the path is returned.
std::string Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
}

// Binary mode keeps the bytes as they are, so two reads can be compared to prove that a file is
// untouched.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fallback "(none)" makes a missing key show up as such in a failed comparison.
std::string ActiveMachineIn(const std::string& file) {
    return vcl::TIniFile(file).ReadString("Default Settings", "Active Machine", "(none)");
}

std::vector<std::string> Entries(const TfrmMachPacker& f) {
    std::vector<std::string> out;
    for (int i = 0; i < f.lbMachines->count(); ++i)
        out.push_back(f.lbMachines->item(i)->text().toStdString());
    return out;
}

std::string Selected(const TfrmMachPacker& f) {
    return f.lbMachines->currentItem() != nullptr ? f.lbMachines->currentItem()->text().toStdString() : "";
}

// The pictures on show; the picker shows at most one.
std::vector<std::string> Shown(const TfrmMachPacker& f) {
    std::vector<std::string> out;
    // isVisible is false for a child of a hidden window, so this means something only after the
    // form has been shown.
    for (const TMachineImage* image : f.Images)
        if (image->isVisible()) out.push_back(image->Name());
    return out;
}

void Select(TfrmMachPacker& f, const std::string& entry) {
    const auto found = f.lbMachines->findItems(QString::fromStdString(entry), Qt::MatchExactly);
    // A failed ASSERT leaves only this helper; the calling test goes on with the former selection.
    ASSERT_EQ(found.size(), 1) << entry;
    f.lbMachines->setCurrentItem(found.front());
}

// Handlers may queue further events while they run, so several rounds are processed to let the
// effects of showing finish before a test looks at the form.
void Settle(QWidget& w) {
    w.show();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// GoogleTest builds a new fixture for each test, so each one gets its own folder. List and Target
// write fixed file names there: a second call in the same test replaces the earlier file.
struct MachPicker : ::testing::Test {
    fs::path dir = cvtest::MakeTempDir("pick");
    std::string List(const std::string& sections) { return Write(dir / "Machine List.ini", sections); }
    std::string Target(const std::string& machine) {
        return Write(dir / "Spinvane.ini", "[Default Settings]\nActive Machine=" + machine + "\n");
    }
};

TEST_F(MachPicker, WithoutArgumentsTheLatheListBesideTheProgramFeedsTheTurningProgram) {
    const fs::path data = cvtest::MakeTempDir("data");
    // "Lathes" is deliberately second in the file, so taking the first section instead of the
    // default one would fail the test.
    Write(data / "Machine List.ini",
          "[Millers]\nWRENBENCH=ConfigM\\\n[Lathes]\nTurn510Pro=x\nTurn530Pro=x\n");
    // Set before the form is built, because the constructor resolves the list path: the path
    // checks below run before the window is shown.
    ASSERT_EQ(setenv("CUTVANE_DATA_DIR", data.c_str(), 1), 0);
    const std::string target = Write(fs::path(GetFolder(fiAppDataCommon)) / "Morvane" / "Spinvane.ini",
                                     "[Default Settings]\nActive Machine=Turn530Pro\nUnits=Metric\n");
    TfrmMachPacker f({});
    EXPECT_EQ(f.ListFile, (data / "Machine List.ini").string());
    EXPECT_EQ(f.ListFileDir, data.string() + "/");
    EXPECT_EQ(f.SectionName, "Lathes");
    EXPECT_EQ(f.ActiveMachFile, target);
    Settle(f);
    EXPECT_EQ(f.windowTitle(), "Please Select Your Machine Type:");
    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(f.lblTitle->text(), "Please select your machine");
    EXPECT_EQ(f.ImagePanel->size(), QSize(200, 200));
    // Reversed order puts Turn530Pro above Turn510Pro although the file lists them the other way
    // round.
    EXPECT_EQ(Entries(f), (std::vector<std::string>{"Turn530Pro", "Turn510Pro"}));
    EXPECT_EQ(Selected(f), "Turn530Pro");
    EXPECT_EQ(f.lblCurrentMachine->text(), "Turn 530 Pro");
    cvtest::SaveScreenshot(f, "rigchooser_lathes");
    Select(f, "Turn510Pro");
    f.btnOK->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(ActiveMachineIn(target), "Turn510Pro");
    // The unrelated key must survive, which shows that saving changes the one entry rather than
    // replacing the file.
    EXPECT_NE(Read(target).find("Units=Metric"), std::string::npos);
    // The variable belongs to the whole process and would otherwise redirect later tests as well.
    unsetenv("CUTVANE_DATA_DIR");
}

TEST_F(MachPicker, TheCommandLineNamesListFolderSectionAndTarget) {
    // Both files must exist with exactly this spelling: the second case asks for "LISTS/mine.INI"
    // and expects the names as they are on disk. Its target Out/Mill.ini does not exist, so there
    // only the separators change.
    Write(dir / "lists" / "Machine List.ini", "[Lathes]\n");
    Write(dir / "lists" / "Mine.ini", "[Millers]\n");
    const std::string d = dir.string();
    struct {
        std::vector<std::string> args;
        std::string list, section, target;
    } cases[] = {
        // a folder alone takes the default name; doubled separators are folded
        {{d + "\\\\lists\\"}, d + "/lists/Machine List.ini", "Lathes", ""},
        {{d + "/LISTS/mine.INI", "Millers", d + "\\Out\\Mill.ini"},
         d + "/lists/Mine.ini",
         "Millers",
         d + "/Out/Mill.ini"},
    };
    for (const auto& c : cases) {
        TfrmMachPacker f(c.args);
        EXPECT_EQ(f.ListFile, c.list);
        EXPECT_EQ(f.ListFileDir, d + "/lists/");
        EXPECT_EQ(f.SectionName, c.section);
        // The first case passes no target, so the form falls back to a default outside this test's
        // folder, which is not compared here.
        if (!c.target.empty()) EXPECT_EQ(f.ActiveMachFile, c.target);
        EXPECT_FALSE(f.DoShutDown);
    }
}

TEST_F(MachPicker, ListedInReversedOrdinalOrderAndAChoiceDifferingInCaseIsWrittenAsListed) {
    // By character code "a" is 97, "C" 67 and "B" 66, so the reversed order is a, C, B; an order
    // ignoring case would give C, B, a.
    const std::string list = List("[Lathes]\nB=1\na=2\nC=3\n");
    // The stored "c" differs from the listed "C" only in case. It still selects that entry, and OK
    // then stores the list's spelling.
    const std::string target = Target("c");
    TfrmMachPacker f({list, "Lathes", target});
    Settle(f);
    EXPECT_EQ(Entries(f), (std::vector<std::string>{"a", "C", "B"}));
    EXPECT_EQ(Selected(f), "C");
    EXPECT_EQ(f.ActiveMach, "C");
    f.btnOK->click();
    EXPECT_EQ(ActiveMachineIn(target), "C");
}

TEST_F(MachPicker, CancelWritesNothing) {
    const std::string list = List("[Lathes]\nTurn510Pro=1\nTurn530Pro=2\n");
    const std::string target = Target("Turn510Pro");
    // The whole text is kept, not just the machine name, so any change to the file on Cancel would
    // be noticed.
    const std::string before = Read(target);
    TfrmMachPacker f({list, "", target});
    Settle(f);
    Select(f, "Turn530Pro");
    f.btnCancel->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(Read(target), before);
}

TEST_F(MachPicker, AMissingListIsToldAndTheWindowGoesOnceShown) {
    const std::string missing = (dir / "none" / "Machine List.ini").string();
    cvtest::ScriptedDialogs dialogs;
    // Scripted before the form is built, because the constructor looks for the list: DoShutDown is
    // already true when it returns. The window itself goes away only after it has been shown.
    dialogs.Message("Cannot find machine list in:\r" + missing);
    TfrmMachPacker f({missing});
    EXPECT_TRUE(f.DoShutDown);
    EXPECT_EQ(f.lbMachines->count(), 0);
    Settle(f);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(MachPicker, AMissingTargetIsNeitherReadNorCreatedAndOKSaysWhichFile) {
    const std::string list = List("[Lathes]\nTurn510Pro=1\nTurn530Pro=2\n");
    const std::string target = (dir / "Spinvane.ini").string();
    TfrmMachPacker f({list, "Lathes", target});
    Settle(f);
    // Without a settings file there is no active machine, so no row is chosen and no picture
    // appears until the user selects one.
    EXPECT_EQ(f.lbMachines->currentRow(), -1);
    EXPECT_TRUE(Shown(f).empty());
    Select(f, "Turn510Pro");
    {
        // The script lives in its own block, so it covers just the click on OK.
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Cannot find the settings file in:\r" + target);
        f.btnOK->click();
    }
    EXPECT_TRUE(f.isVisible()); // not closed as if the choice were saved
    EXPECT_FALSE(fs::exists(target));
    f.btnCancel->click();
    EXPECT_FALSE(f.isVisible());
}

TEST_F(MachPicker, ATargetThatCannotBeWrittenIsToldAndKept) {
    const std::string list = List("[Lathes]\nTurn510Pro=1\nTurn530Pro=2\n");
    const std::string target = Target("Turn510Pro");
    const std::string before = Read(target);
    TfrmMachPacker f({list, "Lathes", target});
    Settle(f);
    Select(f, "Turn530Pro");
    // Only the folder loses its write permission; the target's own mode stays as it was. The save
    // is expected to fail all the same, so it depends on being able to write in the folder.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    {
        cvtest::TWithoutCapability lowered(CAP_DAC_OVERRIDE); // root too keeps to the folder's mode
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Cannot save the machine choice in:\r" + target);
        f.btnOK->click();
    }
    // Opened up again before the checks, so the temporary folder is not left locked.
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(Read(target), before);
}

TEST_F(MachPicker, APictureIsFoundByItsNameInAnyCaseOrByTheFixedRules) {
    const struct {
        const char* entry;
        const char* picture; // "" for none
        const char* hint;
    } cases[] = {
        {"Turn510Pro", "Turn510Pro", "Turn 510 Pro"},
        {"TURN510PRO", "Turn510Pro", "Turn 510 Pro"},
        {"wrenbench", "Wrenbench", "Wrenbench"},
        {"Turn 510 Pro", "", ""}, // blanks: only the rules give a picture
        {"VMC 9100", "VMC9100Pro", "VMC 9100 Pro"},
        {"VMC 9100 PRO", "VMC9100Pro", "VMC 9100 Pro"},
        {"vmc 9100", "", ""}, // the rules compare letter case too
        {"ROUTER 7700", "Router7700Pro", "Router 7700 Pro"},
        {"ROUTER 4100 PRO", "Router4100Pro", "Router 4100 Pro"},
        {"TAMBLET PRO", "TambletPro", "Tamblet Pro"},
        {"KLV200 (Z9 ROUTER)", "KLV200", "KLV200 (Z9 Router)"},
        {"COMPACT 3300", "Compact3300Pro", "Compact 3300 Pro"},
        {"ROUTER 4100 ATC", "", ""},
    };
    // The entries go into one list, including pairs such as "Turn510Pro" and "TURN510PRO" that
    // differ only in case. Select insists on exactly one match, so the list must keep such pairs
    // as separate rows.
    std::string list = "[Millers]\n";
    for (const auto& c : cases)
        list += std::string(c.entry) + "=x\n";
    TfrmMachPacker f({List(list), "Millers", Target("none")});
    Settle(f);
    // The cases share one form and their order matters: "Turn 510 Pro" follows "wrenbench", so it
    // also checks that the previous picture and hint are taken away when an entry has none.
    // "ROUTER 4100 ATC" shows that a rule does not match on the leading words alone.
    for (const auto& c : cases) {
        Select(f, c.entry);
        EXPECT_EQ(Shown(f), std::string(c.picture).empty() ? std::vector<std::string>{}
                                                           : std::vector<std::string>{c.picture})
            << c.entry;
        EXPECT_EQ(f.lblCurrentMachine->text().toStdString(), c.hint) << c.entry;
        // An entry without a picture is still a valid choice and becomes the active machine.
        EXPECT_EQ(f.ActiveMach, c.entry);
    }
}

TEST_F(MachPicker, EveryMachineOfTheSampleListsHasAPicture) {
    const fs::path samples = cvtest::ShippedDataDir() / "samples" / "rigchooser";
    // The picker gets a copy of the sample settings as its target, so the shipped file is never
    // the one it could write to.
    const std::string copy = Write(dir / "Cutvane6.ini", Read(samples / "Cutvane6.ini"));
    for (const char* section : {"Lathes", "Millers"}) {
        TfrmMachPacker f({(samples / "Machine List.ini").string(), section, copy});
        Settle(f);
        ASSERT_GE(f.lbMachines->count(), 2) << section;
        for (const std::string& entry : Entries(f)) {
            Select(f, entry);
            // Exactly one picture: none would mean a sample machine the table or the rules miss,
            // two that an old picture was left showing.
            EXPECT_EQ(Shown(f).size(), 1u) << entry;
        }
        if (std::string(section) == "Millers") {
            Select(f, "ROUTER 7700");
            cvtest::SaveScreenshot(f, "rigchooser_mills");
        }
    }
}

TEST_F(MachPicker, TheLeftButtonAloneOnAPictureDragsTheWindow) {
    TfrmMachPacker f({List("[Lathes]\nTurn510Pro=1\n"), "Lathes", Target("Turn510Pro")});
    Settle(f);
    ASSERT_EQ(Shown(f), std::vector<std::string>{"Turn510Pro"});
    TMachineImage* picture = f.CurrentImage;
    const QPoint start = f.pos();
    const QPointF inside(50, 50);
    // The global position is worked out when the event is sent, so it follows the window once that
    // has moved. For a move, Qt reports no button of its own and gives the pressed ones in the
    // held set, which is why the two are separate arguments.
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
                    Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QMouseEvent e(type, at, picture->mapToGlobal(at), button, held, keys);
        QApplication::sendEvent(picture, &e);
    };
    // A drag attempt with the right button must leave the window where it is.
    send(QEvent::MouseButtonPress, inside, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseMove, inside + QPointF(30, 20), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(f.pos(), start);
    send(QEvent::MouseButtonRelease, inside, Qt::RightButton, Qt::NoButton);
    // The left button with Shift held must not start a drag either, hence "alone" in the test's
    // name.
    send(QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_FALSE(f.MouseDown);
    send(QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(f.MouseDown);
    EXPECT_EQ(f.cursor().shape(), Qt::PointingHandCursor);
    // The pointer goes from (50, 50) to (80, 70) on the picture, and the window must move by the
    // same (30, 20).
    send(QEvent::MouseMove, inside + QPointF(30, 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(f.pos(), start + QPoint(30, 20));
    send(QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(f.MouseDown);
    // The hand cursor lasts only as long as the drag.
    EXPECT_EQ(f.cursor().shape(), Qt::ArrowCursor);
}

// The sweep: every control driven with the pointer, the buttons, the wheel, drags and keys, every
// menu command clicked, each dialog swept and closed by Escape; then the window closes as the user
// closes it.
TEST_F(MachPicker, SweptEveryControlItStillCloses) {
    const fs::path data = cvtest::MakeTempDir("data");
    Write(data / "Machine List.ini",
          "[Millers]\nWRENBENCH=ConfigM\\\n[Lathes]\nTurn510Pro=x\nTurn530Pro=x\n");
    ASSERT_EQ(setenv("CUTVANE_DATA_DIR", data.c_str(), 1), 0);
    TfrmMachPacker f({});
    f.show();
    // The sweep works with pointer and keys, so the window has to be really on screen and not
    // merely marked visible.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    cvtest::GuiSweep sweep;
    EXPECT_TRUE(sweep.SweepProgramWindow(f, "rigchooser")) << sweep.Summary();
    // Guards against an empty pass, where the sweep finds no control and so has nothing to fail
    // on.
    EXPECT_GT(sweep.ControlsDriven(), 0);
    unsetenv("CUTVANE_DATA_DIR");
}

} // namespace
