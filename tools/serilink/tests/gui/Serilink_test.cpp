/*
 * Drives the whole main window over a pseudo-terminal mapped as COM1, with a peer at the other end
 * that records what is sent and sends data back. The fixture gives each test its own terminal,
 * peer, settings and form. A test fills an editor, sets the controls, calls a handler and compares
 * the bytes at the peer, or sends from the peer and runs the event loop until the window shows the
 * lines. Expected dialogs are scripted before the handler that opens them is called.
 */
#include "tools/serilink/Main.h"

#include "peers/serilink/TransferPeer.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/HelpViewer.h"
#include "platform/app/Waits.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/GuiSweep.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/ui/ChildWindows.h"
#include "platform/ui/Printers.h"
#include "platform/ui/ShowModal.h"
#include "platform/win/PseudoTerminal.h"
#include "platform/win/RecordingLauncher.h"
#include "platform/win/SerialPort.h"
#include "tools/serilink/About.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSpinBox>
#include <QTimer>

#include "tools/serilink/tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using serilink::TInputWin;
using serilink::TMainForm;

using serilinktest::ReadAll;
using serilinktest::Root;

// Binary mode keeps CR, LF and NUL bytes as given. The temporary stream closes at the end of its
// statement, so the file is complete before its path is returned.
std::string WriteFile(const std::string& name, const std::string& text) {
    const fs::path p = Root() / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

// Runs the event loop until the condition holds or the wall-clock time is up.
bool PumpUntil(const std::function<bool()>& done, int ms = 3000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the clock, so one that already holds returns true at once,
    // whatever the limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        vcl::ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The condition cannot hold, so the loop runs for the full time. After a send this gives surplus
// bytes time to arrive, so that comparing the received text also catches what should not have gone
// out.
void Pump(int ms) {
    PumpUntil([] { return false; }, ms);
}

// The members' order matters: they are destroyed from last to first, so the form goes before the
// settings it holds by reference, and both go before the terminal.
struct Serilink : ::testing::Test {
    win::TPseudoTerminal pty;
    peers::TTransferPeer peer;
    std::unique_ptr<serilink::TNetUtil> settings;
    std::unique_ptr<TMainForm> form;

    void SetUp() override {
        ASSERT_TRUE(pty.Open());
        // The terminal must be open to have a slave name, and the mapping must exist before the
        // form starts and looks for ports.
        ASSERT_TRUE(win::MapComPort(1, pty.SlaveName()));
        peer.Start(pty);
        Start();
    }
    void TearDown() override {
        // The form goes first, so it no longer uses the line when the peer stops.
        form.reset();
        peer.Stop();
    }
    void Start() {
        // The program's path gives the INI its name, the second argument its folder: the file is
        // serilink.ini directly under Root(), not under "bin".
        settings =
            std::make_unique<serilink::TNetUtil>((Root() / "bin" / "serilink").string(), Root().string());
        form = std::make_unique<TMainForm>(*settings, (Root() / "bin" / "serilink").string());
        form->show();
        vcl::ProcessMessages();
    }
    // The old form must be gone before Start replaces the settings it refers to. The new settings
    // object reads the INI from disk, so only what was written there survives a restart.
    void Restart() {
        form.reset();
        Start();
    }
    // Gives a test an unnamed window with the text in it and no file behind it; as the active
    // editor it is what the send handlers then take their lines from.
    TInputWin* Editor(const std::string& text) {
        TInputWin* w = form->CreateMDIChild("UNKNOWN1");
        w->Editor()->SetText(text);
        return w;
    }
    // Returns everything received so far, not just count bytes. A timeout is not reported here; it
    // shows in the caller's comparison, together with the bytes that did arrive.
    std::string Got(size_t count) {
        peer.WaitReceived(count, 3000);
        return peer.Received();
    }
    void Shot(const char* name) {
        vcl::ProcessMessages();
        cvtest::SaveScreenshot(*form, name);
    }
};

// ---- Sending ------------------------------------------------------------------------------------------

TEST_F(Serilink, SendsEveryLineWithTheChosenLineEnd) {
    struct Case {
        bool After, Before;
        std::string Expected;
    };
    const std::vector<Case> cases = {
        {false, false, "G0 X1\rM30\r"}, {true, false, "G0 X1\r\nM30\r\n"}, {false, true, "G0 X1\n\rM30\n\r"}};
    TInputWin* w = Editor("G0 X1\rM30");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        form->AppendLF->setChecked(c.After);
        // AppendCR is the box for the line feed in front of the CR: ticked, it ends a line with
        // "\n\r".
        form->AppendCR->setChecked(c.Before);
        peer.ClearReceived();
        form->SendButtClick(form->SendButt);
        EXPECT_EQ(Got(c.Expected.size()), c.Expected);
    }
    // 5 characters of "G0 X1" and 3 of "M30": line ends are not counted. The figure is still 8
    // after three sends, so the counts start afresh with each one.
    EXPECT_EQ(form->TotalCount->text(), "8");
    EXPECT_EQ(form->SentCount->text(), "8");
    EXPECT_EQ(form->SendStrip->text(), "M30");
    EXPECT_EQ(w->Editor()->Color(), static_cast<int32_t>(vclui::clWindow));
}

TEST_F(Serilink, OptionsFilterAndCaseTheSentLines) {
    // Eight pieces, the last one empty because the text ends with CR. "REMARK" is filtered as
    // well, since "rem" is compared as a plain prefix and not as a whole word.
    Editor("rem tool 2\rg1 x5\r\r  \r(NOTE)\rREMARK\rm30\r");
    form->IgnoreString->setText("rem");
    form->IgnoreString2->setText("(");
    form->StripBlank->setChecked(true);
    form->UpperOnly->setChecked(true);
    form->SendButtClick(form->SendButt);
    // 6 bytes for the first line and 4 for the second, each with its CR; the other six pieces are
    // held back by the blank filter or a prefix.
    EXPECT_EQ(Got(10), "G1 X5\rM30\r");
    Pump(100);
    EXPECT_EQ(peer.Received(), "G1 X5\rM30\r");
    // Every line is in the list of sent lines with its end, the filtered ones too.
    EXPECT_EQ(form->SentLines().size(), 8u);
    // The stored line is in upper case although it was filtered, so the case change is applied
    // whether or not a line is sent.
    EXPECT_EQ(form->SentLines()[0], "REM TOOL 2\r");
    // Lower case and upper case exclude each other, as do the two line-feed options.
    form->LowerOnly->setChecked(true);
    EXPECT_FALSE(form->UpperOnly->isChecked());
    form->AppendLF->setChecked(true);
    form->AppendCR->setChecked(true);
    EXPECT_FALSE(form->AppendLF->isChecked());
    // A trailing CR without the blank filter ends with a bare line end.
    form->StripBlank->setChecked(false);
    form->IgnoreString->clear();
    form->IgnoreString2->clear();
    peer.ClearReceived();
    form->SendButtClick(form->SendButt);
    // 32 characters of text plus eight line ends of 2 bytes make 48. The text is in lower case
    // because LowerOnly is still ticked from above.
    EXPECT_EQ(Got(48), "rem tool 2\n\rg1 x5\n\r\n\r  \n\r(note)\n\rremark\n\rm30\n\r\n\r");
}

TEST_F(Serilink, SingleStepAsksPerSentLineAndCancelStops) {
    Editor("N1\rREM x\rN2\rN3\rN4");
    form->IgnoreString->setText("REM");
    {
        cvtest::ScriptedDialogs dialogs;
        // N1 asks, the filtered line does not, N2 asks and is cancelled.
        dialogs.Message("Press OK to send next line", vcl::mrOk)
            .Message("Press OK to send next line", vcl::mrCancel)
            .Message("Data transfer cancelled by user !");
        // The sender chooses the mode: SendOne asks for every line that goes out, SendButt sends
        // without asking.
        form->SendButtClick(form->SendOne);
        // Nothing left pending means that all three messages came up, the one about the cancelled
        // transfer included.
        EXPECT_EQ(dialogs.Pending(), 0u);
    }
    Pump(100);
    // N2 arrives although its question was cancelled: the question comes after a line has gone out
    // and decides about the next one.
    EXPECT_EQ(peer.Received(), "N1\rN2\r");
}

TEST_F(Serilink, EscapeStopsAfterTheCurrentLine) {
    Editor("N1\rN2\rN3");
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Data transfer cancelled by user !");
    // The key is held down: the first line goes, then the send stops.
    vcl::SetEscapePressed(true);
    form->SendButtClick(form->SendButt);
    // The key state is not part of the form, so it is released here to keep it from stopping the
    // sends of later tests.
    vcl::SetEscapePressed(false);
    Pump(100);
    // One line goes out even with the key down from the start, so a stop takes effect between
    // lines and not before the first.
    EXPECT_EQ(peer.Received(), "N1\r");
}

TEST_F(Serilink, XoffHoldsTheSendWithTheWindowAliveAndXonResumes) {
    std::string text;
    // Every line carries its own number, so a lost, doubled or swapped piece changes the text
    // compared at the end.
    for (int i = 0; i < 400; ++i)
        text += "N" + std::to_string(i) + " G1 X" + std::to_string(i) + " Y10 F200\r";
    Editor(text);
    // Choice 1 is XON/XOFF; without it the peer's hold and release characters would be ordinary
    // received data.
    form->SwFlow->setCurrentIndex(1);
    // The peer holds the line as soon as the first bytes arrive, and lets it go a little later.
    bool released = false;
    int ticks = 0;
    vcl::TTimer watch;
    watch.SetInterval(20);
    watch.OnTimer = [&](void*) {
        ++ticks; // the window's loop runs while the send is held
        // Held from the first tick to the 25th, which is 24 intervals of 20 ms or about 480 ms. A
        // send that blocked the event loop would stop these ticks and so would not be released.
        if (ticks == 1) peer.SendXoff();
        if (ticks == 25) {
            released = true;
            peer.SendXon();
        }
    };
    form->SendButtClick(form->SendButt);
    EXPECT_TRUE(released);
    EXPECT_GE(ticks, 25);
    // Nothing lost; the text's trailing CR ends the send with a bare line end.
    const std::string expected = text + "\r";
    const std::string got = Got(expected.size());
    EXPECT_EQ(got.size(), expected.size());
    // Compared inside EXPECT_TRUE, so a failure does not print both long texts.
    EXPECT_TRUE(got == expected);
}

TEST_F(Serilink, StopEndsASendHeldByXoff) {
    // The second line is far longer than a pseudo-terminal buffers, so a held send is left waiting
    // with bytes still to go.
    Editor(std::string(200, 'A') + "\r" + std::string(200000, 'B'));
    form->SwFlow->setCurrentIndex(1);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Data transfer cancelled by user !");
    // Held once the port is open, stopped a little later.
    QTimer::singleShot(0, [&] { peer.SendXoff(); });
    // SendButtClick is called directly below, so both single shots can fire during the send only
    // if it runs the event loop while it waits.
    QTimer::singleShot(300, [&] { form->StopButtClick(); });
    const auto start = std::chrono::steady_clock::now();
    form->SendButtClick(form->SendButt);
    // No XON is sent in this test, so the stop has to end the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // A stopped send also leaves the port closed.
    EXPECT_FALSE(form->Comm().Connected());
}

TEST_F(Serilink, SendCharNowAndWhereQuery) {
    form->RobotComms1Click();
    form->ReceiveButtClick(); // the answer to "WH" shows in a receive window and the LCD
    peer.SetPositionLine("X+100.00 Y+200.00 Z+300.00");
    // The two ends of the byte range and the CR: each must go out as exactly one byte, with the
    // NUL not taken for a string end and no line feed added to the CR.
    for (int value : {0, 13, 255}) {
        peer.ClearReceived();
        form->AsciiValue->setValue(value);
        form->SendCharNowClick();
        // Built from a count and a character, which keeps the NUL; a C string holding it would be
        // empty.
        EXPECT_EQ(Got(1), std::string(1, static_cast<char>(value)));
    }
    peer.ClearReceived();
    form->WhereButtonClick();
    EXPECT_EQ(Got(4), "WH\r\n");
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Receive data into active editor ?", vcl::mrYes);
    // The window from the first call is still open, so this call finds an editor and asks; Yes
    // goes on receiving into it.
    form->ReceiveButtClick();
    ASSERT_TRUE(PumpUntil([&] { return form->RobotLCD->text().startsWith("X+100"); }));
    Shot("serilink_robot_comms");
}

TEST_F(Serilink, PortSettingsReachTheDevice) {
    struct Case {
        int Baud, Parity, Data, Stop, Hw, Sw;
        uint32_t Rate;
        bool RtsCts, Xon;
    };
    // The first six numbers are list positions: in the second row 7 is 14400 baud, 2 is Even, 2 is
    // 7 data bits, 1 is 1.5 stop bits, 1 is "NONE but RTS ON" and 1 is XON/XOFF.
    const std::vector<Case> cases = {{0, 0, 3, 0, 0, 0, 110, false, false},
                                     {7, 2, 2, 1, 1, 1, 14400, false, true}, // RTS on: no modem lines here
                                     {10, 3, 0, 2, 2, 0, 56000, true, false},
                                     {14, 4, 1, 0, 2, 1, 256000, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rate);
        // From the second round on the port has been opened before, so this also shows that
        // changed settings take effect without a restart of the form.
        form->SetCommSettings({0, c.Baud, c.Parity, c.Data, c.Stop, c.Hw, c.Sw, false});
        form->WhereButtonClick(); // opens the port with the settings
        ASSERT_TRUE(form->PortOpen());
        win::TSerialLine line;
        // Asks the device itself for the values a pseudo-terminal keeps, so the check does not
        // rest on the driver's own fields.
        ASSERT_TRUE(form->Comm().Device().ReadLine(line));
        EXPECT_EQ(line.BaudRate, c.Rate);
        EXPECT_EQ(line.RtsCts, c.RtsCts);
        EXPECT_EQ(line.XonXoff, c.Xon);
        // Only choice 0 gives one stop bit; 1.5 is expected to read back as two.
        EXPECT_EQ(line.StopBits, c.Stop == 0 ? win::TSerialStopBits::One : win::TSerialStopBits::Two);
        // Size and parity are what the port asked for (a pseudo-terminal does not keep them).
        EXPECT_EQ(form->Comm().DataBits, 5 + c.Data);
        // The cast needs the driver's parity values in the order of kParityTexts: None, Odd, Even,
        // Mark, Space.
        EXPECT_EQ(form->Comm().Parity, static_cast<win::TSerialParity>(c.Parity));
    }
}

TEST_F(Serilink, PortThatDoesNotOpenIsToldAndNothingSent) {
    Editor("N1");
    pty.Close(); // the device is gone
    peer.Stop();
    // COM1 is mapped anew after the form was built, so the form still offers the port and the
    // failure shows up only when the send tries to open it.
    win::MapComPort(1, "/dev/serilink-no-such-device");
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Could not open COM port !");
    form->SendButtClick(form->SendButt);
    EXPECT_FALSE(form->PortOpen());
}

TEST_F(Serilink, SendWithoutAnEditorAsksForAFile) {
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Please open a file to send !");
    form->SendButtClick(form->SendButt);
}

// ---- Receiving ------------------------------------------------------------------------------------------

TEST_F(Serilink, ReceivesLinesIntoANewReceiveWindow) {
    form->ReceiveButtClick();
    TInputWin* r = form->ReceiveWindow();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Caption(), "RS232 Receive");
    // The length 13 counts both NULs; a string made from the literal alone would end at the first
    // one.
    peer.SendRaw(std::string("A\r\nB\r\0N1\0 G0\r", 13));
    ASSERT_TRUE(PumpUntil([&] { return r->Editor()->LineCount() >= 3; }));
    EXPECT_EQ(r->Editor()->Lines(), (std::vector<std::string>{"A", "B", "N1 G0"}));
    // 1 + 1 + 5 characters of the lines as shown; the CRs, the line feed and the NULs are not
    // counted.
    EXPECT_EQ(form->ReceivedCount->text(), "7");
    // Purple marks the editor that is being received into; stopping gives it the plain window
    // colour again.
    EXPECT_EQ(r->Editor()->Color(), static_cast<int32_t>(vclui::clPurple));
    Shot("serilink_receive");
    form->StopButtClick();
    EXPECT_EQ(r->Editor()->Color(), static_cast<int32_t>(vclui::clWindow));
}

