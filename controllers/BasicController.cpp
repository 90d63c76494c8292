/*
 * Supplies what a driver inherits where it overrides nothing: motion calls do nothing, and queries
 * answer with a fixed value or a stored field. Log lines are accepted only once ShowDebugScreen
 * has made DebugWin, whose OnSave leads to SaveDebugStrings. Initialise derives RotaryWrap from
 * machineData, so that pointer must be set before it; GetRotaryCommand then advances
 * CurrentRotaryPos against that wrap. The two settings routines at the end write to the registry
 * and to the machine file.
 */
#include "controllers/BasicController.h"

#include "controllers/MachineFile.h"
#include "core/FileUtils.h"
#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "core/SpecialFolders.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "platform/win/Registry.h"

#include <cmath>
#include <cstdlib>

namespace {

// Used when there is no main INI, when the key is absent, and when the stored value is 1 or less.
constexpr int32_t kDefaultBBPTimeOut = 15000;

} // namespace

TBasicController::TBasicController() : DebugStrings(std::make_unique<vcl::TStringList>()) {}

TBasicController::~TBasicController() = default;

// ---- Virtual operations: the harmless defaults ------------------------------------------------------

void TBasicController::SetErrorNotify(EErrorNotify) {}
void TBasicController::SetPollingDelay(int32_t) {}
// Returns the stored field, which the base SetFeed leaves alone; a driver has to keep currentFeed
// up to date itself.
int32_t TBasicController::GetFeed() {
    return currentFeed;
}
void TBasicController::SetFeed(int32_t) {}
int32_t TBasicController::GetSpeed() {
    return currentSpeed;
}
void TBasicController::SetSpeed(int32_t) {}
int32_t TBasicController::GetMFO() {
    return 100;
}
void TBasicController::SetMFO(int32_t) {}
int32_t TBasicController::GetMSO() {
    return 100;
}
void TBasicController::SetMSO(int32_t) {}

// The window is made on the first call with true and then kept; false only clears the flag. Where
// no window could be made, DebugWin stays null and the next call with true tries again.
void TBasicController::ShowDebugScreen(bool Show) {
    FShowDebug = Show;
    if (!Show || DebugWin) return;
    DebugWin = NewNextStepDebugWindow();
    if (DebugWin) DebugWin->OnSave = [this](void* sender) { SaveDebugStrings(sender); };
}

void TBasicController::SetCycleState(TCycleState NewCycleState) {
    FCycleState = NewCycleState;
}
int32_t TBasicController::GetFeedrateMode() {
    return 0;
}
void TBasicController::SetFeedrateMode(int32_t) {}
void TBasicController::DeInitialise(int32_t, int32_t) {}

bool TBasicController::Initialise(int32_t, int32_t, int32_t, bool) {
    // Counts in one full turn: a step product of 80 gives 80 * 360 = 28800, the same figure used
    // when there is no machine data.
    RotaryWrap = machineData != nullptr
                     ? static_cast<int32_t>(std::lround(machineData->Feed.MMPerStepIV *
                                                        machineData->Feed.MMPerStepMul * 360.0))
                     : 28800;
    return true;
}

void TBasicController::WriteComms(uint8_t, double) {}
double TBasicController::ReadComms(uint8_t) {
    return 0;
}
std::string TBasicController::GetVersionInfo() {
    return {};
}
bool TBasicController::GetStopFlag() {
    return false;
}
bool TBasicController::Safe() {
    return true;
}
void TBasicController::Home(int32_t, int32_t) {}
void TBasicController::homeCompleted(int32_t) {}
// The outputs are zeroed even though false is returned, so a caller that ignores the result reads
// no uninitialised values.
bool TBasicController::GetPos(int32_t& x, int32_t& y, int32_t& z, int32_t& iv) {
    x = y = z = iv = 0;
    return false;
}
void TBasicController::Linear(int32_t, int32_t, int32_t, int32_t, int32_t, bool) {}
void TBasicController::TurboOn(bool) {}
void TBasicController::LinearJog(int32_t, int32_t) {}
void TBasicController::MoveRel(int32_t, int32_t) {}
void TBasicController::Stop() {}
void TBasicController::Rapid(int32_t, int32_t, int32_t, int32_t, int32_t, bool) {}
void TBasicController::Arc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, double, bool,
                           int32_t, int32_t) {}
void TBasicController::IdleNotify(void*, bool) {}
bool TBasicController::Idle() {
    return true;
}
// Answers true, while GetInputBit and GetInputBank below answer false and 0; a driver overriding
// one of them does not change the others.
bool TBasicController::GetInput(int32_t) {
    return true;
}
uint16_t TBasicController::GetInputBank(int32_t) {
    return 0;
}
void TBasicController::SetOutput(int32_t, const std::string&) {}
void TBasicController::SendZHome() {}
void TBasicController::SetupCapture(const std::string&, int16_t, int32_t, int16_t, int32_t) {}
void TBasicController::SetOutputBit(int32_t, bool) {}
bool TBasicController::GetOutputBit(int32_t) {
    return false;
}
bool TBasicController::GetInputBit(int32_t) {
    return false;
}
void TBasicController::SetNVLocation(int32_t, int32_t) {}
bool TBasicController::AirPressured() {
    return true;
}
void TBasicController::StopJog() {}
void TBasicController::ReleaseStop() {}

