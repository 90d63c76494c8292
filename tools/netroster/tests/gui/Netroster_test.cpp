/*
 * Runs the installation window from end to end on temporary folders and checks what it leaves on
 * disk. A test writes the settings it needs, opens the form, queues the answers to the coming
 * dialogs and then starts the installation, because the boxes are modal and must find their
 * answers waiting. Folder and message boxes are answered by ScriptedDialogs, the shortcut name by
 * NameAnswer through the modal hook. Afterwards the copied files, INI values and desktop entries
 * are compared with the program folder P and the user directory D.
 */
#include "tools/netroster/Main.h"

#include "platform/app/HelpViewer.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/GuiSweep.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/ui/ShowModal.h"
#include "platform/win/DesktopEntry.h"
#include "platform/win/RecordingLauncher.h"
#include "platform/win/ShellFolders.h"
#include "tools/netroster/GetShortName.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using netroster::TGetShortName;
using netroster::TMainForm;

// Binary mode keeps line ends as they are, so two files compare byte for byte. A file that cannot
// be opened reads as an empty string, so absence has to be tested with fs::exists.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream truncates the file and closes it at the end of the statement, so the text
// is on disk before the next line runs.
void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Every file below a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    // Keyed by full path: an added, removed, renamed or altered file makes two snapshots differ.
    // Empty folders are not recorded.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().string()] = ReadText(entry.path());
    return files;
}

fs::path Desktop() {
    return win::SpecialFolderPath(16);
}

// Answers the shortcut-name dialog: checks its texts, types the name (nullopt cancels), presses Enter.
struct NameAnswer {
    // An empty string is an answer of its own, Enter on a blank field, and differs from nullopt.
    std::optional<std::string> Name;
    std::string Shown;
    int Calls = 0;
    // The hook captures this object's address, so the answer must stay in scope while the dialog
    // can open.
    NameAnswer(std::optional<std::string> name) : Name(std::move(name)) {
        vclui::SetModalHook([this](QDialog& d) {
            ++Calls;
            // The cast to a reference throws when another kind of dialog opens, so a wrong dialog
            // cannot be answered by mistake.
            auto& dialog = dynamic_cast<TGetShortName&>(d);
            EXPECT_EQ(dialog.windowTitle().toStdString(), "Enter shortcut name");
            Shown = dialog.Edit1->text().toStdString();
            if (!Name) return static_cast<int>(QDialog::Rejected);
            dialog.show();
            cvtest::SaveScreenshot(dialog, "netroster_shortcut_name");
            dialog.Edit1->setText(QString::fromStdString(*Name));
            // Enter is sent as a real key press, so the result comes from the dialog's own
            // handling and not from the test.
            QTest::keyClick(dialog.Edit1, Qt::Key_Return);
            return dialog.result();
        });
    }
    // An empty hook replaces the one above, which would otherwise point to a destroyed object.
    ~NameAnswer() { vclui::SetModalHook({}); }
};

struct Netroster : ::testing::Test {
    // Both folder names contain a space, so a path that is cut or left unquoted at a space shows
    // up in the checks.
    fs::path P = cvtest::MakeTempDir("prog") / "program folder";
    fs::path D = cvtest::MakeTempDir("users") / "user dir";
    // Declared after the paths and therefore destroyed before them.
    std::unique_ptr<TMainForm> form;

    void SetUp() override {
        // The tests delete and overwrite files in P, so they work on a copy of the shipped sample.
        fs::copy(cvtest::ShippedDataDir() / "samples" / "netroster", P, fs::copy_options::recursive);
        fs::create_directories(D);
    }
    void Settings(const std::string& defaults) { WriteText(P / "Netroster.ini", "[Defaults]\n" + defaults); }
    // Pass false when the set-up starts by itself: the window may close again before it counts as
    // exposed.
    void Open(bool waitForWindow = true) {
        form = std::make_unique<TMainForm>(P.string());
        form->show();
        if (!waitForWindow) return;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QTest::qWait(20);
    }
    // D has no separator at its end, though some tests supply one with the destination; the
    // message must show the folder without it.
    std::string Completion() const { return "Cutvane 5 User installation to " + D.string() + " complete"; }
    // The desktop entry's Exec arguments, Path and Comment.
    void ExpectLink(const fs::path& file) {
        ASSERT_TRUE(fs::exists(file)) << file;
        const std::optional<win::TShellLinkData> link = win::ReadDesktopEntry(file.string());
        ASSERT_TRUE(link);
        EXPECT_EQ(link->Target, (P / "Cutvane5.exe").string());
        EXPECT_EQ(link->WorkingDirectory, D.string() + "/");
        EXPECT_EQ(link->Description, "Cutvane 5 User");
        // The raw text is checked besides the parsed link because Target comes back without the
        // quotes that Exec must have in the file.
        const std::string text = ReadText(file);
        EXPECT_NE(text.find("Exec=\"" + (P / "Cutvane5.exe").string() + "\""), std::string::npos) << text;
        EXPECT_NE(text.find("Path=" + D.string() + "/\n"), std::string::npos) << text;
    }
};

