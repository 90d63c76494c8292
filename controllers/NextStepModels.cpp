/*
 * Starts, loads and shuts down four controller models that run one shared sequence, with a table
 * row per model supplying the waits, build limits and optional steps. Start-up looks for a
 * controller on USB and then on the serial ports, checks its build, picks and downloads a Mint
 * program, runs it and then writes the machine's figures. MintError and Build carry the outcome
 * from step to step, and shut-down reads MintError to decide whether drives and link still need
 * releasing. The order matters: the build decides which file is downloaded, and the event handler
 * is in place before the program runs.
 */
#include "controllers/NextStepModels.h"

#include "controllers/CommsLocations.h"
#include "controllers/ControllerDrivers.h"
#include "core/ControllerTypes.h"
#include "core/GeneralUtils.h"
#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Waits.h"
#include "platform/devices/MintController.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/win/WinPaths.h"

#include <cmath>

namespace {

// clang-format off
constexpr TNextStepModel kModels[] = {
    // type, search line, ESB, refuses 23, builds, 55xx, error wait, download/run waits, drives after
    // run, contour B, multiplier, backlash, logs
    {9, "Trying Controller NextStep 52xx", false, true, 5200, 5404, true, 1000, 250, 300, true, false, true, false, false},
    {10, "Trying Controller NextMove ESB", true, false, 5200, 5600, true, 0, 250, 300, true, false, false, true, true},
    {11, "Trying Controller NextStep 56xx", false, true, 5404, 5600, false, 0, 50, 100, false, false, true, false, false},
    {12, "Trying Controller NextStep 56xx", false, true, 5404, 5800, false, 0, 50, 100, false, true, true, false, false},
};
// clang-format on

int32_t RoundCount(double value) {
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int32_t>(std::lround(value));
}

std::string WithoutExt(const std::string& file) {
    // Leaves "Job" from "Job.mnt", so that a suffix can be put in front of a new extension.
    return vcl::ChangeFileExt(file, "");
}

} // namespace

const TNextStepModel* NextStepModelOf(int32_t ControlType) {
    // The answer points into a constant table that lasts as long as the program, so a driver may
    // keep a reference to its row.
    for (const TNextStepModel& m : kModels)
        if (m.ControlType == ControlType) return &m;
    return nullptr;
}

std::string NextStepMintFile(const TNextStepModel& Model, const std::string& MintFile, bool FourthAxis,
                             bool Version55xx) {
    // For these two types only the folder of the machine's file is used. "Job.mnt" with a fourth
    // axis gives "BigMint4.mex" for type 11 and "BigMint4e.mex" for type 12, in the same folder. A
    // file called testbox.mnt, in upper or lower case, keeps its own name.
    if (Model.ControlType == 11 || Model.ControlType == 12) {
        if (vcl::UpperCase(vcl::ExtractFileName(MintFile)) == "TESTBOX.MNT")
            return vcl::ChangeFileExt(MintFile, ".MEX");
        const char* e = Model.ControlType == 12 ? "e" : "";
        return vcl::ExtractFilePath(MintFile) + (FourthAxis ? "BigMint4" : "BigMint3") + e + ".mex";
    }
    const bool esb = Model.ControlType == 10;
    const std::string ext = esb ? (Version55xx ? ".ESB55" : ".ESB") : (Version55xx ? ".55xx" : ".52xx");
    // Type 10 turns "Job.mnt" into "Job.ESB.mex", or "Job.ESB55.mex" when Version55xx is set. Type
    // 9 gives "Job.52xx.mex" or "Job.55xx.mex".
    std::string name = vcl::ChangeFileExt(MintFile, ext + ".mex");
    // A name that already says 4axis is not marked twice: "Job_4Axis.mnt" stays
    // "Job_4Axis.ESB.mex", while "Job.mnt" becomes "Job_4Axis.ESB.MEX".
    if (FourthAxis && vcl::UpperCase(name).find("4AXIS") == std::string::npos)
        name = WithoutExt(MintFile) + "_4Axis" + ext + ".MEX";
    return name;
}

// Only a reference to the row is kept, so the row must outlive the driver.
TNextStepModelDriver::TNextStepModelDriver(const TNextStepModel& AModel) : Model(AModel) {}