TEST_F(Serilink, ChunksASecondApartStayOneLineAndSilenceFlushes) {
    // 3000 ms of silence take 600 real ms: the pieces 200 real ms apart are a second apart on the
    // program clock, with two seconds to spare before the flush on a busy test machine.
    vcl::SetWaitScale(0.2);
    // At this scale 200 real ms count as 200 / 0.2 = 1000 ms for the program.
    form->ReceiveButtClick();
    TInputWin* r = form->ReceiveWindow();
    for (const char* piece : {"N10 ", "G1 ", "X25"}) {
        peer.SendRaw(piece);
        Pump(200);
        // An unfinished line is held outside the editor, so the flush is pending while the
        // editor's text is still empty.
        EXPECT_TRUE(r->FlushPending());
        EXPECT_EQ(r->Editor()->TextLength(), 0);
    }
    // The 2000 ms are real time, well above the 600 ms after which the flush is due.
    ASSERT_TRUE(PumpUntil([&] { return !r->FlushPending(); }, 2000));
    EXPECT_EQ(r->Editor()->Lines(), std::vector<std::string>{"N10 G1 X25"});
    // The scale is shared by the whole program, so it is set back for the tests that follow.
    vcl::SetWaitScale(1.0);
}

TEST_F(Serilink, ReceiveIntoTheActiveEditorOrANewWindow) {
    TInputWin* w = Editor("OLD");
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Receive data into active editor ?", vcl::mrYes);
        form->ReceiveButtClick();
    }
    EXPECT_EQ(form->ReceiveWindow(), w);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Receive data into active editor ?", vcl::mrCancel);
        form->ReceiveButtClick();
    }
    // Cancel changes nothing: the target is still the window chosen with Yes.
    EXPECT_EQ(form->ReceiveWindow(), w);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Receive data into active editor ?", vcl::mrNo);
        form->ReceiveButtClick();
    }
    // No leaves the active editor alone and receives into a window of its own.
    ASSERT_NE(form->ReceiveWindow(), w);
    EXPECT_EQ(form->ReceiveWindow()->Caption(), "RS232 Receive");
}

