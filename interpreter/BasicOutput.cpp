/*
 * Default behaviour for whatever consumes finished blocks. Do_It hands its copy of a block to
 * Send_It, which splits it into tool, M, spindle, feed and motion calls; here those handlers are
 * empty apart from the dispatch of G codes and the dwell, and derived outputs override them. Once
 * the block is done, PostNextBlock asks the owner for the next one. A dwell pumps messages inside
 * Do_It, so Stop and other calls can arrive while a block is still being worked on.
 */
#include "interpreter/BasicOutput.h"

#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/NumberText.h"
#include "platform/win/WinPaths.h"

#include <algorithm>
#include <limits>

double DwellSeconds(const TCNC_data& Data) {
    // An X of 2500 gives 2.5 seconds. The not-given mark is caught first, as dividing it would
    // give a huge wait.
    return Data.X == NotGivenReal ? 0.0 : Data.X / 1000.0;
}

TBasicOutput::TBasicOutput() = default;

// Defined here because destroying DwellTimer needs the complete vcl::TTimer, which the header only
// forward declares.
TBasicOutput::~TBasicOutput() = default;

void TBasicOutput::SetUnits(TUnits newUnits) {
    currentUnits = newUnits;
    decimalPlaces = newUnits == Inch ? 4 : 3;
}

void TBasicOutput::DoRapid(double, double, double) {}

void TBasicOutput::DoLinear(double, double, double) {}

void TBasicOutput::DoArc(double, double, double, double, double, double, long double, long double) {}

void TBasicOutput::DoReference(double, double, double) {}

void TBasicOutput::DoDwell(double dwellTime) {
    // The cap keeps the cast to a 32-bit interval within range. A negative or NaN time fails the
    // comparison below and returns at once.
    const double ms = std::min(dwellTime * 1000.0, static_cast<double>(std::numeric_limits<uint32_t>::max()));
    // An interval of 0 never fires: a dwell that rounds to nothing takes no time.
    if (!(ms >= 0.5)) return;
    const auto interval = static_cast<uint32_t>(vcl::Round(ms));
    DwellTimer = std::make_unique<vcl::TTimer>(this);
    DwellTimer->SetInterval(interval);
    DwellTimer->OnTimer = [this](void* sender) { DwellTimeElapsed(sender); };
    DwellTimer->SetEnabled(true);
    // The timer normally ends the wait; the program clock's deadline is the backstop for a loop
    // without timers, and Stop or Escape end it early.
    const uint64_t deadline = vcl::GetTickCount64() + interval;
    // DwellTimer doubles as the wait flag. The 100 ms margin lets the timer win normally: a 500 ms
    // dwell ends by its tick at about 500 and by the clock only from 600.
    while (DwellTimer) {
        if (stopped || vcl::CheckForEscape() || vcl::GetTickCount64() >= deadline + 100) {
            DwellTimer.reset();
            break;
        }
        vcl::Application.HandleMessage();
    }
}

void TBasicOutput::DoGCode(TCNC_data& Data) {
    switch (Data.G) {
    case fnc_fastTraverse:
        DoRapid(Data.X, Data.Y, Data.Z);
        break;
    case fnc_linear:
        DoLinear(Data.X, Data.Y, Data.Z);
        break;
    // One call serves both directions, because the sign of the arc angle tells them apart.
    case fnc_clockwise:
    case fnc_counterClockwise:
        DoArc(Data.X, Data.Y, Data.Z, Data.I, Data.J, Data.K, Data.arcAngle, Data.arcRadius);
        break;
    case fnc_dwell:
        DoDwell(DwellSeconds(Data));
        break;
    case fnc_gotoReference:
        DoReference(Data.X, Data.Y, Data.Z);
        break;
    default:
        break;
    }
}

void TBasicOutput::DoMCode(int32_t&) {}

void TBasicOutput::DoSCode(TCNC_data&) {}

void TBasicOutput::DoTCode(TCNC_data&) {}

void TBasicOutput::DoFCode(TCNC_data&) {}