// The row pointer is used without a null test here and below, so a type number in these
// constructors must have a row in the table.
TControllerNextStep52xx::TControllerNextStep52xx() : TNextStepModelDriver(*NextStepModelOf(9)) {}
TControllerNextMoveESB::TControllerNextMoveESB() : TNextStepModelDriver(*NextStepModelOf(10)) {}
TControllerNextStep56xx::TControllerNextStep56xx() : TNextStepModelDriver(*NextStepModelOf(11)) {}
TControllerNextMoveE100::TControllerNextMoveE100() : TNextStepModelDriver(*NextStepModelOf(12)) {}

void RegisterNextStepModels() {
    RegisterControllerDriver(9, [] { return std::make_unique<TControllerNextStep52xx>(); });
    RegisterControllerDriver(10, [] { return std::make_unique<TControllerNextMoveESB>(); });
    RegisterControllerDriver(11, [] { return std::make_unique<TControllerNextStep56xx>(); });
    RegisterControllerDriver(12, [] { return std::make_unique<TControllerNextMoveE100>(); });
}

// ---- Start-up -----------------------------------------------------------------------------------

bool TNextStepModelDriver::OpenSerial(int32_t Port, int32_t Baud) {
    return Model.ESBLink ? MintController->SetNextMoveESBLink(FNode, Port, Baud, true)
                         : MintController->SetNextMoveSTLink(FNode, Port, Baud, true);
}

bool TNextStepModelDriver::FindController(int32_t cp) {
    MintController->SetUSBControllerLink(FNode);
    AddDebug("Trying USB link . . .");
    // Setting the link does not prove that a controller is there; a build number read back does.
    // The same test is used for the serial ports.
    if (MintController->AAABuild(Build)) {
        MintError = false;
        UsingUSB = true;
        return true;
    }
    AddDebug("Failed to find USB link");
    // The error stands during the whole serial search and is cleared only when a port answers.
    MintError = true;
    UsingUSB = false;

    AddDebug(Model.SearchLine);
    const int32_t port = SearchMintSerialPorts(cp, [this](int32_t port, int32_t rate) {
        AddDebug("Connecting to COM:" + std::to_string(port) + " Baud:" + std::to_string(rate));
        if (OpenSerial(port, rate) && MintController->AAABuild(Build)) {
            vcl::Delay(10);
            return true;
        }
        // A link that gave no answer is dropped before the next port or rate is tried.
        MintController->SetNullLink();
        AddDebug("Failed to find RS232 link!");
        return false;
    });
    // A negative port means that nothing answered. ComPortUsed then keeps the port that was asked
    // for.
    if (port < 0) return false;
    MintError = false;
    ComPortUsed = port;
    return true;
}

// Always answers false, so that a caller can log, wait and leave in one return. Callers set
// MintError first, because this method does not. Only type 9 has a wait here, of 1000 ms.
bool TNextStepModelDriver::StartUpFailed() {
    AddDebug("Minterror - exiting");
    if (Model.MintErrorWait > 0) vcl::Delay(Model.MintErrorWait);
    return false;
}

// Needs machineData, which the caller checks, and LastAxisID from BuildAxisArrays.
void TNextStepModelDriver::SetContouring() {
    const TFeed& feed = machineData->Feed;
    const float angle = static_cast<float>(feed.ContourAngle);
    const float maxAngle = static_cast<float>(feed.MaxContourAngle);
    const float creep = static_cast<float>(feed.CreepFactor);
    dev::IMintController& c = *MintController;
    for (int16_t a : AxesUpTo(LastAxisID)) {
        // The calls differ in order as well as in content: sequence B, used by type 12, sets the
        // mode early and never calls Set_ContourAngle, while A sets the mode last. In both,
        // parameter 1 is zeroed first and later gets 0.1 less than the contour angle, so an angle
        // of 30 ends as 29.9.
        if (Model.ContourB) {
            c.Set_ContourParameter(a, 2, 46);
            c.Set_ContourParameter(a, 0, 45);
            c.Set_ContourMode(a, 9);
            c.Set_ContourParameter(a, 1, 0);
            c.Set_ContourParameter(a, 3, maxAngle);
            c.Set_ContourParameter(a, 4, creep);
            c.Set_ContourParameter(a, 1, angle - 0.1f);
        } else {
            c.Set_ContourParameter(a, 1, 0);
            c.Set_ContourAngle(a, angle);
            c.Set_ContourParameter(a, 1, angle - 0.1f);
            c.Set_ContourParameter(a, 3, maxAngle);
            c.Set_ContourParameter(a, 4, creep);
            c.Set_ContourMode(a, 9);
        }
    }
}