TEST_F(Serilink, ClosingTheReceiveWindowMidReceiveOpensANewOne) {
    form->ReceiveButtClick();
    TInputWin* first = form->ReceiveWindow();
    // The number is copied now because the pointer must not be used once the window is gone.
    // Comparing addresses later would prove nothing either, as a new window may get the old one's
    // memory.
    const int32_t firstId = first->WinId();
    peer.SendRaw("N1\r");
    ASSERT_TRUE(PumpUntil([&] { return first->Editor()->TextLength() > 0; }));
    vclui::FrameOf(first)->close();
    // The close is completed through the event loop, so the test waits until the form no longer
    // reports the window.
    ASSERT_TRUE(PumpUntil([&] { return form->ReceiveWindow() == nullptr; }));
    peer.SendRaw("N2\r");
    // Receiving goes on without a window; the next data makes a new one.
    ASSERT_TRUE(PumpUntil([&] { return form->ReceiveWindow() != nullptr; }));
    EXPECT_NE(form->ReceiveWindow()->WinId(), firstId);
    EXPECT_EQ(form->ReceiveWindow()->Caption(), "RS232 Receive");
    // The window can exist before its first line is in it, so the text is waited for separately.
    ASSERT_TRUE(PumpUntil([&] { return form->ReceiveWindow()->Editor()->TextLength() > 0; }));
    EXPECT_EQ(form->ReceiveWindow()->Editor()->Lines(), std::vector<std::string>{"N2"});
}

