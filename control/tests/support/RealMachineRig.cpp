/*
 * Runs the control core against a machine definition in a temporary folder, with a ModelDriver in
 * the driver table where a hardware driver would stand. The constructor writes the definition and
 * a machine list and points the settings at them; Connect then opens the link, MakeReady takes it
 * to auto mode and RunUntil pumps messages until a condition holds. Edits to the definition are
 * followed by MachineParamsChanged, so that the core takes them up.
 */
#include "RealMachineRig.h"

#include "controllers/ControllerDrivers.h"
#include "controllers/tests/support/ModelDriver.h"
#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "platform/app/Application.h"
#include "platform/app/Waits.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/TestRoot.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace cvtest {
namespace {

std::filesystem::path LinkFixtures() {
    return std::filesystem::path(CV_SOURCE_TREE) / "controllers" / "tests" / "data";
}

} // namespace

RealMachineRig::RealMachineRig(const std::string& Machine, int32_t ControlType, int32_t DriverRow,
                               TControllerFamily Family)
    : FMachine(Machine) {
    // The scale is global to the process, which is why the destructor puts it back to 1.0.
    vcl::SetWaitScale(0.05);
    MachineFolder = MakeTempDir("machines");
    // Whatever the machine is called, its definition starts as a copy of the same fixture.
    std::filesystem::copy_file(LinkFixtures() / "MODEL MILL.ini", MachineFolder / (Machine + ".ini"));
    const auto list = MachineFolder / "Machine List.ini";
    std::ofstream(list) << "[Millers]\n" << Machine << "=" << MachineFolder.string() << "/\n";
    NetUtil->MainIni->WriteString("Default Settings", "Active Machine", Machine);
    NetUtil->MainIni->WriteString("directories", "machine list file", list.string());
    // Comes after the list and the active machine are set, because it also makes the core reload
    // its parameters.
    SetFileValue("Communications", "Control Type", std::to_string(ControlType));
    // A negative row installs no driver, which leaves the table to the caller.
    if (DriverRow >= 0) PutDriverOn(DriverRow, Family);
}

RealMachineRig::~RealMachineRig() {
    // The link is closed while its driver's row is still installed.
    Core->ShowRealMachine(false, false);
    for (int32_t row : FRows)
        ModelDriver::Uninstall(row);
    vcl::SetWaitScale(1.0);
}

void RealMachineRig::PutDriverOn(int32_t Row, TControllerFamily Family) {
    ModelDriver::Install(Row, Model, Family);
    FRows.push_back(Row);
}

std::filesystem::path RealMachineRig::MachineFile() const {
    return FFile.empty() ? MachineFolder / (FMachine + ".ini") : FFile;
}

void RealMachineRig::UseShippedData() {
    DataFolder = MakeTempDir("data");
    std::filesystem::copy(ShippedDataDir(), DataFolder, std::filesystem::copy_options::recursive);
    // Later reads and writes go to the copied data; values set before, the constructor's control
    // type included, stay behind in the old file.
    MachineFolder = DataFolder / "ConfigM";
    // The shipped list names a definition by its folder; its file name need not share the letter case.
    std::string wanted = FMachine + ".ini";
    // Both names are compared in upper case, so WRENBENCH finds Wrenbench.ini. Without a match
    // FFile is not set here.
    std::transform(wanted.begin(), wanted.end(), wanted.begin(), ::toupper);
    for (const auto& entry : std::filesystem::directory_iterator(MachineFolder)) {
        std::string name = entry.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        if (name == wanted) FFile = entry.path();
    }
    NetUtil->MainIni->WriteString("directories", "machine list file",
                                  (DataFolder / "Machine List.ini").string());
    Core->MachineParamsChanged();
}

std::string RealMachineRig::FileValue(const std::string& Section, const std::string& Key) const {
    // Parsed anew at each call, so this answers what the file holds, not what the core has loaded;
    // a missing key gives an empty string.
    vcl::TMemIniFile ini(MachineFile().string());
    return ini.ReadString(Section, Key, "");
}

void RealMachineRig::SetFileValue(const std::string& Section, const std::string& Key,
                                  const std::string& Value) {
    vcl::TMemIniFile ini(MachineFile().string());
    ini.WriteString(Section, Key, Value);
    // WriteString changes only the copy in memory, so the file must be written before the core is
    // told to reload.
    ini.UpdateFile();
    Core->MachineParamsChanged();
}

bool RealMachineRig::Connect() {
    Main.Down[mcMachine] = true;
    return Core->ShowRealMachine(true, false);
}

TMachLink* RealMachineRig::Link() const {
    // The kind check is what makes the static_cast valid; for another kind of link the answer is
    // null.
    return Core->MachineKind == mlReal ? static_cast<TMachLink*>(Core->TheMachine.get()) : nullptr;
}

ModelDriver* RealMachineRig::Driver() const {
    TMachLink* link = Link();
    // Also null when the link's controller is some other driver than a ModelDriver.
    return link ? dynamic_cast<ModelDriver*>(link->controller.get()) : nullptr;
}

// Needs a connected link. The poll must come first, or its change to homing would undo the auto
// mode set below.
void RealMachineRig::MakeReady() {
    // The first poll sees the emergency stop's state change, which homes the machine.
    Link()->PositionCheck(nullptr);
    Link()->OverrideHome();
    Link()->SetMode(modeAuto);
}

bool RealMachineRig::RunUntil(const std::function<bool()>& Done, int LimitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(LimitMs);
    // A condition that already holds succeeds without processing a message. The limit is real
    // time, which the wait scale does not shorten.
    while (!Done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        vcl::ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace cvtest