TEST_F(Netroster, UseDefaultsInstallsWithoutAskingAndLeavesTheSourceAlone) {
    // The destination ends in a backslash here, which must not turn up in any of the paths checked
    // below.
    Settings("Use Defaults=1\nDefault Destination=" + D.string() + "\\\nDefault Shortcut Name=Mill user\n");
    // Taken before the form exists, so a write made while it opens would be noticed too.
    const auto source = Snapshot(P);
    Open();
    EXPECT_EQ(form->windowTitle().toStdString(), "Cutvane V5 Network User Installation");
    cvtest::SaveScreenshot(*form, "netroster_window");
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message(Completion());
        form->InstallVrButt->click();
        // The completion text is the only box: with the defaults in use, neither the folder nor
        // the name is asked for.
        EXPECT_EQ(dialogs.Shown().size(), 1u);
    }
    EXPECT_EQ(Snapshot(P), source);
    EXPECT_TRUE(fs::is_directory(D / "CNC Files"));
    EXPECT_EQ(ReadText(D / "AllOffsets.OFF"), ReadText(P / "AllOffsets.OFF"));

    vcl::TMemIniFile main((D / "Cutvane5.ini").string());
    const std::string d = D.string();
    struct Key {
        const char *Section, *Name;
        std::string Value;
    };
    // Folder values end in a slash and file values do not. The "?" fallback tells a missing key
    // from an empty one.
    for (const Key& k : {Key{"Directories", "machine list file", d + "/machine list.ini"},
                         Key{"Directories", "XNC Folder", d + "/"}, Key{"Directories", "GNC Folder", d + "/"},
                         Key{"Directories", "FNC Folder", d + "/CNC Files/"},
                         Key{"EditForm", "FormatFile", d + "/Cutvane5.ini"},
                         Key{"Offsets", "Work Offset File", d + "/AllOffsets.OFF"},
                         Key{"Offsets", "Tool Offset File", d + "/AllOffsets.OFF"},
                         Key{"Offsets", "Library File", d + "/AllOffsets.OFF"},
                         Key{"Default Settings", "Active Machine", "WRENBENCH"}})
        EXPECT_EQ(main.ReadString(k.Section, k.Name, "?"), k.Value) << k.Name;
    vcl::TMemIniFile list((D / "machine list.ini").string());
    // The millers point back to the config folder under P, not to a copy in the user directory.
    EXPECT_EQ(list.ReadString("Millers", "WRENBENCH", ""), P.string() + "/config/");
    EXPECT_EQ(list.ReadString("Millers", "WRENBENCH RS232", ""), P.string() + "/config/");
    EXPECT_TRUE(list.SectionExists("Lathes"));

    ExpectLink(Desktop() / "Mill user.desktop");
    ExpectLink(D / "Mill user.desktop");
}

TEST_F(Netroster, AsksForTheFolderAndTheNameAndCancellingMakesNoLinks) {
    Open();
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Folder(D.string() + "/", "Select installation directory").Message(Completion());
        // Accepting a blank name gives the links the name "Cutvane5 User", which is not the
        // "Cutvane user" the field was filled with.
        NameAnswer answer("");
        form->InstallVrButtClick();
        EXPECT_EQ(answer.Calls, 1);
        EXPECT_EQ(answer.Shown, "Cutvane user");
    }
    ExpectLink(Desktop() / "Cutvane5 User.desktop");
    ExpectLink(D / "Cutvane5 User.desktop");

    // The first run's results are removed so that the checks below can only be met by the second
    // run.
    fs::remove(Desktop() / "Cutvane5 User.desktop");
    fs::remove(D / "Cutvane5 User.desktop");
    fs::remove(D / "Cutvane5.ini");
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Folder(D.string());
        // Cancelling the name comes after the files are made: the INI is back, but there are no
        // links and no completion text is queued.
        NameAnswer answer(std::nullopt);
        form->InstallVrButtClick();
    }
    EXPECT_TRUE(fs::exists(D / "Cutvane5.ini"));
    EXPECT_TRUE(fs::is_empty(Desktop()));
    EXPECT_FALSE(fs::exists(D / "Cutvane5 User.desktop"));

    // Cancelling the folder does nothing.
    cvtest::ScriptedDialogs dialogs;
    dialogs.Folder(std::nullopt);
    form->InstallVrButtClick();
}