// ---- Editor windows, files and settings -------------------------------------------------------------------

TEST_F(Serilink, SampleSentLineByLineReceivedAndSaved) {
    const std::string sample = std::string(CV_SOURCE_TREE) + "/data/samples/BRACKET.FNC";
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.OpenFile(sample);
        form->FileOpen();
    }
    TInputWin* w = form->ActiveEditor();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), sample);
    vcl::TStringList lines;
    ASSERT_TRUE(lines.LoadFromFile(sample));
    // Built from the lines rather than the file's bytes, so the line ends in the sample do not
    // matter; CR LF is what AppendLF gives each sent line.
    std::string expected;
    for (int32_t i = 0; i < lines.Count(); ++i)
        expected += lines[i] + "\r\n";
    form->AppendLF->setChecked(true);
    form->SendButtClick(form->SendButt);
    EXPECT_EQ(Got(expected.size()), expected);
    Shot("serilink_sent");

    // The control punches it back in small chunks with NULs between the lines.
    std::vector<std::string> program;
    for (int32_t i = 0; i < lines.Count(); ++i)
        program.push_back(lines[i]);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Receive data into active editor ?", vcl::mrNo);
        form->ReceiveButtClick();
    }
    TInputWin* r = form->ReceiveWindow();
    peer.Punch(program, {"\r\n", 17, 2, 3});
    // Both conditions are needed: when the peer has finished, the last bytes may still be on their
    // way to the editor.
    ASSERT_TRUE(PumpUntil([&] { return !peer.Busy() && r->Editor()->LineCount() >= lines.Count(); }, 10000));
    EXPECT_EQ(r->Editor()->Lines(), program);
    const std::string saved = (Root() / "RECEIVED.FNC").string();
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.SaveFile(saved);
        // The receive window is the active one here, so it is saved and takes the new name, while
        // the sample's window keeps its own.
        form->FileSaveAs();
    }
    EXPECT_EQ(r->Caption(), saved);
    vcl::TStringList back;
    ASSERT_TRUE(back.LoadFromFile(saved));
    EXPECT_EQ(back.Text(), lines.Text());
    // Opening and saving under a name both add to the list, oldest first.
    EXPECT_EQ(form->History().Files(), (std::vector<std::string>{sample, saved}));
}

