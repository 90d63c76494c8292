// The control core's side of the cell-controller links: the serial line's framing and answers, the
// DDE commands and status reports, and the tutor keypad's set-up.
#include "control/CIMProtocol.h"
#include "control/TutorDriver.h"
#include "control/base.h"
#include "control/simple_server_one.h"
#include "core/BasicInput.h"
#include "core/BasicMachine.h"
#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/Strings.h"
#include "platform/win/WinPaths.h"

// Answers a cell controller over two links that share the cycle state and the folder for program
// names sent without a path. On the serial side, RS232Input turns received bytes into a line,
// classifies it and fills in the reply. On the DDE side, SetupCIMDDE connects Accept_Poke, which
// splits a poked text into d_t, acknowledges it and carries out the numbered command. The status
// in d_t is shared with cycle control, which reads it to decide whether a busy or idle report is
// due.
std::string TBaseForm::FNCFolder() const {
    const std::string app = NetUtil != nullptr ? NetUtil->Get_app_path() : std::string();
    if (NetUtil == nullptr || !NetUtil->MainIni) return app;
    return NetUtil->MainIni->ReadString("directories", "FNC Folder", app);
}

// ---- Serial line ---------------------------------------------------------------------------------

TCIMRS232Read TBaseForm::RS232Input(const uint8_t* Data, uint32_t Count, std::string& ReplyText) {
    std::string line;
    // While no full line has come in, ReplyText is left as the caller passed it. An unrecognised
    // line also returns crNone but sets ILLEGAL, so the result alone does not tell the two apart.
    if (!CIMFramer.Feed(Data, Count, line)) return crNone;
    std::string name;
    switch (ClassifyCIMLine(line, name)) {
    case crFile:
        // The folder and name are joined without adding a separator, so the folder setting has to
        // end in one: "C:/FNC/" and "PART.FNC" give "C:/FNC/PART.FNC".
        ReplyText = CIMNameHasFolder(name) ? name : FNCFolder() + name;
        return crFile;
    case crStatus: {
        // A paused cycle counts as not running, and MDI as not ready. Running in auto gives
        // R1D00M1; paused in auto gives R0D00M1.
        const bool running = FCycleState == csRunning;
        const bool ready =
            TheMachine && (TheMachine->currentMode == modeJog || TheMachine->currentMode == modeAuto);
        ReplyText = std::string("R") + (running ? "1" : "0") + "D00M" + (ready ? "1" : "0");
        return crStatus;
    }
    case crBlock:
        ReplyText = theInput != nullptr ? std::to_string(CurrentRunLine()) : std::string();
        return crBlock;
    case crNone:
        break;
    }
    ReplyText = "ILLEGAL";
    return crNone;
}

int32_t TBaseForm::CurrentRunLine() const {
    // Reads theInput unchecked, so callers test it first, as the block request does.
    const int32_t line = theInput->GetCurrentLine();
    // The file sources have no caret: their line is that of the block being run.
    if (line == 0 && FCycleState != csStopped && dataG) return dataG->LineNumber;
    return line;
}

// ---- DDE -------------------------------------------------------------------------------------------

void TBaseForm::SendDDEStatus(const std::string& Text) {
    if (DDEServer != nullptr) DDEServer->Send_data_out(Text);
}

void TBaseForm::ReportDDE(bool Busy) {
    d_t.status = Busy ? ::Busy : ::Idle;
    // The + binds tighter than the ?:, so the command texts follow IDLE only; a busy report is
    // just "BUSY ". The parameter hides the status constant of the same name, hence the :: above.
    SendDDEStatus(Busy ? "BUSY " : "IDLE " + d_t.numbtxt + d_t.commandtxt);
}

void TBaseForm::SetupCIMDDE(bool On) {
    // Switching off does nothing here: a server already registered stays as it is.
    if (!On) return;
    TDDEServer* server = EnsureDDEServer();
    if (server == nullptr) return;
    server->DDE.Data = "IDLE ";
    server->Register_Server(3, "miller", "data", "status", false);
    server->Accept_Poke = [this](int32_t number, const std::string& text) { Accept_Poke(number, text); };
    SendDDEStatus("CONNECTED");
    SendDDEStatus("IDLE ");
    d_t.status = Idle;
}

void TBaseForm::ShowDDEServer() {
    if (TDDEServer* server = EnsureDDEServer()) {
        server->show();
        server->raise();
    }
}

void TBaseForm::process_command(int32_t, const std::string& Poked, std::string& Reply) {
    SplitDDECommand(Poked, d_t, Reply);
}

bool TBaseForm::DDEMcode(int32_t Code) {
    if (TheMachine) {
        // True means the code was handed to the machine. On false the error has already been sent
        // and stored, so callers report nothing more.
        int32_t code = Code;
        TheMachine->DoMCode(code);
        return true;
    }
    vcl::ShowMessage("Machine not ready, unable to carry out the required M Code (M" + std::to_string(Code) +
                     ").");
    SendDDEStatus("ERROR ");
    d_t.status = Error;
    return false;
}

void TBaseForm::Accept_Poke(int32_t ObjectNumber, const std::string& Poked) {
    if (Poked == "disconnect") return;
    std::string reply;
    process_command(ObjectNumber, Poked, reply);
    // The acknowledgement goes out before the command runs, and a poke without "DoCommand" ends
    // with it.
    SendDDEStatus(reply);
    if (Poked.find("DoCommand") == std::string::npos) return;

    // Taken once, so the final report names the command as poked even though command 5 may extend
    // file_name below.
    const std::string both = d_t.numbtxt + d_t.commandtxt;
    auto idle = [&] {
        SendDDEStatus("IDLE " + both);
        d_t.status = Idle;
    };
    auto error = [&](const std::string& text) {
        SendDDEStatus(text);
        d_t.status = Error;
    };
    // This check has to come before std::stoi, which throws on text that is not a number.
    if (!IsDDECommandNumber(d_t.numbtxt)) return error("ERROR ");
    switch (std::stoi(d_t.numbtxt)) {
    case 1:
        if (DDEMcode(10)) idle();
        return;
    case 2:
        if (DDEMcode(11)) idle();
        return;
    case 3:
        // Runs once per new argument; the status stays busy until the cycle ends.
        if (!d_t.file_name.empty() && d_t.commandtxt != d_t.lastcommandtxt && DDEMcode(39))
            Main().ClickControl(mcStart);
        return;
    case 4:
        Main().ClickControl(mcRewind);
        if (DDEMcode(38)) idle();
        return;
    case 5: {
        if (!CIMNameHasFolder(d_t.file_name)) d_t.file_name = FNCFolder() + d_t.file_name;
        // The resolved path serves only the existence test; OpenRemoteProgram receives the name as
        // built above.
        if (!vcl::FileExists(win::ResolvePath(d_t.file_name))) {
            // The controller gets its error before the dialog opens, so its answer does not depend
            // on the operator closing it.
            error("ERROR " + both);
            vcl::MessageDlgCaption("DDE File Download Error", "Unable to find file," + d_t.commandtxt,
                                   vcl::mtError, {vcl::mbOK});
            return;
        }
        if (Main().OpenRemoteProgram(d_t.file_name))
            idle();
        else
            error("ERROR " + both);
        return;
    }
    default:
        return error("ERROR ");
    }
}

// ---- Tutor keypad ----------------------------------------------------------------------------------

void TBaseForm::SetUpTutor() {
    // Without a tutor object the machine data's keypad file and port are not used.
    if (!Tutor) return;
    Tutor->Load(MachData->InputDevices.TutorFile);
    Tutor->SetComPort(MachData->InputDevices.Com_Port);
}