void TNextStepModelDriver::LoadMachineFigures() {
    TFeed& feed = machineData->Feed;
    if (Model.UsesMultiplier) {
        const int32_t n = RoundCount(ReadComms(clCountsMultiplier));
        FUseSecondLimits = RoundCount(ReadComms(clSecondLimits)) == 1;
        machineData->SetSecondLimits(FUseSecondLimits);
        // A count from 1 to 20 replaces the stored multiplier; anything else leaves it. The stored
        // one is then held to the same range: a count of 0 with 5 stored keeps 5, and a count of
        // 25 with 0 stored gives 1. The log line shows the count as read, not the multiplier used.
        if (n > 0 && n < 21) feed.MMPerStepMul = n;
        if (feed.MMPerStepMul < 1 || feed.MMPerStepMul > 20) feed.MMPerStepMul = 1;
        AddDebug("mm Per Step Multiplier (comms " + std::to_string(clCountsMultiplier) +
                 ") : " + std::to_string(n));
    }
    if (Model.Logs)
        AddDebug("Setting Max Feed and Speed for all axes (0 to " + std::to_string(LastAxisID) + ")");
    // A model without the multiplier loads its figures with 1.0 and without second limits.
    LoadMintMachineFigures(*this, *MintController, Model.UsesMultiplier ? feed.MMPerStepMul : 1.0,
                           Model.UsesMultiplier && FUseSecondLimits);
}