TEST_F(Serilink, AFileOpenedSavedAndOpenedAgainShowsTheSameLines) {
    // UTF-16 (big- and little-endian) and UTF-8 files, with the byte-order mark once or more than once,
    // and a Unicode line separator: the lines shown are the lines sent, saved and read back.
    auto utf16 = [](const std::string& ascii, bool bigEndian) {
        // Widens plain ASCII only: "G" becomes the bytes 00 47 in big-endian order and 47 00 in
        // little-endian order.
        std::string out;
        for (char c : ascii)
            out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    // The last three are the byte-order marks of the two UTF-16 orders and of UTF-8. However often
    // a mark is repeated, no character of it may appear in the lines.
    const std::string text = "G0 X10\r\nM30\r\n", be = "\xFE\xFF", le = "\xFF\xFE", u8 = "\xEF\xBB\xBF";
    // In the last case the bytes 28 20 are U+2028 in little-endian order; the separator stands
    // where the others have CR LF, so the same two lines must come out.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"BE.FNC", be + utf16(text, true)},
        {"BE3.FNC", be + be + be + utf16(text, true)},
        {"LE3.FNC", le + le + le + utf16(text, false)},
        {"U8.FNC", u8 + u8 + text},
        {"LS.FNC", le + utf16("G0 X10", false) + "\x28\x20" + utf16("M30\r\n", false)}, // U+2028
    };
    const std::vector<std::string> shown = {"G0 X10", "M30"};
    for (const auto& c : cases) {
        const std::string file = WriteFile(c.name, c.bytes);
        {
            cvtest::ScriptedDialogs dialogs;
            dialogs.OpenFile(file);
            form->FileOpen();
        }
        TInputWin* w = form->ActiveEditor();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Editor()->Lines(), shown) << c.name;
        std::vector<std::string> sent;
        // The line is stored before the flag ends the loop, since the last line comes together
        // with false.
        for (bool more = true; more;) {
            std::string line;
            more = w->GetNextSendLine(line);
            sent.push_back(line);
        }
        EXPECT_EQ(sent, shown) << c.name;
        form->FileSave(); // named after the file: written without asking
        // Six plain bytes at the very start show that the file is saved with one byte per
        // character here and without a byte-order mark.
        EXPECT_EQ(ReadAll(file).substr(0, 6), "G0 X10") << c.name;
        {
            cvtest::ScriptedDialogs dialogs;
            dialogs.OpenFile(file);
            form->FileOpen();
        }
        TInputWin* again = form->ActiveEditor();
        // Opening a file that is already shown gives a second window, so the two can be compared
        // side by side.
        ASSERT_NE(again, w);
        EXPECT_EQ(again->Editor()->Lines(), w->Editor()->Lines()) << c.name;
    }
    Shot("serilink_reopened");
}

