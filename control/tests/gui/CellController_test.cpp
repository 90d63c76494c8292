// The cell-controller links and the tutor keypad on the main window over the shipped sample machine:
// the serial line's framing and answers, a job run by the cell controller on a pty, the port
// set-up menus, the DDE commands through a DDE client, and the keypad on a pty.
#include "control/DummyLinkMill.h"
#include "control/TutorDriver.h"
#include "control/base.h"
#include "control/main_form3_2.h"
#include "control/simple_server_one.h"
#include "control/tests/support/MainWindowTesting.h"
#include "core/BasicInput.h"
#include "core/BasicMachine.h"
#include "core/KeyInput.h"
#include "core/MachineCmdTypes.h"
#include "core/Read_Machinedata_file.h"
#include "peers/cellcontroller/CellController.h"
#include "platform/app/Timer.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/win/CommPortDriver.h"
#include "platform/win/Dde.h"
#include "platform/win/PseudoTerminal.h"
#include "platform/win/SerialPort.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using cvtest::WaitFor;

namespace {

void Pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class CellController : public cvtest::MainWindowTest {
protected:
    void TearDown() override {
        cvtest::MainWindowTest::TearDown();
        FreeDDEServer();
    }
    void SetMachineKey(const char* key, const std::string& value) {
        vcl::TIniFile machine((dataDir / "ConfigM/Wrenbench.ini").string());
        machine.WriteString("Input/Output Devices", key, value);
    }
    // The cell controller's serial line on COM5, the programs' folder the shipped samples.
    void StartWithSerialLink() {
        ASSERT_TRUE(pty.Open());
        ASSERT_TRUE(win::MapComPort(5, pty.SlaveName()));
        SetMachineKey("CIM RS232 Input", "TRUE");
        SetMachineKey("CIM RS232 Com Port", "5");
        Start();
        UseHardwareFreeLink();
        NetUtil->MainIni->WriteString("directories", "FNC Folder", (dataDir / "samples").string() + "/");
        ASSERT_TRUE(form->CIMConnected);
    }
    TCIMRS232Read Feed(const std::string& bytes, std::string& reply) {
        return BaseForm->RS232Input(reinterpret_cast<const uint8_t*>(bytes.data()),
                                    static_cast<uint32_t>(bytes.size()), reply);
    }
    win::TPseudoTerminal pty;
};

} // namespace