bool TNextStepModelDriver::Initialise(int32_t cp, int32_t br, int32_t stopbits, bool hhs) {
    Version55xx = false;
    // Sets up LastAxisID and the axis lists that the contour and figure steps rely on.
    BuildAxisArrays();
    MintError = false;
    ComPortUsed = cp;
    Build = 0;
    if (!MintController) {
        // No Mint controller control on this computer.
        MintError = true;
        AddDebug("No Mint controller control");
        return false;
    }
    dev::IMintController& c = *MintController;
    // The answer is not needed here, since MintError, Build, UsingUSB and ComPortUsed carry the
    // result.
    FindController(cp);

    if (Model.ControlType == 10) {
        // 9999 stands for USB in ComPortUsed, as there is no COM port to name.
        if (UsingUSB) ComPortUsed = 9999;
        if (Build < 1 || Build > 10000) MintError = true;
    } else {
        int32_t type = 0;
        // A build of -1 falls outside the range tested next, so controller type 23 is refused by
        // the same check as a missing build.
        if (!MintError && ComPortUsed < 9 && c.ControllerType(type) && type == 23) Build = -1;
        MintError = Build < 1 || Build > 10000 || ComPortUsed > 8;
    }
    if (MintError) return false;

    if (Model.ControlType == 10) c.GetCPLDInfo(0, CPLDVer, FPGAVer, AsicArray);
    AddDebug("Firmware: V " + std::to_string(Build));
    AddDebug("FPGA: V " + std::to_string(FPGAVer));
    AddDebug("CPLD: V " + std::to_string(CPLDVer));
    // Both limits are included: type 9 takes 5200 to 5404. Version55xx turns true from build 5400,
    // so type 9 at build 5402 loads the ".55xx" file.
    if (Build < Model.BuildMin || Build > Model.BuildMax) MintError = true;
    if (Model.Sets55xx) Version55xx = Build > 5399;
    if (MintError) return StartUpFailed();

    SetNewComPort();
    WasInEstop = false;
    XIdle = YIdle = ZIdle = IVIdle = true;

    // Must come after the build check, because Version55xx is part of the file name.
    const std::string file = win::ResolvePath(NextStepMintFile(Model, mintFile, FFourthAxis, Version55xx));
    if (Model.Logs) {
        const std::string start = NetUtil != nullptr ? NetUtil->DefaultPath() : std::string();
        AddDebug("Firmware file: " + start + "nStep52xx.chx");
    }
    int32_t platform = 0, status = 0;
    c.Platform(platform);
    c.Get_MintStatus(0, status);
    AddDebug("Mint file: " + file);
    AddDebug("Mint Platform: " + std::to_string(platform));
    AddDebug("Compiler: " + std::to_string(status));
    if (!vcl::FileExists(file)) {
        vcl::ShowMessage("Mint file:" + file + " does not exist !");
        // MintError stays false on this path, so DeInitialise still releases the drives and drops
        // the link.
        return false;
    }

    vcl::Delay(50);
    AddDebug("Downloading Mint:" + file);
    if (!c.DoMintFileDownload(file)) {
        MintError = true;
        AddDebug("Mint download failed");
        return StartUpFailed();
    }
    vcl::Delay(Model.DownloadWait);
    // Installed before the program runs, so that events from its first moments reach DPREvent.
    c.OnDPREvent = [this](void* sender, int32_t code) { DPREvent(sender, code); };
    c.InstallDPREventHandler(true);
    if (!c.DoMintRun()) {
        MintError = true;
        AddDebug("Mint program did not start");
        return StartUpFailed();
    }
    AddDebug("MintRun");
    vcl::Delay(Model.RunWait);
    if (Model.DrivesAfterRun) DriveEnable(true);

    const bool haveData = machineData != nullptr;
    if (haveData) {
        SetContouring();
        LoadMachineFigures();
    }
    if (Model.Logs) AddDebug("Do Cancel All");
    c.DoCancelAll();

    // Two start-up orders install the idle handler at different points. The handler itself
    // captures only the driver, because c does not outlive this call.
    const auto installIdle = [this, &c] {
        c.OnAxisIdleEvent = [this](void* sender, int32_t pattern) { AxisIdleEventHandler(sender, pattern); };
        c.InstallAxisIdleEventHandler(true);
    };
    if (Model.DrivesAfterRun) {
        installIdle();
        c.Get_MoveBufferSize(0, MoveBufferSize);
        vcl::Delay(200);
    } else {
        c.Get_MoveBufferSize(0, MoveBufferSize);
        vcl::Delay(250);
        // In this order the axis count is sent, and given 250 ms, before the drives are enabled.
        SetNumberOfAxes();
        vcl::Delay(250);
        DriveEnable(true);
        installIdle();
    }

    if (Model.Backlash && haveData) {
        const TFeed& feed = machineData->Feed;
        int32_t config = 0;
        c.Get_Config(0, config);
        AddDebug("Axis 0 config is:" + std::to_string(config));
        const int32_t backlash[3] = {feed.BacklashX, feed.BacklashY, feed.BacklashZ};
        const char* names[3] = {"X:", "Y:", "Z:"};
        // All three sizes are written before any mode is set. Sizes of 5, 0 and 2 give modes 1, 0
        // and 1, so an axis without backlash has it switched off.
        for (int a = 0; a < 3; ++a) {
            AddDebug(std::string("Setting Backlash ") + names[a] + FloatToStrU(backlash[a], Metric));
            c.Set_Backlash(a, static_cast<float>(backlash[a]));
        }
        for (int a = 0; a < 3; ++a)
            c.Set_BacklashMode(a, backlash[a] != 0 ? 1 : 0);
    }

    // Taken before the base class runs, so nothing that it does to MintError changes the answer.
    const bool result = !MintError;
    WasNotSafe = true;
    TNextMove::Initialise(cp, br, stopbits, hhs);
    return result;
}

void TNextStepModelDriver::DeInitialise(int32_t, int32_t) {
    if (Model.Logs) AddDebug("Shutting down NextMove ESB link . . .");
    // Events are stopped first, then the drives are released while the link still stands, and the
    // link goes last after 60 ms. After a failed start-up the drives and the link are left alone.
    if (MintController) MintController->InstallDPREventHandler(false);
    if (!MintError) DriveEnable(false);
    ShuttingDown = true;
    vcl::Delay(60);
    if (MintController && !MintError) MintController->SetNullLink();
    if (Model.Logs) AddDebug("SHUT DOWN");
}