TEST_F(Serilink, UnknownWindowsAlwaysAskNamedOnesDoNot) {
    form->FileNew();
    TInputWin* w = form->ActiveEditor();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), "UNKNOWN1");
    w->Editor()->SetText("G0 X0\rM30");
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.SaveFile(std::nullopt); // cancelled: nothing written
        form->FileSave();
    }
    EXPECT_EQ(w->Caption(), "UNKNOWN1");
    const std::string named = (Root() / "P1.FNC").string();
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.SaveFile(named);
        form->FileSave();
    }
    EXPECT_EQ(w->Caption(), named);
    w->Editor()->SetText("G0 X1");
    // The window has a file name by now and no dialog is scripted, so the save has to go through
    // without asking.
    form->FileSave(); // no dialog
    EXPECT_EQ(ReadAll(named).substr(0, 5), "G0 X1");
    // A file that cannot be written, and one that cannot be read.
    const std::string bad = (Root() / "no-such-folder" / "P2.FNC").string();
    {
        cvtest::ScriptedDialogs dialogs;
        // Two dialogs in order: the file name is accepted, then the write fails because the folder
        // does not exist.
        dialogs.SaveFile(bad).Message("Cannot save file: " + bad);
        form->FileSaveAs();
    }
    const fs::path unreadable = Root() / "LOCKED.FNC";
    std::ofstream(unreadable) << "G0";
    fs::permissions(unreadable, fs::perms::none);
    if (std::ifstream(unreadable).good()) return; // a user that reads every file cannot see the error
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("File open error !");
    EXPECT_FALSE(w->LoadEditorFile(unreadable.string()));
}