TEST_F(CellController, SerialLinesAreFramedAndAnswered) {
    Start();
    UseHardwareFreeLink();
    NetUtil->MainIni->WriteString("directories", "FNC Folder", "/nc/");
    struct Case {
        std::vector<std::string> Buffers; // one receive event each
        TCIMRS232Read Result;             // of the last buffer
        std::string Reply;
    };
    // The link without hardware stands in auto mode: m is 1.
    const Case cases[] = {
        {{"$STATUS\r"}, crStatus, "R0D00M1"},
        {{"$$STATUS\n"}, crStatus, "R0D00M1"},
        {{"$status\r"}, crStatus, "R0D00M1"},
        {{"$$MACHINE FROM PART $STATUS\r"}, crFile, "/nc/PART $STATUS"},
        {{"$STATUS\r$$BLOCK\r"}, crStatus, "R0D00M1"}, // the second is dropped
        {{"$STA", "TUS\r"}, crStatus, "R0D00M1"},      // finished by the next receive
        {{"$STATUS\r", "\n"}, crNone, "R0D00M1"},      // the LF of a split CR LF is no line
        {{"\n"}, crNone, "ILLEGAL"},                   // an empty line
        {{"HELLO\r\n"}, crNone, "ILLEGAL"},
        {{"$$block\r"}, crBlock, "0"},
        {{"  $$MACHINE FROM  BRACKET \r"}, crFile, "/nc/BRACKET"},          // blanks round the name dropped
        {{"id 7 $$MACHINE FROM C:\\NC\\A.FNC\r"}, crFile, "C:\\NC\\A.FNC"}, // after the word, folder kept
        {{"$$MACHINE FROM sub/B.FNC\r"}, crFile, "sub/B.FNC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Buffers.front());
        std::string reply = "unset";
        TCIMRS232Read result = crNone;
        for (size_t i = 0; i + 1 < c.Buffers.size(); ++i) {
            result = Feed(c.Buffers[i], reply);
            if (c.Buffers[i].find('\r') == std::string::npos) {
                EXPECT_EQ(result, crNone);
                EXPECT_EQ(reply, "unset"); // no line ended: the reply is left alone
            }
        }
        result = Feed(c.Buffers.back(), reply);
        EXPECT_EQ(result, c.Result);
        EXPECT_EQ(reply, c.Reply);
    }
    // "$$BLOCK" without a program source: an empty line.
    TBasicInput* source = BaseForm->theInput;
    BaseForm->theInput = nullptr;
    std::string reply = "unset";
    EXPECT_EQ(Feed("$$BLOCK\r", reply), crBlock);
    EXPECT_EQ(reply, "");
    BaseForm->theInput = source;
}

TEST_F(CellController, ACellControllerOnThePtyLoadsStartsAndFollowsTheSampleProgram) {
    cvtest::ScriptedDialogs dialogs;
    StartWithSerialLink();
    peers::TCellControllerLine cell(pty, Pump);

    // Unknown files are refused and reported; the name form gains ".FNC" and the programs' folder.
    dialogs.Message("RS232 cim file not found.");
    EXPECT_EQ(cell.Load("NOSUCH"), std::optional<std::string>("ERROR"));
    EXPECT_EQ(dialogs.Pending(), 0u);
    EXPECT_TRUE(dialogs.WasShown((dataDir / "samples/NOSUCH.FNC").string()));
    EXPECT_EQ(cell.Ask("WHAT"), std::optional<std::string>("ILLEGAL"));

    bool finished = false;
    BaseForm->OnFinish() = [&](void* Sender) {
        finished = true;
        form->InputFinished(Sender);
    };
    const auto job = cell.RunJob("BRACKET", 20, 120000);
    EXPECT_EQ(job.LoadReply, "EXEC");
    EXPECT_EQ(BaseForm->MainCNCFileName(), (dataDir / "samples/BRACKET.FNC").string());
    ASSERT_TRUE(job.Finished);
    ASSERT_GE(job.Statuses.size(), 2u);
    EXPECT_EQ(job.Statuses.front(), "R1D00M1");
    EXPECT_EQ(job.Statuses.back(), "R0D00M1");
    // The line being run climbs while the cycle runs. The status and the line are two questions: the
    // cycle can end between the last running status and its line, which then reads 0.
    int last = -1, climbs = 0;
    for (size_t i = 0; i + 1 < job.Blocks.size(); ++i) {
        const int line = std::stoi(job.Blocks[i]);
        if (line == 0 && last > 0 && i + 2 == job.Blocks.size()) break;
        EXPECT_GE(line, last) << i;
        climbs += line > last && last >= 0;
        last = line;
    }
    EXPECT_GE(climbs, 1) << [&] {
        std::string all;
        for (size_t i = 0; i < job.Blocks.size(); ++i)
            all += job.Statuses[i] + ":" + job.Blocks[i] + " ";
        return all;
    }();
    EXPECT_TRUE(finished);
}

TEST_F(CellController, ALoadWhileRunningIsRefusedWithoutTouchingTheProgram) {
    cvtest::ScriptedDialogs dialogs;
    StartWithSerialLink();
    peers::TCellControllerLine cell(pty, Pump);
    ASSERT_EQ(cell.Load("BRACKET"), std::optional<std::string>("EXEC"));
    ASSERT_EQ(BaseForm->FCycleState, csRunning);
    EXPECT_EQ(cell.Load("POCKET.SIM"), std::optional<std::string>("ERROR"));
    EXPECT_EQ(BaseForm->MainCNCFileName(), (dataDir / "samples/BRACKET.FNC").string());
    EXPECT_EQ(cell.Status(), std::optional<std::string>("R1D00M1"));
    ASSERT_TRUE(Click("stopbutton"));
    EXPECT_EQ(cell.Status(), std::optional<std::string>("R0D00M1"));
}

TEST_F(CellController, PortMenusStoreTheChoiceAndAKeypadPortConflictKeepsTheLinkClosed) {
    cvtest::ScriptedDialogs dialogs;
    StartWithSerialLink();
    QAction* speedMenu = Cmd("MenuCIMBaud");
    QAction* portMenu = Cmd("MenuCIMPort");
    ASSERT_TRUE(speedMenu && portMenu);
    EXPECT_TRUE(speedMenu->isVisible());
    EXPECT_TRUE(Cmd("CIMPort5")->isChecked());
    EXPECT_TRUE(Cmd("CIM9600")->isChecked());

    ASSERT_TRUE(Click("CIM2400"));
    EXPECT_TRUE(form->CIMConnected);
    EXPECT_EQ(form->CIMComms->BaudRate, 2400u);
    EXPECT_TRUE(Cmd("CIM2400")->isChecked());
    EXPECT_FALSE(Cmd("CIM9600")->isChecked());
    win::TSerialLine line;
    ASSERT_TRUE(form->CIMComms->Device().ReadLine(line));
    EXPECT_TRUE(line.XonXoff);

    // The keypad on COM3: choosing port 3 warns, stores the choice, stays closed and marks "3".
    BaseForm->MachData->InputDevices.Com_Port = 3;
    dialogs.Message("already in use by the tutor key pad");
    ASSERT_TRUE(Click("CIMPort3"));
    EXPECT_EQ(dialogs.Pending(), 0u);
    EXPECT_TRUE(dialogs.WasShown("Com Port Configuration Error"));
    EXPECT_FALSE(form->CIMConnected);
    EXPECT_FALSE(form->CIMComms->Connected());
    EXPECT_TRUE(Cmd("CIMPort3")->isChecked());
    EXPECT_FALSE(Cmd("CIMPort5")->isChecked());
    EXPECT_EQ(BaseForm->MachData->InputDevices.CIMComPort, 3);
    vcl::TIniFile machine((dataDir / "ConfigM/Wrenbench.ini").string());
    EXPECT_EQ(machine.ReadString("Input/Output Devices", "CIM RS232 Com Port", ""), "3");
    EXPECT_EQ(machine.ReadString("Input/Output Devices", "CIM Baud Rate", ""), "5");

    // The machine link's port wins when both clash; a port that will not open says so.
    BaseForm->MachData->InputDevices.Com_Port = 0;
    dialogs.Message("already in use by the milling machine");
    ASSERT_TRUE(Click("CIMPort1"));
    dialogs.Message("Could not open CIM COM port- COM8:");
    ASSERT_TRUE(Click("CIMPort8"));
    EXPECT_EQ(dialogs.Pending(), 0u);
    EXPECT_FALSE(form->CIMConnected);
    cvtest::SaveScreenshot(*form, "CellController_PortMenus");
}

// ---- DDE ---------------------------------------------------------------------------------------------

namespace {

class CellDde : public CellController {
protected:
    // Advise loops read the status as a request does, so a repeated poke is acted on again.
    void StartWithDde(bool Advise = true) {
        SetMachineKey("CIM DDE Input", "TRUE");
        Start();
        UseHardwareFreeLink();
        NetUtil->MainIni->WriteString("directories", "FNC Folder", (dataDir / "samples").string() + "/");
        ASSERT_NE(DDEServer, nullptr);
        ASSERT_TRUE(DDEServer->Connected);
        ASSERT_TRUE(cell.Connect());
        if (Advise) ASSERT_TRUE(cell.Advise());
    }
    std::string Status() { return cell.Status().value_or("<none>"); }
    win::TDdeClient client;
    peers::TCellControllerDde cell{client};
};

} // namespace

TEST_F(CellDde, CommandsActOnceAndReportTheirStatus) {
    cvtest::ScriptedDialogs dialogs;
    StartWithDde();
    EXPECT_TRUE(Cmd("MenuDDE")->isVisible());
    EXPECT_EQ(Status(), "IDLE ");

    // Command 5 loads the file; without an argument it loads the last one named again.
    ASSERT_TRUE(cell.DoCommand(5, "BRACKET.FNC"));
    EXPECT_EQ(Status(), "IDLE 5 BRACKET.FNC");
    EXPECT_EQ(BaseForm->MainCNCFileName(), (dataDir / "samples/BRACKET.FNC").string());
    ASSERT_TRUE(cell.DoCommand(5));
    EXPECT_EQ(Status(), "IDLE 5");
    EXPECT_EQ(BaseForm->d_t.file_name, (dataDir / "samples/BRACKET.FNC").string());

    // A text without "DoCommand" is answered idle and repeats nothing.
    ASSERT_TRUE(cell.Poke("hello"));
    EXPECT_EQ(Status(), "IDLE ");
    EXPECT_EQ(BaseForm->FCycleState, csStopped);

    // Command 3 starts the cycle once per new argument; busy over the advise loop until the cycle's
    // end reports idle. (A paused cycle would hold this thread in the core's pause wait.)
    cell.Advised.clear();
    ASSERT_TRUE(cell.DoCommand(3, "BRACKET.FNC"));
    EXPECT_EQ(BaseForm->FCycleState, csRunning);
    EXPECT_EQ(Status(), "BUSY 3 BRACKET.FNC");
    ASSERT_TRUE(cell.DoCommand(3, "BRACKET.FNC")); // the same argument again: nothing
    EXPECT_EQ(Status(), "BUSY 3 BRACKET.FNC");

    // Command 5 while the cycle runs cannot open: an error with number and argument.
    ASSERT_TRUE(cell.DoCommand(5, "POCKET.SIM"));
    EXPECT_EQ(Status(), "ERROR 5 POCKET.SIM");
    EXPECT_EQ(BaseForm->d_t.status, Error);
    EXPECT_EQ(BaseForm->FCycleState, csRunning);
    ASSERT_TRUE(Click("stopbutton"));
    client.ProcessFor(50);
    ASSERT_FALSE(cell.Advised.empty());
    EXPECT_EQ(cell.Advised.front(), "BUSY 3 BRACKET.FNC");
    EXPECT_EQ(cell.Advised.back(), "IDLE 5 POCKET.SIM");

    // Unknown and broken numbers; a missing file.
    ASSERT_TRUE(cell.DoCommand(9));
    EXPECT_EQ(Status(), "ERROR ");
    ASSERT_TRUE(cell.Poke("DoCommand 1x"));
    EXPECT_EQ(Status(), "ERROR ");
    dialogs.Message("Unable to find file, NOSUCH.FNC");
    ASSERT_TRUE(cell.DoCommand(5, "NOSUCH.FNC"));
    EXPECT_EQ(Status(), "ERROR 5 NOSUCH.FNC");
    EXPECT_TRUE(dialogs.WasShown("DDE File Download Error"));

    // A cell controller's file is opened only as a program: a drawing reaches neither the drawing
    // wizard nor another program.
    std::vector<std::string> handedOn;
    form->OnDrawingWizard = [&](const std::string& f) { handedOn.push_back("wizard " + f); };
    form->OnOpenApp = [&](const std::string& f) { handedOn.push_back("app " + f); };
    ASSERT_TRUE(cell.DoCommand(5, "BRACKET.DXF"));
    EXPECT_EQ(Status(), "IDLE 5 BRACKET.DXF");
    EXPECT_TRUE(handedOn.empty());

    // Blanks round an argument go; those inside name the file as it stands.
    dialogs.Message("Unable to find file, MY PART.FNC").Message("Unable to find file, MY PART.FNC");
    ASSERT_TRUE(cell.Poke("DoCommand 5   MY PART.FNC  "));
    ASSERT_TRUE(cell.DoCommand(5, "MY PART.FNC"));
    EXPECT_EQ(dialogs.Pending(), 0u);
}

TEST_F(CellDde, MCodesRunOnTheLinkAndWithoutOneCommandFourStillRewinds) {
    cvtest::ScriptedDialogs dialogs;
    StartWithDde(false);
    ASSERT_TRUE(cell.DoCommand(1));
    EXPECT_EQ(Status(), "IDLE 1");
    ASSERT_TRUE(cell.DoCommand(2));
    EXPECT_EQ(Status(), "IDLE 2");

    ASSERT_TRUE(form->OpenCorrectFile((dataDir / "samples/BRACKET.FNC").string()));
    ASSERT_TRUE(Click("startbutton"));
    ASSERT_TRUE(Click("stopbutton"));
    ASSERT_TRUE(Cmd("rewindbutton")->isEnabled());
    BaseForm->StopDummyMachine();
    ASSERT_EQ(BaseForm->TheMachine, nullptr);
    dialogs.Message("unable to carry out the required M Code (M38).");
    ASSERT_TRUE(cell.DoCommand(4));
    EXPECT_EQ(dialogs.Pending(), 0u);
    EXPECT_FALSE(Cmd("rewindbutton")->isEnabled()); // Rewind was pressed
    EXPECT_EQ(Status(), "ERROR ");
    EXPECT_EQ(BaseForm->d_t.status, Error);

    // The same poke twice without a read of the status in between is carried out once.
    dialogs.Message("(M10).");
    ASSERT_TRUE(cell.DoCommand(1));
    ASSERT_TRUE(cell.DoCommand(1));
    EXPECT_EQ(dialogs.Pending(), 0u);
    EXPECT_EQ(Status(), "ERROR ");
}

TEST_F(CellDde, TopicsWindowAndShutdown) {
    cvtest::ScriptedDialogs dialogs;
    StartWithDde();
    // Any topic connects; requests and advise loops need "data" and "status".
    win::TDdeClient other;
    ASSERT_TRUE(other.Connect("miller", "anything"));
    EXPECT_EQ(other.Request("status"), std::nullopt);
    EXPECT_FALSE(other.StartAdvise("status"));
    EXPECT_TRUE(other.Poke("status", std::string("hello\0", 6))); // pokes need the item only
    EXPECT_FALSE(other.Poke("other", "x"));
    EXPECT_EQ(client.Request("other"), std::nullopt);
    const auto pairs = other.WildConnect("", "data");
    EXPECT_NE(std::find(pairs.begin(), pairs.end(), win::TDdeServiceTopic{"miller", "data"}), pairs.end());
    other.Disconnect();

    // The window: Setup > View > "DDE Connection...".
    ASSERT_TRUE(Click("MenuDDE"));
    ASSERT_TRUE(WaitFor([] { return DDEServer->isVisible(); }));
    EXPECT_EQ(DDEServer->windowTitle(), "CIM DDE Server");
    EXPECT_TRUE(DDEServer->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(DDEServer->Con_Discon->text(), "Disconnect");
    EXPECT_EQ(DDEServer->DDE_Input->text(), "hello");
    EXPECT_EQ(DDEServer->DDE_output->text(), "IDLE ");
    cvtest::SaveScreenshot(*DDEServer, "CellController_DDEServer");
    DDEServer->Con_Discon->click();
    EXPECT_EQ(DDEServer->Con_Discon->text(), "Connect");
    EXPECT_FALSE(DDEServer->Connected);
    win::TDdeClient late;
    late.TimeoutMs = 500;
    EXPECT_FALSE(late.Connect("miller", "data"));
    DDEServer->Con_Discon->click();
    EXPECT_TRUE(late.Connect("miller", "data"));
    EXPECT_EQ(late.Request("status"), std::optional<std::string>(std::string("IDLE \0", 6)));
    DDEServer->OKButton->click();
    EXPECT_FALSE(DDEServer->isVisible());

    // Registering again released the old instance and its conversations: the cell controller
    // connects anew, and when the program ends it hears "NOT CONNECTED".
    EXPECT_FALSE(client.Connected());
    ASSERT_TRUE(cell.Connect());
    ASSERT_TRUE(cell.Advise());
    cell.Advised.clear();
    form.reset();
    client.ProcessFor(100);
    ASSERT_FALSE(cell.Advised.empty());
    EXPECT_EQ(cell.Advised.back(), "NOT CONNECTED");
}

TEST_F(CellDde, ASecondRegistrationReleasesTheFirst) {
    cvtest::ScriptedDialogs dialogs;
    StartWithDde();
    // Applying the machine's data again registers again; the name is free for it, no error box.
    BaseForm->setUpgeneral();
    EXPECT_TRUE(DDEServer->Exchange()->Registered());
    win::TDdeClient again;
    ASSERT_TRUE(again.Connect("miller", "data"));
    EXPECT_EQ(again.Request("status"), std::optional<std::string>(std::string("IDLE \0", 6)));
    EXPECT_EQ(DDEServer->RegistrationErrorText(win::DdeDllUsage), "Server, Client mis-action");
    EXPECT_EQ(DDEServer->RegistrationErrorText(win::DdeNotInitialized), "DDEML.dll not Initialised");
    EXPECT_EQ(DDEServer->RegistrationErrorText(win::DdeNoError), "No Error");
    EXPECT_EQ(DDEServer->RegistrationErrorText(1), "");
}

// ---- Tutor keypad --------------------------------------------------------------------------------------

namespace {

struct KeypadRecord {
    std::vector<int32_t> Commands, Stops;
    std::vector<std::pair<uint16_t, vclui::TShiftState>> Typed;
    void Wire(TTutorDriver& t) {
        t.OnOpsCommand = [this](void*, int32_t c) { Commands.push_back(c); };
        t.OnOpsCommandStop = [this](void*, int32_t c) { Stops.push_back(c); };
        t.OnTypeKey = [this](uint16_t k, vclui::TShiftState s) { Typed.emplace_back(k, s); };
    }
    size_t Events() const { return Commands.size() + Stops.size() + Typed.size(); }
};

} // namespace

TEST(TutorDriver, KeyMapPressesReleasesAndTheFirstZero) {
    const fs::path keys = cvtest::MakeTempDir("keys") / "pad.keys";
    cvtest::WriteFile(
        keys, "[TutorKeyCommands]\n0=66\n5=JOGXPLUS\n6=jogmode\n7=65,2\n8=nothing\n9=65,9\n10=65,0\n");
    win::TPseudoTerminal pad;
    ASSERT_TRUE(pad.Open());
    ASSERT_TRUE(win::MapComPort(6, pad.SlaveName()));
    TTutorDriver tutor;
    KeypadRecord got;
    got.Wire(tutor);
    tutor.Load(keys.string());
    EXPECT_EQ(tutor.Buttons[5].KeyCommand, JOGXPLUS);
    EXPECT_EQ(tutor.Buttons[6].KeyCommand, JOGMODE); // names in any case
    EXPECT_EQ(tutor.Buttons[7].KeyCommand, 65);
    EXPECT_EQ(tutor.Buttons[7].Shift, vclui::ssCtrl);
    EXPECT_EQ(tutor.Buttons[8].KeyCommand, 0);
    EXPECT_EQ(tutor.Buttons[9].Shift, 0);
    EXPECT_EQ(tutor.Buttons[10].Shift, vclui::ssShift);
    EXPECT_EQ(tutor.Buttons[127].KeyCommand, 0);

    tutor.SetComPort(0); // no keypad
    EXPECT_EQ(tutor.ComPortDriver(), nullptr);
    tutor.SetComPort(6);
    ASSERT_TRUE(tutor.ComPortDriver() && tutor.ComPortDriver()->Connected());
    EXPECT_TRUE(tutor.PollingTimer()->Enabled());
    peers::TTutorKeypadPeer peer(pad);

    // A zero before any press ends its buffer; afterwards zero is key 0.
    ASSERT_TRUE(peer.SendBytes({0, 5, 133}));
    QTest::qWait(200);
    EXPECT_EQ(got.Events(), 0u);
    ASSERT_TRUE(peer.SendBytes({5, 133}));
    ASSERT_TRUE(WaitFor([&] { return got.Stops.size() == 1; }));
    EXPECT_EQ(got.Commands, std::vector<int32_t>{JOGXPLUS});
    EXPECT_EQ(got.Stops, std::vector<int32_t>{JOGXPLUS});
    // Ctrl+A on press, only the stop on release; an unmapped key types nothing but still stops.
    ASSERT_TRUE(peer.SendBytes({7, 135, 8, 136, 0}));
    ASSERT_TRUE(WaitFor([&] { return got.Typed.size() == 2; }));
    EXPECT_EQ(got.Typed[0], (std::pair<uint16_t, vclui::TShiftState>{65, vclui::ssCtrl}));
    EXPECT_EQ(got.Typed[1], (std::pair<uint16_t, vclui::TShiftState>{66, 0}));
    EXPECT_EQ(got.Stops, (std::vector<int32_t>{JOGXPLUS, 65, 0}));

    // A port that does not open says so once.
    std::vector<std::string> errors;
    tutor.OnPortError = [&](const std::string& text) { errors.push_back(text); };
    tutor.SetComPort(40);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("COM40"), std::string::npos);
}

TEST(TutorDriver, TypedKeysReachOurFocusedWidgetOnly) {
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    ASSERT_TRUE(WaitFor([&] { return edit.hasFocus(); }, 5000));
    EXPECT_TRUE(PostKeyEx32('A', vclui::ssShift, false));
    EXPECT_TRUE(PostKeyEx32('B', 0, false));
    EXPECT_TRUE(PostKeyEx32('1', 0, false));
    EXPECT_EQ(edit.text(), "Ab1");
    EXPECT_TRUE(PostKeyEx32('A', vclui::ssCtrl, false)); // Ctrl+A selects all
    EXPECT_EQ(edit.selectedText(), "Ab1");
    EXPECT_FALSE(PostKeyEx32(0, 0, false)); // no key
    cvtest::SaveScreenshot(edit, "TutorDriver_TypedKeys");
}

TEST_F(CellController, TheKeypadJogsTheMachineAndItsReleaseStopsTheJog) {
    cvtest::ScriptedDialogs dialogs;
    win::TPseudoTerminal pad;
    ASSERT_TRUE(pad.Open());
    ASSERT_TRUE(win::MapComPort(6, pad.SlaveName()));
    SetMachineKey("Tutor File", "CutvaneTutor.keys");
    SetMachineKey("Com Port", "6");
    Start();
    UseHardwareFreeLink();
    ASSERT_TRUE(BaseForm->Tutor->ComPortDriver() && BaseForm->Tutor->ComPortDriver()->Connected());
    auto* link = dynamic_cast<TDummyLinkMill*>(BaseForm->TheMachine.get());
    ASSERT_NE(link, nullptr);
    peers::TTutorKeypadPeer peer(pad);
    ASSERT_TRUE(peer.Press(1)); // JOGMODE
    ASSERT_TRUE(peer.Release(1));
    ASSERT_TRUE(WaitFor([&] { return link->Mode() == modeJog; }));
    ASSERT_TRUE(peer.Press(5)); // JOGXMINUS
    ASSERT_TRUE(WaitFor([&] { return link->CurrentPos.X < 0; }));
    ASSERT_TRUE(peer.Release(5));
    ASSERT_TRUE(WaitFor([&] { return !link->StillJogging; }));
    QTest::qWait(300);
    const double stopped = link->CurrentPos.X;
    QTest::qWait(300);
    EXPECT_EQ(link->CurrentPos.X, stopped);
    EXPECT_LT(stopped, 0);

    // Back in auto mode the keypad starts the loaded program.
    ASSERT_TRUE(form->OpenCorrectFile((dataDir / "samples/BRACKET.FNC").string()));
    ASSERT_TRUE(peer.Press(3)); // AUTOMODE
    ASSERT_TRUE(peer.Release(3));
    ASSERT_TRUE(WaitFor([&] { return link->Mode() == modeAuto; }));
    ASSERT_TRUE(peer.Press(16)); // CYCLSTART
    ASSERT_TRUE(peer.Release(16));
    ASSERT_TRUE(WaitFor([&] { return BaseForm->FCycleState == csRunning; }));
    ASSERT_TRUE(Click("stopbutton"));

    // An unopenable keypad port is one line in the status bar's message field.
    BaseForm->MachData->InputDevices.Com_Port = 41;
    BaseForm->SetUpTutor();
    EXPECT_NE(Field("MessageStat").find("COM41"), std::string::npos);
    cvtest::SaveScreenshot(*form, "CellController_Keypad");
}
