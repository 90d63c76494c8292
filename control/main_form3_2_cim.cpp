// The main window's side of the cell-controller links: the serial port with its poll and set-up
// menus, the answers to the cell controller's lines, and the DDE window's menu item.
#include "control/base.h"
#include "control/main_form3_2.h"
#include "core/MachineFile.h"
#include "core/Read_Machinedata_file.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Timer.h"
#include "platform/rtl/FileNames.h"
#include "platform/win/CommPortDriver.h"
#include "platform/win/WinPaths.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {

// Runs a serial link to a cell controller: opens the port, polls it, hands the received bytes to
// the core and sends back the answer, starting a program when one is asked for. The menus and the
// port and timer objects have to be created before the link is used. Port number and speed code
// live in the active machine's data, and a menu choice is stored there before the link is closed
// and opened again from it. CIMConnected ties the parts together: the poll continues only while it
// is set.
struct TCIMSpeedItem {
    const char* Caption;
    int32_t Code;
};
constexpr TCIMSpeedItem CIMSpeedItems[] = {{"300", 2}, {"2400", 5}, {"4800", 6}, {"9600", 7}};

// The port component's speed list by code.
constexpr uint32_t CIMBaudRates[] = {9600,  110,   300,   600,   1200,  2400,   4800,   9600,
                                     14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};

constexpr const char* CIMPortInUseByMachine =
    "The com port selected for CIM RS232 Input is already in use by the milling machine.\r"
    "Please select a different com port before using CIM RS232 Input.";
constexpr const char* CIMPortInUseByTutor =
    "The com port selected for CIM RS232 Input is already in use by the tutor key pad.\r"
    "Please select a different com port before using CIM RS232 Input.";

// Callers pass bare text, because the CR LF that ends a line is added here. The result tells
// whether the port took the line, which the file request relies on before it starts a program.
bool SendLine(win::TCommPortDriver& port, const std::string& text) {
    return port.SendString(text + "\r\n");
}

} // namespace

// The code is an index into the table, not a speed: 6 gives 4800, while -1 or 16 lies outside the
// sixteen entries and falls back to 9600.
uint32_t TMillingMainForm::CIMBaudRateOf(int32_t BaudCode) {
    if (BaudCode < 0 || BaudCode >= static_cast<int32_t>(std::size(CIMBaudRates))) return 9600;
    return CIMBaudRates[BaudCode];
}

// Builds both submenus hidden. The item names made here, such as "CIM4800" and "CIMPort3", are the
// ones UpdateCIMMenu looks up and uses without a null check, so names and loops must stay in step
// in both places.
void TMillingMainForm::CreateCIMMenus() {
    QMenu* speed = MenuSetup->addMenu("CIM RS232 BaudRate");
    speed->menuAction()->setObjectName("MenuCIMBaud");
    speed->menuAction()->setVisible(false);
    commands["MenuCIMBaud"] = speed->menuAction();
    for (const TCIMSpeedItem& item : CIMSpeedItems) {
        QAction* a = AddCommand(speed, (std::string("CIM") + item.Caption).c_str(), item.Caption);
        a->setCheckable(true);
        a->setData(item.Code);
        // The code is captured by value, since the loop's item reference is gone by the time the
        // user clicks.
        connect(a, &QAction::triggered, this, [this, code = item.Code] { CIM9600Click(code); });
    }
    QMenu* ports = MenuSetup->addMenu("CIM COM Port");
    ports->menuAction()->setObjectName("MenuCIMPort");
    ports->menuAction()->setVisible(false);
    commands["MenuCIMPort"] = ports->menuAction();
    for (int32_t n = 1; n <= 8; ++n) {
        const std::string name = "CIMPort" + std::to_string(n);
        QAction* a = AddCommand(ports, name.c_str(), QString::number(n));
        a->setCheckable(true);
        a->setData(n);
        connect(a, &QAction::triggered, this, [this, n] { N81Click(n); });
    }
}

// Only prepares the objects: the port stays closed and the timer stopped until StartCIMComms
// succeeds.
void TMillingMainForm::CreateCIMComms() {
    CIMComms = std::make_unique<win::TCommPortDriver>();
    CIMConnected = false;
    CIMCommsTimer = std::make_unique<vcl::TTimer>(this);
    CIMCommsTimer->SetEnabled(false);
    CIMCommsTimer->SetInterval(100);
    CIMCommsTimer->OnTimer = [this](void*) { CIMCommsTimerTimer(); };
}