bool TBasicOutput::Send_It(TCNC_data& Data) {
    DoTCode(Data);
    // M goes out before and after the motion. An override that acts on a code in the first call
    // must change M, or it will act on it again in the second.
    DoMCode(Data.M);
    DoSCode(Data);
    DoFCode(Data);
    DoGCode(Data);
    DoMCode(Data.M);
    // The end-of-file block still passes through the handlers; the false answer just stops Do_It
    // from asking for more.
    return Data.G != EndOfFile;
}

void TBasicOutput::SetCycleState(TCycleState StateChange) {
    FCycleState = StateChange;
}

void TBasicOutput::SetSingleStep(bool Value) {
    FSingleStep = Value;
}

void TBasicOutput::CallTheNextBlock() {
    // Unlike Do_It, this asks for a block without looking at stopped.
    PostNextBlock();
}

bool TBasicOutput::Initialise() {
    return true;
}

void TBasicOutput::Do_It(TCNC_data Data) {
    // stopped is read after Send_It returns, since Stop may have come in during a dwell.
    if (Send_It(Data) && !stopped) PostNextBlock();
}

void TBasicOutput::Execute() {
    PostNextBlock();
}

void TBasicOutput::Stop() {
    stopped = true;
}

void TBasicOutput::Rewind() {}

void TBasicOutput::Set_Material(double Xpos, double Ypos, double X, double Y, double Z) {
    BPosX = Xpos;
    BPosY = Ypos;
    Bwidth = X;
    Bheight = Y;
    BTop = Z;
}

void TBasicOutput::HiliteLine(void*, int32_t) {}

void TBasicOutput::SetupTooling(int32_t) {}

void TBasicOutput::Validate_Material(double& X, double& Y, double& Z) const {
    if (machineData == nullptr) return;
    const TMaterial& limits = machineData->Material;
    // Each axis is cut on its own and there is no lower bound: with maxX 300 a width of 450
    // becomes 300, while a negative size passes unchanged.
    if (X > limits.maxX) X = limits.maxX;
    if (Y > limits.maxY) Y = limits.maxY;
    if (Z > limits.maxZ) Z = limits.maxZ;
}

void TBasicOutput::DwellTimeElapsed(void*) {
    DwellTimer.reset();
}

void TBasicOutput::ReportBlockDone(TOutputs Slot) const {
    vcl::PostMessage(ownerHandle, WM_POSTNEXTBLOCK, static_cast<vcl::WPARAM>(Slot), 0);
}

void TBasicOutput::RaiseError(const std::string& error_string, const std::string& error_message) {
    // A listening owner replaces the box altogether; show_errors is not consulted here.
    if (FOnErrorEvent) {
        FOnErrorEvent(this, -1, error_string, error_message, "");
        return;
    }
    vcl::MessageDlgCaption(error_string, error_message, vcl::mtError, {vcl::mbOK});
}

bool TBasicOutput::ChooseOutputFile(const std::string& FolderKey, const std::string& DefaultExt,
                                    const std::string& Filter) {
    static constexpr const char* kSection = "directories";
    // Serves as the fallback when the INI has no entry, and as the start folder when there is no
    // INI, in which case the choice is not remembered.
    std::string folder = vcl::ExtractFilePath(win::ResolvePath(NCFileName));
    if (NetUtil != nullptr && NetUtil->MainIni)
        folder = NetUtil->MainIni->ReadString(kSection, FolderKey, folder);
    vcl::TSaveDialog dialog;
    dialog.InitialDir = win::ResolvePath(folder);
    dialog.DefaultExt = DefaultExt;
    dialog.Filter = Filter;
    dialog.Options = {vcl::ofHideReadOnly, vcl::ofEnableSizing};
    // Cancelling leaves both NCFileName and the stored folder as they were.
    if (!dialog.Execute()) return false;
    if (NetUtil != nullptr && NetUtil->MainIni)
        NetUtil->MainIni->WriteString(kSection, FolderKey, vcl::ExtractFilePath(dialog.FileName));
    NCFileName = dialog.FileName;
    return true;
}