TEST_F(Netroster, AutomaticSetupRunsWhenShownAndClosesUnlessAsked) {
    for (const bool keepOpen : {false, true}) {
        Settings("Use Defaults=1\nDefault Destination=" + D.string() +
                 "\nAutoMillSetup=1\nAuto3DSetup=" + (keepOpen ? "1" : "0") + "\n");
        // The answers are queued before Open, since showing the form is what starts the
        // installation.
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message(Completion());
        Open(false);
        // An empty queue means the completion box was answered; the short wait after it gives the
        // window time to close.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.Pending() == 0; }, 3000));
        QTest::qWait(20);
        EXPECT_EQ(form->isVisible(), keepOpen);
        EXPECT_TRUE(fs::exists(D / "Cutvane user.desktop"));
        // Otherwise the second round would find the first round's link and pass without making
        // one.
        fs::remove(D / "Cutvane user.desktop");
    }
}

TEST_F(Netroster, FailuresStopAtTheFirstAndNameTheFile) {
    Settings("Use Defaults=1\nDefault Destination=" + D.string() + "\n");
    Open();
    // A destination nobody may write.
    fs::permissions(D, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Cannot create the folder " + (D / "CNC Files").string());
        form->InstallVrButtClick();
    }
    fs::permissions(D, fs::perms::owner_write, fs::perm_options::add);
    // The failed folder step comes first, so not even one copy was started.
    EXPECT_TRUE(fs::is_empty(D));

    // A missing offsets file: the first two copies stand, no key is written, no link made.
    fs::remove(P / "AllOffsets.OFF");
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Cannot copy " + (P / "AllOffsets.OFF").string());
        form->InstallVrButtClick();
    }
    // Still identical to the source: the keys are written only after all three copies have
    // succeeded.
    EXPECT_EQ(ReadText(D / "Cutvane5.ini"), ReadText(P / "Cutvane5.ini"));
    EXPECT_FALSE(fs::exists(D / "AllOffsets.OFF"));
    EXPECT_FALSE(fs::exists(D / "Cutvane user.desktop"));

    // A desktop link that cannot be saved shows the error box; the files stay.
    WriteText(P / "AllOffsets.OFF", "offsets");
    // A plain file in place of the desktop folder makes saving a link there impossible.
    const fs::path desktop = Desktop();
    fs::remove_all(desktop);
    WriteText(desktop, "not a folder");
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Cannot write the shell link");
        form->InstallVrButtClick();
    }
    EXPECT_EQ(ReadText(D / "AllOffsets.OFF"), "offsets");
    // The links come last, so the INI already has its new keys when saving one fails.
    EXPECT_NE(ReadText(D / "Cutvane5.ini").find("FNC Folder=" + D.string() + "/CNC Files/"),
              std::string::npos);
}

TEST_F(Netroster, AReadOnlyCopyIsReplaced) {
    Settings("Use Defaults=1\nDefault Destination=" + D.string() + "\n");
    // This section is a marker: if the old file were merged instead of replaced, it would survive.
    WriteText(D / "Cutvane5.ini", "[Old]\nKept=1\n");
    fs::permissions(D / "Cutvane5.ini", fs::perms::owner_read | fs::perms::group_read);
    Open();
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message(Completion());
        form->InstallVrButtClick();
    }
    const std::string text = ReadText(D / "Cutvane5.ini");
    EXPECT_EQ(text.find("[Old]"), std::string::npos);
    EXPECT_NE(text.find("Active Machine=WRENBENCH"), std::string::npos);
    EXPECT_NE(fs::status(D / "Cutvane5.ini").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(Netroster, HelpPagesAndTheHintLine) {
    Open();
    // Must exist before the help calls, as it records the pages they open.
    win::TRecordingLauncher launcher;
    // The desktop's browser, as on a desktop that has one.
    vcl::SetHelpViewer(vcl::THelpViewer::Desktop);
    form->HelpContents();
    form->HelpSearch();
    form->HelpHowToUse();
    // An assertion that ends the test, because the loop indexes three entries.
    ASSERT_EQ(launcher.Opens.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const fs::path page = launcher.Opens[i].File;
        EXPECT_EQ(page.parent_path().filename(), "Netroster");
        EXPECT_EQ(page.filename(),
                  (std::vector<std::string>{"contents.html", "search.html", "howtouse.html"}[i]));
        EXPECT_TRUE(fs::exists(page));
    }
    // The event goes straight to the button, so the hint does not depend on where the real pointer
    // is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(form->InstallVrButt, &enter);
    EXPECT_EQ(form->StatusLine->text(), form->InstallVrButt->statusTip());
    // Two empty texts would also be equal, so the hint must have content as well.
    EXPECT_FALSE(form->StatusLine->text().isEmpty());
}

// The sweep: every control driven with the pointer, the buttons, the wheel, drags and keys, every
// menu command clicked, each dialog swept and closed by Escape; then the window closes as the user
// closes it.
TEST_F(Netroster, SweptEveryControlAndCommandItStillCloses) {
    Open();
    cvtest::GuiSweep sweep;
    EXPECT_TRUE(sweep.SweepProgramWindow(*form, "netroster")) << sweep.Summary();
    // A sweep that found no control to drive would otherwise pass unnoticed.
    EXPECT_GT(sweep.ControlsDriven(), 0);
}

} // namespace