void TMillingMainForm::SetCIMLink(bool On) {
    if (!core || !core->MachData) return;
    if (On)
        StartCIMComms(core->MachData->InputDevices.CIMComPort, core->MachData->InputDevices.CIMBaudRate);
    else
        StopCIMComms();
}

// The machine link is compared first, so a port shared by all three gives the machine message
// only. With CIM on 3, machine on 1 and key pad on 3, the key pad warning appears and the answer
// is false.
bool TMillingMainForm::CheckCIMComPort(int32_t CIMPort, int32_t MachinePort, int32_t TutorPort) {
    const char* conflict = nullptr;
    if (CIMPort == MachinePort)
        conflict = CIMPortInUseByMachine;
    else if (CIMPort == TutorPort)
        conflict = CIMPortInUseByTutor;
    if (conflict == nullptr) return true;
    vcl::MessageBox(conflict, "Com Port Configuration Error", vcl::MB_OK | vcl::MB_ICONWARNING);
    return false;
}

// Does nothing unless the machine's data turns the CIM input on. The conflict check comes before
// InitCIMComms, so a port that belongs to another device is not opened from here.
void TMillingMainForm::StartCIMComms(int32_t Port, int32_t BaudCode) {
    if (!core || !core->MachData || !core->MachData->InputDevices.CIMRS232) return;
    const TRead_Machinedata_file& data = *core->MachData;
    if (!CheckCIMComPort(data.InputDevices.CIMComPort, data.Communications.Com_Port,
                         data.InputDevices.Com_Port))
        return;
    if (!InitCIMComms(Port, BaudCode)) {
        vcl::ShowMessage("Could not open CIM COM port- COM" + std::to_string(Port) + ":");
        return;
    }
    CIMCommsTimer->SetEnabled(true);
    CIMComms->OnReceiveData = [this](void* sender, const uint8_t* bytes, uint32_t count) {
        CIMRS232ReceiveData(sender, bytes, count);
    };
    CIMConnected = true;
    UpdateCIMMenu(Port, BaudCode);
}

// The flag is cleared first and also tells a poll in progress not to restart its timer. The null
// checks allow a call before CreateCIMComms.
void TMillingMainForm::StopCIMComms() {
    CIMConnected = false;
    if (CIMCommsTimer) CIMCommsTimer->SetEnabled(false);
    if (CIMComms) CIMComms->Disconnect();
}

// Closes any open connection before changing the settings, so that Connect opens the port with the
// new values. CIMComms must exist already.
bool TMillingMainForm::InitCIMComms(int32_t Port, int32_t BaudCode) {
    CIMComms->Disconnect();
    CIMComms->Port = Port;
    CIMComms->BaudRate = CIMBaudRateOf(BaudCode);
    CIMComms->DataBits = 7;
    CIMComms->Parity = win::TSerialParity::Even;
    CIMComms->StopBits = win::TSerialStopBits::One;
    CIMComms->HwFlow = false;
    CIMComms->SwFlow = true;
    CIMComms->InBufSize = 1;
    CIMComms->OutBufSize = 1;
    return CIMComms->Connect();
}

void TMillingMainForm::CIMCommsTimerTimer() {
    // The timer rests during the poll because the receive handler can show a message box, whose
    // event loop would otherwise let another tick poll the port inside this one.
    CIMCommsTimer->SetEnabled(false);
    if (!CIMConnected) return;
    CIMComms->Poll(0);
    // The receive handler may have closed the link.
    if (CIMConnected) CIMCommsTimer->SetEnabled(true);
}

// Sets every mark anew, which also undoes the toggle Qt makes when a checkable item is clicked.
// setChecked does not emit triggered, so no click handler runs from here.
void TMillingMainForm::UpdateCIMMenu(int32_t Port, int32_t BaudCode) {
    for (const TCIMSpeedItem& item : CIMSpeedItems)
        Command(std::string("CIM") + item.Caption)->setChecked(item.Code == BaudCode);
    for (int32_t n = 1; n <= 8; ++n)
        Command("CIMPort" + std::to_string(n))->setChecked(n == Port);
}