TEST_F(Serilink, StatusLineCtrlEnterAndPopup) {
    TInputWin* w = Editor("N1\rN2 G0\rN3");
    // Offset 3 is the start of the second line, so offset 6, the "G", is its fourth column when
    // counted from 1.
    w->Editor()->SetSelStart(6);
    EXPECT_EQ(w->findChild<QLabel*>("StatusBar")->text(), "Line: 2 / 3, Column: 4");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(w->Editor(), &press);
    // Ctrl+Enter sends the whole text and not only the line with the caret: 3 + 6 + 3 bytes with
    // the CRs.
    EXPECT_EQ(Got(12), "N1\rN2 G0\rN3\r");
    EXPECT_EQ(w->Editor()->Text(), "N1\rN2 G0\rN3"); // the key was consumed
    QStringList items;
    for (QAction* a : w->PopupMenu()->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"&Open...", "&Save", "Clear editor", "&Copy", "&Paste",
                                  "&Send ---> RS232  ", "&Receive <--- RS232"}));
}

TEST_F(Serilink, OptionsPortAndRecentFilesAreThereAtTheNextStart) {
    std::vector<std::string> files;
    for (const char* name : {"A.FNC", "B.FNC", "C.FNC", "D.FNC"})
        files.push_back(WriteFile(name, "G0\r\n"));
    // This changes only the INI in memory. It has to be written to disk while the old form is torn
    // down in Restart, or the new settings object would not see it.
    settings->Ini().WriteInteger("DEFAULT", "HISTORY SIZE", 3);
    Restart();
    for (const std::string& f : files) {
        cvtest::ScriptedDialogs dialogs;
        dialogs.OpenFile(f);
        form->FileOpen();
    }
    form->IgnoreString->setText("REM");
    form->LowerOnly->setChecked(true);
    // The argument is the menu item's tag and not the size itself: tag 3 gives the size 12 that is
    // checked after the restart.
    form->FontSize1Click(3);
    form->BaudRate->setCurrentIndex(12);
    form->CommsSetup->show();
    form->Button1Click(); // closing the set-up saves the port settings
    // Read from disk while the form is still running, so closing the set-up must write the file at
    // once and not wait for the program's end.
    EXPECT_NE(ReadAll(settings->SettingsFile()).find("BAUDRATE=12"), std::string::npos);
    Restart();
    EXPECT_EQ(form->Options().Comment1, "REM");
    EXPECT_TRUE(form->Options().LowerCase);
    EXPECT_EQ(form->FontSize(), 12);
    EXPECT_EQ(form->BaudRate->currentIndex(), 12);
    QStringList recent;
    for (QAction* a : form->ReopenMenu()->actions())
        if (!a->isSeparator() && a->text() != "&Open...") recent << a->text();
    // With room for three, A has dropped out and D, C and B are shown, newest first.
    EXPECT_EQ(recent, (QStringList{QString::fromStdString(files[3]), QString::fromStdString(files[2]),
                                   QString::fromStdString(files[1])}));
    // A recent file opens in a new window.
    form->ReopenMenu()->actions().back()->trigger();
    // The menu's last entry is the oldest file kept, B.
    ASSERT_NE(form->ActiveEditor(), nullptr);
    EXPECT_EQ(form->ActiveEditor()->Caption(), files[1]);
    form->FileNew();
    // The reopened file's window counts too, so the first unnamed window of this run is number 2.
    EXPECT_EQ(form->ActiveEditor()->Caption(), "UNKNOWN2");
    Shot("serilink_main");
    form->CloseAll1Click();
    ASSERT_TRUE(PumpUntil([&] { return form->Editors().empty(); }));
}

TEST_F(Serilink, ReopenLoadsIntoTheActiveWindowOrANewOne) {
    const std::string a = WriteFile("A.FNC", "N1\r\n"), b = WriteFile("B.FNC", "N2\r\n");
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.OpenFile(a);
        form->Reopen1Click(); // no window: a new one
    }
    ASSERT_EQ(form->Editors().size(), 1u);
    EXPECT_EQ(form->ActiveEditor()->Caption(), a);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.OpenFile(b);
        form->Reopen1Click();
    }
    // Still one window: Reopen1Click loads into the active editor, where FileOpen would add a
    // window.
    ASSERT_EQ(form->Editors().size(), 1u);
    EXPECT_EQ(form->ActiveEditor()->Editor()->Lines(), std::vector<std::string>{"N2"});
    EXPECT_EQ(form->History().Files(), (std::vector<std::string>{a, b}));
}