// ---- Debug log -----------------------------------------------------------------------------------------

void TBasicController::AddDebug(const std::string& DebugString) {
    if (DebugWin) DebugWin->AddLine(DebugString);
}

void TBasicController::AddToDebugFile(const std::string& DebugString) {
    if (DebugWin && DebugStrings) DebugStrings->Add(DebugString);
}

std::string TBasicController::DebugStringsFile() {
    const std::string folder = vcl::IncludeTrailingPathDelimiter(GetFolder(fiAppData)) + "Morvane/";
    vcl::ForceDirectories(folder);
    return folder + "debugstrings.txt";
}

void TBasicController::SaveDebugStrings(void*) {
    if (!DebugStrings) return;
    const std::string file = DebugStringsFile();
    bool saved = ICanWriteToThisFile(file);
    if (saved) {
        // The old file goes first, and a failure of either the write check or the save ends in the
        // same warning. The kept lines are not cleared, so a later save writes them again.
        vcl::DeleteFile(file);
        saved = DebugStrings->SaveToFile(file);
    }
    if (!saved) vcl::MessageDlg("Could not save the debug strings to " + file, vcl::mtWarning, {vcl::mbOK});
}

void TBasicController::DebugCycleState() {
    // The range check guards the array index, so a state outside it is not logged.
    if (FCycleState >= csStopped && FCycleState <= csBlockSearching)
        AddDebug(std::string("Cyclestate: ") + CycleStateStrings[FCycleState]);
}

// ---- Rotary axis ---------------------------------------------------------------------------------------

int32_t TBasicController::GetRotaryCommand(int32_t Angle) {
    // In cylinder mode the angle is already the command, and CurrentRotaryPos is left as it was.
    if (FCylinderMode) return Angle;
    const int32_t wrap = RotaryWrap > 0 ? RotaryWrap : 28800;
    // Taken before the remainder, because -28800 % 28800 is 0 and the sign, which carries the
    // direction, would be lost.
    const bool directionMinus = Angle < 0;
    int32_t target = Angle % wrap;
    // Position within the turn. With a wrap of 28800, -7200 becomes 21600, and a negative whole
    // turn such as -28800 becomes 28800 rather than 0, which the tests below allow for.
    const int32_t current =
        CurrentRotaryPos >= 0 ? CurrentRotaryPos % wrap : wrap - (std::abs(CurrentRotaryPos) % wrap);
    if (!directionMinus) {
        // Moves forward only, through zero if need be: at 27000 with target 1800 the step is 28800
        // - 25200 = 3600, giving 30600. The running position is not folded back into one turn.
        CurrentRotaryPos += target < current ? wrap - (current - target) : target - current;
        return CurrentRotaryPos;
    }
    target = std::abs(target);
    // Without this test, asking for zero while at zero would turn the axis back by a full turn.
    if (target == 0 && (current == 0 || current == wrap)) return CurrentRotaryPos;
    // Zero counts as a full turn when going backwards. At 0 with Angle -27000 the step is 28800 -
    // 27000 = 1800, giving -1800; at 1800 with the same angle it is 28800 - 25200 = 3600, again
    // giving -1800.
    const int32_t from = current == 0 ? wrap : current;
    CurrentRotaryPos -= target > from ? wrap - (target - from) : from - target;
    return CurrentRotaryPos;
}

// ---- Settings written back ---------------------------------------------------------------------------

void TBasicController::WriteRegTimeOutKey() {
    int32_t timeOut = kDefaultBBPTimeOut;
    if (NetUtil != nullptr && NetUtil->MainIni)
        timeOut = NetUtil->MainIni->ReadInteger("Default Settings", "BBPTimeOut", kDefaultBBPTimeOut);
    win::TRegistry registry(win::HKEY_LOCAL_MACHINE);
    // The key is created if it is absent; when it cannot be opened, the time-out is silently not
    // written.
    if (!registry.OpenKey("\\Software\\Baldor\\MILServer\\", true)) return;
    registry.WriteInteger("ICMTimeoutBBP2", timeOut > 1 ? timeOut : kDefaultBBPTimeOut);
}

void TBasicController::SetNewComPort() {
    // Ports 9 and up are not recorded, neither in memory nor in the file.
    if (machineData == nullptr || ComPortUsed >= 9) return;
    machineData->Communications.Com_Port = ComPortUsed;
    WriteActiveMachineValue("Communications", "Com Port", std::to_string(ComPortUsed), true);
}