// Stores the speed's code, not the speed: choosing 4800 writes 6. The data in memory changes
// first, and the port is written only when the speed could be.
void TMillingMainForm::StoreCIMBaudRate(int32_t Port, int32_t BaudCode) {
    if (!core || !core->MachData) return;
    core->MachData->InputDevices.CIMComPort = Port;
    core->MachData->InputDevices.CIMBaudRate = BaudCode;
    // A definition that cannot be written keeps the choice for this run only.
    if (WriteActiveMachineValue("Input/Output Devices", "CIM Baud Rate", std::to_string(BaudCode)))
        WriteActiveMachineValue("Input/Output Devices", "CIM RS232 Com Port", std::to_string(Port));
}

void TMillingMainForm::CIM9600Click(int32_t BaudCode) {
    if (!core || !core->MachData) return;
    StoreCIMBaudRate(core->MachData->InputDevices.CIMComPort, BaudCode);
    StopCIMComms();
    StartCIMComms(core->MachData->InputDevices.CIMComPort, core->MachData->InputDevices.CIMBaudRate);
    // Repeated here because StartCIMComms returns before its own menu update when the input is
    // off, the port is in conflict or it cannot be opened.
    UpdateCIMMenu(core->MachData->InputDevices.CIMComPort, core->MachData->InputDevices.CIMBaudRate);
}

void TMillingMainForm::N81Click(int32_t Port) {
    if (!core || !core->MachData) return;
    StoreCIMBaudRate(Port, core->MachData->InputDevices.CIMBaudRate);
    StopCIMComms();
    StartCIMComms(core->MachData->InputDevices.CIMComPort, core->MachData->InputDevices.CIMBaudRate);
    UpdateCIMMenu(core->MachData->InputDevices.CIMComPort, core->MachData->InputDevices.CIMBaudRate);
}

void TMillingMainForm::CIMRS232ReceiveData(void*, const uint8_t* Data, uint32_t Count) {
    if (!core) return;
    std::string reply;
    const TCIMRS232Read result = core->RS232Input(Data, Count, reply);
    // Whatever still waits on the line is dropped with the rest of this buffer.
    CIMComms->FlushBuffers(true, true);
    switch (result) {
    case crFile: {
        // A new program is accepted only while the cycle is stopped. A running or paused one is
        // left alone and the controller gets "ERROR".
        if (core->FCycleState != csStopped) {
            SendLine(*CIMComms, "ERROR");
            return;
        }
        std::string name = reply;
        // A name without extension gets ".FNC", and one that is not found as given and has no
        // colon is looked for in the core's folder: "PART1" becomes "PART1.FNC" there. A colon
        // marks a name with a drive, which is not moved.
        if (vcl::ExtractFileExt(win::ToPosixText(name)).empty()) name += ".FNC";
        if (!vcl::FileExists(win::ResolvePath(name)) && name.find(':') == std::string::npos)
            name = core->FNCFolder() + name;
        const std::string real = win::ResolvePath(name);
        if (!vcl::FileExists(real)) {
            // The answer goes out before the message box, so the controller does not wait for the
            // operator to close it.
            SendLine(*CIMComms, "ERROR");
            vcl::ShowMessage("RS232 cim file not found.\r\n" + name);
            return;
        }
        // Only a program that was opened is started.
        if (!OpenRemoteProgram(real)) {
            SendLine(*CIMComms, "ERROR");
            return;
        }
        // The start depends on "EXEC" having been sent, so the machine does not begin a program
        // the controller was never told about.
        if (SendLine(*CIMComms, "EXEC")) ClickControl(mcStart);
        return;
    }
    case crStatus:
    case crBlock:
        SendLine(*CIMComms, reply);
        return;
    case crNone:
        if (!reply.empty()) SendLine(*CIMComms, reply);
        return;
    }
}

// The two flags mark the name as handed over and limit it to programs, so a remote request cannot
// open a project or a drawing.
bool TMillingMainForm::OpenRemoteProgram(const std::string& FileName) {
    return OpenCorrectFile(win::ResolvePath(FileName), true, true);
}

void TMillingMainForm::MenuDDECnctClick() {
    if (core) core->ShowDDEServer();
}
