// The machine finder over the simulated Mint card on a pseudo-terminal: the port list from the COMn
// map, the search, the messages, and the download through the card's command line.
#include "controllers/CommThread.h"
#include "controllers/MintFind.h"
#include "peers/controller/ControllerModel.h"
#include "peers/mintserial/MintSerialSim.h"
#include "platform/app/Waits.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/win/PseudoTerminal.h"
#include "platform/win/Registry.h"
#include "platform/win/SerialPort.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProgressBar>
#include <QRadioButton>
#include <QtTest/QTest>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

// An empty COMn map: only what a test maps is there.
void EmptyMap() {
    // Deleting the key drops ports left by an earlier test, and opening it with true creates it
    // again, empty. A failed ASSERT here returns from this helper only; the caller carries on.
    win::TRegistry reg(win::HKEY_LOCAL_MACHINE);
    reg.DeleteKey(win::kSerialCommKey);
    ASSERT_TRUE(reg.OpenKey(win::kSerialCommKey, true));
}

// save() does not create folders, so the artifact folder is made first.
void Screenshot(QWidget& w, const char* name) {
    QDir().mkpath(CV_ARTIFACT_DIR);
    EXPECT_TRUE(w.grab().save(QString(CV_ARTIFACT_DIR) + "/" + name));
}

// The settings of the card the finder looks for. The running flag becomes HostMode, which decides
// whether a found card is left alone or offered a download.
peers::TMintSimConfig FinderCard(bool running) {
    peers::TMintSimConfig c;
    c.DataLength = false;
    c.StatusByteAnswers = false; // plain ACK and NAK
    c.HostMode = running;
    c.VersionReply = "vn2.10 Morvane host";
    c.EchoFramesOnCommandLine = true;
    return c;
}

struct Finder : ::testing::Test {
    win::TPseudoTerminal pty;
    peers::ControllerModel model;
    // The simulator works on the terminal and the model, so it is declared last and destroyed
    // first. TearDown stops it before any member goes, and tests without a card leave it null.
    std::unique_ptr<peers::MintSerialSim> sim;
    void SetUp() override {
        vcl::SetWaitScale(1.0);
        EmptyMap();
    }
    void TearDown() override {
        if (sim) sim->Stop();
    }
    // Puts a simulated card on the given COM number. The terminal must be open before its name can
    // be mapped, and the map must be filled before a finder is built, because the form reads its
    // port list while it is constructed.
    void Card(int port, bool running) {
        ASSERT_TRUE(pty.Open());
        ASSERT_TRUE(win::MapComPort(port, pty.SlaveName()));
        sim = std::make_unique<peers::MintSerialSim>(model, FinderCard(running));
        sim->Start(pty);
    }
};

// Letters and commas are dropped and a text without digits becomes "0". For "a1.2,3" the result is
// "1.23": the point stays, the comma goes and the digits close up.
TEST(StrToValidNumber, KeepsDigitsSignsAndTheFirstPoint) {
    const std::pair<const char*, const char*> cases[] = {
        {"COM12", "12"}, {"COM", "0"}, {"", "0"}, {"a1.2,3", "1.23"}, {"-4,5.6", "-4.56"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(StrToValidNumber(in), out) << in;
}

TEST_F(Finder, AnEmptyMapFindsNothing) {
    TMintFindForm finder;
    EXPECT_EQ(finder.windowTitle(), "Morvane Machine Finder");
    EXPECT_TRUE(finder.ComPortItems.empty());
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Machine not found !");
    // An empty name means that no file was chosen beforehand. MachineComPort stays at -1, the mark
    // for no machine found.
    finder.FindAndDownload("");
    EXPECT_EQ(finder.MachineComPort, -1);
    EXPECT_EQ(dialogs.Pending(), 0u);
    EXPECT_FALSE(dialogs.WasShown("maybe in use"));
    // One message for each of the two calls below: both Run and Break refuse to work until a
    // machine has been found.
    dialogs.Message("Find Machine first !");
    dialogs.Message("Find Machine first !");
    finder.RunMintButtClick();
    finder.BreakClick();
    EXPECT_EQ(dialogs.Pending(), 0u);
}

TEST_F(Finder, ARunningCardIsFoundOnItsPortAndOffersNoDownload) {
    Card(12, true);
    TMintFindForm finder;
    ASSERT_EQ(finder.ComPortItems.size(), 1u);
    EXPECT_EQ(finder.SelectedPort(), "COM12");
    finder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&finder));
    cvtest::ScriptedDialogs dialogs; // any dialog fails the test
    finder.FindAndDownload("");
    EXPECT_EQ(finder.MachineComPort, 12);
    EXPECT_TRUE(finder.MintPoweredUp);
    EXPECT_TRUE(dialogs.Shown().empty());
    // The search query on the wire.
    ASSERT_FALSE(sim->Frames().empty());
    // The query VN6 goes out between the ASCII control characters EOT (04) and ENQ (05).
    EXPECT_EQ(sim->Frames()[0], "\x04VN6\x05");
    Screenshot(finder, "mintfind_found.png");
}