TEST_F(Serilink, PrintCarriesTheCaptionAsTitle) {
    const fs::path pdf = Root() / "print.pdf";
    // Set before ResetPrinter, so the printer is set up anew with the PDF file as its target. Both
    // steps are undone at the end for the tests that follow.
    setenv(vclui::PdfPrinterVariable, pdf.c_str(), 1);
    vclui::ResetPrinter();
    const std::string file = WriteFile("PRINTME.FNC", "G0 X0\r\nM30\r\n");
    form->CreateMDIChild(file);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Print("");
    form->FilePrint();
    const std::string bytes = ReadAll(pdf);
    ASSERT_FALSE(bytes.empty());
    // The PDF's title is the caption, written as UTF-16 text.
    std::string utf16;
    // A NUL in front of each byte gives big-endian UTF-16, which holds as long as the path is
    // plain ASCII.
    for (const char c : file) {
        utf16 += '\0';
        utf16 += c;
    }
    EXPECT_NE(bytes.find("/Title"), std::string::npos);
    // Searches only the last 11 characters, 22 bytes in UTF-16, so the folder part of the caption
    // is not compared.
    EXPECT_NE(bytes.find(utf16.substr(utf16.size() - 2 * 11)), std::string::npos); // "PRINTME.FNC"
    unsetenv(vclui::PdfPrinterVariable);
    vclui::ResetPrinter();
}

TEST_F(Serilink, HelpPagesOpenWithTheViewerOrSaySoAndAbout) {
    // Records each request to open a page and lets the test decide whether it succeeds.
    win::TRecordingLauncher launcher;
    // The desktop's browser, as on a desktop that has one.
    vcl::SetHelpViewer(vcl::THelpViewer::Desktop);
    form->HelpContents();
    form->HelpSearch();
    form->HelpHowToUse();
    ASSERT_EQ(launcher.Opens.size(), 3u);
    EXPECT_EQ(fs::path(launcher.Opens[0].File).filename(), "contents.html");
    EXPECT_EQ(fs::path(launcher.Opens[1].File).filename(), "search.html");
    EXPECT_EQ(fs::path(launcher.Opens[2].File).filename(), "howtouse.html");
    EXPECT_TRUE(fs::is_regular_file(launcher.Opens[0].File));
    launcher.OpenSucceeds = false; // no viewer installed
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("could not be opened");
        form->HelpContents();
    }
    QString caption, version;
    // Takes the user's place: it gets the modal dialog, notes its title and returns a result, so
    // HelpAbout comes back instead of waiting for input.
    vclui::SetModalHook([&](QDialog& d) {
        caption = d.windowTitle();
        cvtest::SaveScreenshot(d, "serilink_about");
        return static_cast<int>(QDialog::Accepted);
    });
    form->HelpAbout();
    // The hook refers to local variables, so it must be removed before they go out of scope.
    vclui::SetModalHook(nullptr);
    EXPECT_EQ(caption, "About Serilink");
}

TEST_F(Serilink, ToolWindowsAndTheirCaptions) {
    EXPECT_EQ(form->windowTitle(), "Morvane RS232 communicator");
    // 13 is the CR character, the value offered before anything is entered.
    EXPECT_EQ(form->AsciiValue->value(), 13);
    form->ConfigureButtClick();
    form->Options1Click();
    form->SendCharButtClick();
    form->RobotComms1Click();
    vcl::ProcessMessages();
    // All four are visible at once, so opening one neither blocks the form nor closes another.
    for (QDialog* d : {form->CommsSetup, form->OptionsWin, form->SendCharWin, form->RobotWin}) {
        EXPECT_TRUE(d->isVisible());
        cvtest::SaveScreenshot(*d, "serilink_" + d->objectName().toStdString());
    }
    EXPECT_EQ(form->CommsSetup->windowTitle(), "Comms Setup");
    EXPECT_EQ(form->SendCharWin->windowTitle(), "Send Char (Special Char)");
    // The trailing space is part of the list text and must match.
    EXPECT_EQ(form->HwFlow->itemText(2), "RTS<>CTS ");
    // These four calls close the four windows opened above; Button1Click is the one for the
    // set-up.
    form->Button1Click();
    form->Button2Click();
    form->SendCharWinButtClick();
    form->Button3Click();
    for (QDialog* d : {form->CommsSetup, form->OptionsWin, form->SendCharWin, form->RobotWin})
        EXPECT_FALSE(d->isVisible());
}

// The sweep: every control driven with the pointer, the buttons, the wheel, drags and keys, every
// menu command clicked, each dialog swept and closed by Escape; then the window closes as the user
// closes it.
TEST_F(Serilink, SweptEveryControlAndCommandItStillCloses) {
    Editor("G0 X1\nG1 Y2 F100\nM30\n");
    cvtest::GuiSweep sweep;
    EXPECT_TRUE(sweep.SweepProgramWindow(*form, "serilink")) << sweep.Summary();
    // Guards against a sweep that passes only because it found nothing to drive.
    EXPECT_GT(sweep.ControlsDriven(), 0);
}

} // namespace