TEST_F(Finder, AStrayByteIsNoMachine) {
    ASSERT_TRUE(pty.Open());
    ASSERT_TRUE(win::MapComPort(4, pty.SlaveName()));
    // FindAndDownload blocks while it waits for an answer, so the far end of the line has to
    // answer from a second thread. It waits for the first byte of the query so that the reply
    // comes after the question. The read gives up after 3000 ms, so join() returns even if nothing
    // was sent.
    std::thread noise([this] {
        uint8_t b;
        if (pty.Read(&b, 1, 3000) == 1) pty.WriteText("\x86\x01");
    });
    TMintFindForm finder;
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Machine not found !");
    finder.FindAndDownload("");
    noise.join();
    EXPECT_EQ(finder.MachineComPort, -1);
}

TEST_F(Finder, ARefusedQueryNamesThePortThatMayBeInUse) {
    ASSERT_TRUE(pty.Open());
    ASSERT_TRUE(win::MapComPort(3, pty.SlaveName()));
    std::thread refuser([this] {
        uint8_t b;
        // 15 hex is the ASCII NAK: something is on the port but refuses the query. This is
        // reported differently from the stray bytes in the test above, which count as no machine.
        if (pty.Read(&b, 1, 3000) == 1) pty.WriteText("\x15");
    });
    TMintFindForm finder;
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Com3: maybe in use by another application");
    finder.FindAndDownload("");
    refuser.join();
    EXPECT_EQ(finder.MachineComPort, -1);
    EXPECT_EQ(dialogs.Pending(), 0u);
    // Only one dialog was scripted, so this text has to come in the same message as the port
    // warning.
    EXPECT_TRUE(dialogs.WasShown("Machine not found !"));
}

TEST_F(Finder, ACardNotRunningGetsTheProgramItAskedFor) {
    Card(2, false);
    const auto dir = cvtest::MakeTempDir("mint");
    const std::string file = (dir / "router.mnt").string();
    // The file has a remark before LOAD, a line of 150 characters and a line indented with a tab.
    // The program stored in the card holds only the lines between LOAD and the end mark, with the
    // tab removed.
    std::ofstream(file) << "REM Router host program\r\nLOAD\r\ncomms(31)=2\r\ncomms(32)=10\r\n"
                        << std::string(150, 'A') << "\r\n\tPRINT 1\r\n|\r\n";
    // AvgFileLen is static and outlives each form, so the test sets a known starting value before
    // the download.
    TMintFindForm::AvgFileLen = 75;
    TMintFindForm finder;
    finder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&finder));
    cvtest::ScriptedDialogs dialogs;
    // The answers are used in order: yes to the question, then the file for the open dialog that
    // follows it.
    dialogs.Message("Machine found but not running - download Mint file now ?", vcl::mrYes);
    dialogs.OpenFile(file);
    finder.FindAndDownload("");
    EXPECT_EQ(dialogs.Pending(), 0u);
    EXPECT_EQ(finder.MachineComPort, 2);
    EXPECT_EQ(sim->Program(),
              (std::vector<std::string>{"comms(31)=2", "comms(32)=10", std::string(150, 'A'), "PRINT 1"}));
    EXPECT_TRUE(sim->HostMode()); // "run" started it
    // The first download went by 75 characters a percent; the next by this one's length.
    const int32_t sent = 23 + 4 + 11 + 12 + 150 + 7 + 1; // every line sent, the closing SUB included
    // The sum is 208 characters, so the integer division leaves 2 characters a percent for the
    // next download.
    EXPECT_EQ(TMintFindForm::AvgFileLen, sent / 100);
    EXPECT_EQ(finder.Progbar->value(), 0);
    Screenshot(finder, "mintfind_downloaded.png");
}

TEST_F(Finder, AFileEndingInsideItsBlockIsClosedAndAMissingFileRefused) {
    Card(2, false);
    const auto dir = cvtest::MakeTempDir("mint");
    const std::string file = (dir / "open.mnt").string();
    // There is no end mark and no line break after y=2. The last line must still be stored and the
    // block closed, or the card could not start the program.
    std::ofstream(file) << "LOAD\nx=1\ny=2";
    TMintFindForm finder;
    cvtest::ScriptedDialogs dialogs; // a file named: no question
    finder.FindAndDownload(file);
    EXPECT_EQ(sim->Program(), (std::vector<std::string>{"x=1", "y=2"}));
    EXPECT_TRUE(sim->HostMode());
    EXPECT_TRUE(dialogs.Shown().empty());

    dialogs.Message("File read error");
    // The search above has already set the port, so the download can be called directly and fails
    // on the file alone.
    finder.DownloadMint((dir / "missing.mnt").string());
    EXPECT_EQ(dialogs.Pending(), 0u);
}

TEST_F(Finder, AutomaticSearchStartsAtTheFirstPaint) {
    Card(5, true);
    TMintFindForm finder;
    // This must be set before show(), because the first paint is what starts the search.
    finder.Automatic = true;
    finder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&finder));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // qWait keeps the event loop running, which the paint and the search need. The ten second
    // limit turns a search that never succeeds into a failed check and not a hang.
    while (finder.MachineComPort == -1 && std::chrono::steady_clock::now() < end)
        QTest::qWait(20);
    EXPECT_EQ(finder.MachineComPort, 5);
    EXPECT_FALSE(finder.firstpaint);
}

} // namespace
