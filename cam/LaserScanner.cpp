/*
 * Scans a surface line by line with a laser height sensor: the machine moves along the scan axis
 * while an analogue card samples heights, and each line becomes a contour in ScansPoly.
 * ScanButtClick checks settings and limits, which also sets PosActualStart for the scan, then runs
 * StartScan or StartRotaryScan. Both position the machine, set up the capture and call
 * CaptureLine, which arms the card in StartSyncReading before starting the move. AddScan turns the
 * samples into points using CurrentStepAxisPos or CurrentAngle, so these must still describe the
 * captured line. StopDown, Aborted and Escape end the loops.
 */
#include "cam/LaserScanner.h"

#include "cam/PolygonUtils.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Waits.h"
#include "platform/rtl/NumberText.h"
#include "platform/win/ShellFolders.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

std::string Fixed3(double v) {
    return vcl::FormatFloat("0.000", v);
}

int32_t RoundI(double v) {
    return static_cast<int32_t>(std::lround(v));
}

// Folds an angle into (0, 360].
double Fold360(double a) {
    // One correction each way is enough for a step of up to a turn: 350 + 20 gives 10 and 10 - 20
    // gives 350. Zero comes out as 360.
    if (a <= 0) a += 360;
    if (a > 360) a -= 360;
    return a;
}

std::string CaptureFile() {
    return win::TempDirectory() + "/CaptureScan";
}

} // namespace

TLaserScanner::TLaserScanner() : ADData(WinBufferSize + 1, 0) {}

// A card assigned to the scanner takes precedence over the shared one.
dev::TAnalogCard& TLaserScanner::TheCard() const {
    return Card ? *Card : dev::AnalogCard();
}

// Axis 1 is Y, axis 3 the fourth axis, and any other number, Z included, gets the X value.
double TLaserScanner::StepsPerMM(int32_t Axis) const {
    const TScanMachineData& d = Machine->MachData();
    return Axis == 1 ? d.StepsPerMMY : Axis == 3 ? d.StepsPerMMIV : d.StepsPerMMX;
}

double TLaserScanner::Mult() const {
    return Machine->MachData().StepMultiplier;
}

// Counts are millimetres times steps per mm times the step multiplier: 10 mm at 100 steps and a
// multiplier of 4 is 4000. The input must be in machine co-ordinates already. FromCounts is the
// exact reverse.
TScanPos TLaserScanner::ToCounts(const TScanPos& MachineMM) const {
    TScanPos c;
    for (int a = 0; a < 4; ++a)
        c[size_t(a)] = MachineMM[size_t(a)] * (a == 2 ? StepsPerMM(0) : StepsPerMM(a)) * Mult();
    return c;
}

TScanPos TLaserScanner::FromCounts(const TScanPos& Counts) const {
    TScanPos mm;
    for (int a = 0; a < 4; ++a)
        mm[size_t(a)] = Counts[size_t(a)] / ((a == 2 ? StepsPerMM(0) : StepsPerMM(a)) * Mult());
    return mm;
}

TScanPos TLaserScanner::LineStartCounts(const TScanPos& Program) const {
    return ToCounts(Machine->ToMachine(Program));
}

bool TLaserScanner::StopAsked() const {
    return StopDown || (Machine && Machine->GetStopFlag());
}

// ---- Checks -----------------------------------------------------------------------------------------------

bool TLaserScanner::MachineReady() {
    return Machine != nullptr && Machine->Family() != TScanFamily::sfOther;
}

bool TLaserScanner::SettingsOk() {
    const TScanSettings& s = Settings;
    // The rate checked is the one the capture move runs at: the scan axis's.
    const int32_t scanAxis = s.ScanAxis == 1 ? 1 : 0;
    // Half as much again is allowed on top of the feed. At 100 steps per mm and a multiplier of 4
    // the highest feed that passes is 4900 mm/min, as 4900 * 1.5 / 60 * 400 = 49000. Without a
    // machine the test is skipped.
    if (Machine && s.ScanFeed * 1.5 / 60 * StepsPerMM(scanAxis) * Mult() > 49000) {
        vcl::ShowMessage(
            "Scanning feed is too high - ie, above 49Khz. Reduce scanning feedrate value and try "
            "again.");
        return false;
    }
    double scanLen, otherLen;
    if (!s.Circular) {
        scanLen = scanAxis == 0 ? std::fabs(s.EndX - s.StartX) : std::fabs(s.EndY - s.StartY);
        otherLen = scanAxis == 0 ? std::fabs(s.EndY - s.StartY) : std::fabs(s.EndX - s.StartX);
    } else {
        // An end angle at or below the start runs through zero: 350 to 10 is 20 degrees, and equal
        // angles mean a full turn.
        otherLen = s.EndAngle - s.StartAngle + (s.EndAngle <= s.StartAngle ? 360 : 0);
        scanLen = std::fabs(s.CircEnd - (scanAxis == 0 ? s.CircStartX : s.CircStartY));
    }
    // Both values are divisors in the next step. The refusal gives no message.
    if (s.StepOver <= 0 || s.ScanResolution <= 0) return false;
    // Lines times points per line: 100 mm stepped by 0.1 and 200 mm sampled every 0.1 give 1000 *
    // 2000, two million, so the user is asked. Only Yes continues.
    const double points = std::round(otherLen / s.StepOver * scanLen / s.ScanResolution);
    if (points > 1000000) {
        const std::string msg =
            vcl::Format("You are about to scan %1.0n points\r\nMore than 1 million points "
                        "may cause issues on some PCs.\r\nDouble check scanning resolution "
                        "and stepover values.\r\nContinue anyway ?",
                        points);
        return vcl::MessageDlg(msg, vcl::mtWarning, vcl::mbYesNoCancel) == vcl::mrYes;
    }
    return true;
}

// Expects machine co-ordinates and appends a line to Msg for each limit exceeded. Msg may arrive
// with text in it, so success is judged by whether it grew.
bool TLaserScanner::LimitCheckXY(std::string& Msg, double X, double Y) const {
    const TScanMachineData& d = Machine->MachData();
    const size_t before = Msg.size();
    if (X > d.XMax) Msg += "X > Max Travel by: " + Fixed3(X - d.XMax) + "mm" + "\r";
    if (X < d.XMin) Msg += "X < Min Travel by: " + Fixed3(d.XMin - X) + "mm" + "\r";
    if (Y > d.YMax) Msg += "Y > Max Travel by: " + Fixed3(Y - d.YMax) + "mm" + "\r";
    if (Y < d.YMin) Msg += "Y < Min Travel by: " + Fixed3(d.YMin - Y) + "mm" + "\r";
    return Msg.size() == before;
}

// The end point is checked only if the start passes, so the message ends with the point that
// failed. The zero-size text replaces the whole message, as both points were within limits by
// then.
bool TLaserScanner::LimitsOk(bool CheckZeroSize) {
    std::string msg = std::string("Machine Limit Error:\r") + "  Start Point:" + "\r";
    const TScanPos start = Machine->ToMachine(PosActualStart), end = Machine->ToMachine(PosActualEnd);
    bool ok = LimitCheckXY(msg, start[0], start[1]);
    if (ok) {
        msg += std::string("  End Point:") + "\r";
        ok = LimitCheckXY(msg, end[0], end[1]);
    }
    if (ok && CheckZeroSize && (ScanHeight == 0 || ScanWidth == 0)) {
        msg = "Scanning height or width cannot be 0\r";
        ok = false;
    }
    if (!ok) vcl::ShowMessage(msg);
    return ok;
}

bool TLaserScanner::LimitsLinearOk() {
    const TScanSettings& s = Settings;
    ScanHeight = s.EndY - s.StartY;
    ScanWidth = s.EndX - s.StartX;
    // The start lies one step outside the area because StartScan advances before each line, the
    // first included. With StartY 0, a step of 0.5 and a positive height it is -0.5, and the first
    // line runs at 0. This outer position has to be within the limits as well.
    if (s.ScanAxis == 1)
        PosActualStart = {ScanWidth > 0 ? s.StartX - s.StepOver : s.StartX + s.StepOver, s.StartY, 0, 0};
    else
        PosActualStart = {s.StartX, ScanHeight > 0 ? s.StartY - s.StepOver : s.StartY + s.StepOver, 0, 0};
    PosActualEnd = {s.EndX, s.EndY, 0, 0};
    return LimitsOk(true);
}

bool TLaserScanner::LimitsCircularOk() {
    // The rotary start is the real one, without a lead step, since the lines differ by angle and
    // not by position. Z starts at 0 and is replaced if the user keeps the current height.
    const TScanSettings& s = Settings;
    PosActualStart = {s.CircStartX, s.CircStartY, 0, 0};
    PosActualEnd =
        s.ScanAxis == 1 ? TScanPos{s.CircStartX, s.CircEnd, 0, 0} : TScanPos{s.CircEnd, s.CircStartY, 0, 0};
    return LimitsOk(false);
}

// Both angles are expected within one turn. From 350 to 10 the difference is -340, so the positive
// way is shorter; from 10 to 350 it is 340 and the answer is false. Exactly half a turn, or none,
// also gives false.
bool TLaserScanner::ShortestIsCW(double Current, double Target) {
    const double d = Target - Current;
    if (d > 0 && d < 180) return true;
    // More than half a turn below: the positive way is the shorter one.
    return d < -180;
}

// ---- Scans ------------------------------------------------------------------------------------------------

void TLaserScanner::ScanButtClick() {
    // The settings are checked first, so their message comes before the one about the machine;
    // SettingsOk copes with a missing machine.
    const bool settings = SettingsOk();
    if (!MachineReady()) {
        vcl::ShowMessage("Cannot scan with current machine");
        return;
    }
    if (!settings) return;
    if (Settings.Circular) {
        if (!Machine->FFourthAxis()) {
            vcl::ShowMessage("You do not have a fourth axis fitted !");
            return;
        }
        if (LimitsCircularOk()) {
            // CalcReading and AddScan read this flag to choose the height offset and the point
            // formula, so it has to cover the whole rotary scan and be dropped afterwards.
            DoingRotaryScan = true;
            StartRotaryScan();
            DoingRotaryScan = false;
        }
    } else if (LimitsLinearOk()) {
        StartScan();
    }
}

// Fills in the scaling only while it is unset, meaning below 0.001, so a value entered or found
// earlier stays. It ends at 0.001 or more, which AddScan relies on when it divides by it.
void TLaserScanner::ApplyStepScaling() {
    double& scaling = Settings.StepScaling;
    if (scaling >= 0.001) return;
    const int32_t axis = Settings.ScanAxis == 1 ? 1 : 0;
    switch (Machine->Family()) {
    case TScanFamily::sfNextStep52xx:
    case TScanFamily::sfNextStep56xx:
        scaling = Machine->Get_ScaleFactor(static_cast<int16_t>(axis));
        break;
    case TScanFamily::sfTrio:
        scaling = axis == 1                                                           ? 1
                  : Machine->MachData().MachineName.find("4100") != std::string::npos ? 0.7874015748031497
                                                                                      : 1;
        break;
    default:
        break;
    }
    if (scaling < 0.001) scaling = 1;
}

// Asks to bring Z to the datum when it is not there; on No the scan keeps the current height.
bool TLaserScanner::AskZero(TScanPos& Current) {
    TScanPos counts = Machine->GetPosOnly();
    counts[3] = std::round(counts[3]);
    Current = Machine->ToProgram(FromCounts(counts));
    if (std::fabs(Current[2]) < 0.005) return true;
    return vcl::MessageDlg(
               "Current Z position is not 0 (zero)\r- do you want move Z to zero (datum) position ?",
               vcl::mtWarning, vcl::mbYesNo) != vcl::mrNo;
}

// The first pause gives a command just sent time to take effect; asked at once, the machine might
// still report idle. There is no time limit: the wait ends on idle, Escape or the stop flag, the
// last two giving false.
bool TLaserScanner::WaitForIdle() {
    vcl::Delay(100);
    for (;;) {
        vcl::Delay(10);
        if (Machine->Idle()) return true;
        if (vcl::EscapeDown() || Machine->GetStopFlag()) return false;
    }
}

TScanPos TLaserScanner::ReadMachPos() {
    TScanPos p = Machine->ToProgram(FromCounts(Machine->GetPosOnly()));
    double iv = p[3] / 360;
    // Taking off the nearest whole number of turns leaves at most half a turn either way, which is
    // then moved into (0, 360]: 725 becomes 5, -90 becomes 270 and 720 becomes 360.
    iv = (iv - std::round(iv)) * 360;
    if (iv <= 0) iv += 360;
    p[3] = iv;
    return p;
}

// Feed down, stop and release, then X and Z with Y held, then Y.
void TLaserScanner::PositionAt(const TScanPos& P, bool HoldY) {
    const TScanMachineData& d = Machine->MachData();
    const int32_t rapidFeed = RoundI(d.MaxRateX * StepsPerMM(0) * Mult() / 60);
    Machine->SetFeed(10);
    WaitForIdle();
    Machine->SetFeed(rapidFeed);
    WaitForIdle();
    Machine->Stop();
    WaitForIdle();
    Machine->SetFeed(rapidFeed);
    WaitForIdle();
    // Y is read after the stop has settled, so the held value is where the axis really stands.
    const double keptY = Machine->GetPosOnly()[1];
    Machine->ReleaseStop();
    if (HoldY) {
        Machine->Linear(P[0], keptY, P[2], P[3], 0, false);
        WaitForIdle();
        Machine->Rapid(P[0], keptY, P[2], P[3], 0, false);
        WaitForIdle();
    }
    Machine->Rapid(P[0], P[1], P[2], P[3], 0, false);
    WaitForIdle();
}

// DistanceCounts sizes the card's reading, while the length of the move was given to SetupCapture
// beforehand. A failure sets Aborted, which ends the caller's loop.
bool TLaserScanner::CaptureLine(double DistanceCounts) {
    // The card is armed before the controller is told to move, so no pulse comes before it listens.
    if (StartSyncReading(DistanceCounts, [this] { Machine->WriteComms(18, 45); })) {
        Machine->WaitMoveFinished();
        return true;
    }
    Aborted = true;
    vcl::ShowMessage("Data capture failed");
    return false;
}

void TLaserScanner::StartScan() {
    const TScanSettings& s = Settings;
    ApplyStepScaling();
    const bool scanY = s.ScanAxis == 1;
    const bool positive = scanY ? ScanWidth > 0 : ScanHeight > 0;
    const double stepValue = positive ? s.StepOver : -s.StepOver;
    StartedScan();
    Aborted = false;
    ScansPoly.Clear();
    CurrentStepAxisPos = 0;

    TScanPos current;
    if (!AskZero(current)) {
        // On No the height the machine has now is carried into every line; otherwise Z keeps the 0
        // set by the limit check.
        PosActualStart[2] = current[2];
        PosActualEnd[2] = current[2];
    }
    const double ivCount = std::round(Machine->GetPosOnly()[3]);
    const double span = scanY ? ScanWidth : ScanHeight;
    TScanPos lineStart = PosActualStart;
    bool finished = false;
    do {
        lineStart[scanY ? 0 : 1] += stepValue;
        if (OnProgress) OnProgress(this, std::fabs(CurrentStepAxisPos), std::fabs(span));
        TScanPos p = LineStartCounts(lineStart);
        // The fourth axis is held at the count it stands at, as the program position would send it
        // to 0.
        p[3] = ivCount;
        PositionAt(p, true);
        const int32_t scanAxis = scanY ? 1 : 0, stepAxis = scanY ? 0 : 1;
        const double scanLen = scanY ? ScanHeight : ScanWidth;
        Machine->SetupCapture(CaptureFile(), static_cast<int16_t>(scanAxis),
                              RoundI(Mult() * scanLen * StepsPerMM(scanAxis)), static_cast<int16_t>(stepAxis),
                              RoundI(s.StepOver * StepsPerMM(stepAxis) * Mult()));
        Machine->SetFeed(RoundI(s.ScanFeed * StepsPerMM(scanAxis) * Mult() / 60));
        WaitForIdle();
        if (!scanY)
            Log(vcl::Format("ScanWidth: %3.2f MMPerStepX: %3.2f StepScaling: %3.2f", ScanWidth, StepsPerMM(0),
                            s.StepScaling));
        // The card's distance includes StepScaling but not the step multiplier, whereas
        // SetupCapture above gets the multiplier and no scaling. AddScan undoes the scaling when
        // it places the points.
        CaptureLine(std::fabs(s.StepScaling * scanLen * StepsPerMM(scanAxis)));
        if (positive) {
            // Advanced after the capture, since AddScan used the old value as this line's
            // co-ordinate. A span of 10 with a step of 3 gives lines at 0, 3, 6 and 9, and ends
            // when the position reaches 12.
            CurrentStepAxisPos += s.StepOver;
            finished = CurrentStepAxisPos > span;
        } else {
            CurrentStepAxisPos -= s.StepOver;
            finished = CurrentStepAxisPos < span;
        }
        finished = finished || StopAsked();
    } while (!finished && !vcl::EscapeDown() && !Aborted);
    FinishedScan();
    // Lines taken in the negative direction are turned round, so the contours run by rising step
    // position either way.
    if (!positive) ReverseContoursOrder(ScansPoly);
    if (OnScanDone) OnScanDone(this);
}

void TLaserScanner::StartRotaryScan() {
    const TScanSettings& s = Settings;
    const double stepOver = s.StepOver;
    StartedScan();
    Aborted = false;
    ScansPoly.Clear();
    CurrentStepAxisPos = 0;
    const int32_t scanAxis = s.ScanAxis == 1 ? 1 : 0;
    const double scanLength = s.CircEnd - (scanAxis == 1 ? s.CircStartY : s.CircStartX);
    double scanAngle = s.EndAngle - s.StartAngle + (s.EndAngle <= s.StartAngle ? 360 : 0);

    TScanPos current;
    if (!AskZero(current)) {
        PosActualStart[2] = current[2];
        PosActualEnd[2] = current[2];
    }
    // The negative way covers the rest of the turn: from 0 to 90 it is 270 degrees. A full turn
    // comes out as 0 here and is put back to 360 below. From then on only the size counts;
    // RotaryPositive carries the direction.
    if (!s.RotaryPositive) scanAngle = -(360 - scanAngle);
    if (scanAngle == 0) scanAngle = 360;
    scanAngle = std::fabs(scanAngle);
    const double startingAngle = scanAngle;
    CurrentAngle = s.StartAngle;
    bool firstLine = true, finished = false;
    const TScanMachineData& d = Machine->MachData();
    do {
        TScanPos start = PosActualStart;
        start[3] = CurrentAngle;
        const TScanPos p = LineStartCounts(start);
        Machine->ReleaseStop();
        Machine->SetFeed(RoundI(d.MaxRateX * StepsPerMM(0) * Mult() / 60));
        WaitForIdle();
        bool positiveWay = s.RotaryPositive;
        if (firstLine) {
            // The first approach may start from any angle and takes the shorter way. Later lines
            // follow the direction of the scan.
            positiveWay = ShortestIsCW(ReadMachPos()[3], CurrentAngle);
            firstLine = false;
        }
        // The size is the target angle in counts and the sign carries the way to turn.
        const double iv = positiveWay ? std::fabs(p[3]) : -std::fabs(p[3]);
        Machine->Linear(p[0], p[1], p[2], iv, 0, false);
        Machine->Rapid(p[0], p[1], p[2], iv, 0, false);
        WaitForIdle();
        WaitForIdle();
        // The step axis is the scan axis with a distance of 0, so the capture adds no sideways
        // step; the angle is changed by the next pass of the loop.
        Machine->SetupCapture(CaptureFile(), static_cast<int16_t>(scanAxis),
                              RoundI(Mult() * scanLength * StepsPerMM(scanAxis)),
                              static_cast<int16_t>(scanAxis), 0);
        Machine->SetFeed(RoundI(s.ScanFeed * StepsPerMM(scanAxis) * Mult() / 60));
        WaitForIdle();
        if (OnProgress) OnProgress(this, std::round(startingAngle - scanAngle), std::round(startingAngle));
        // The capture runs along the scan axis: its own steps per mm size it.
        CaptureLine(std::fabs(scanLength * StepsPerMM(scanAxis)) * s.StepScaling);
        CurrentAngle = Fold360(s.RotaryPositive ? CurrentAngle + stepOver : CurrentAngle - stepOver);
        Log("Scan Angle: " + vcl::FloatToStr(scanAngle));
        Log("Current Angle: " + vcl::FloatToStr(CurrentAngle));
        // Tested before the subtraction, so the end angle gets a line too: 90 degrees in steps of
        // 30 gives lines at 0, 30, 60 and 90.
        finished = scanAngle <= 0 || StopAsked();
        scanAngle -= std::fabs(stepOver);
    } while (!finished && !vcl::EscapeDown() && !Aborted);
    FinishedScan();
    if (OnScanDone) OnScanDone(this);
}

bool TLaserScanner::StartSyncReading(double DistanceCounts, const std::function<void()>& StartMove) {
    // One sample is taken per ten counts, less a small margin at the end: 20000 counts give 1999
    // samples. The upper limit keeps n within ADData, and 52 counts is just enough for the minimum
    // of 5.
    const int32_t n = static_cast<int32_t>(std::trunc(std::round(DistanceCounts - 2) * 0.1));
    if (n > WinBufferSize) {
        vcl::ShowMessage("Cannot scan this distance - reduce the scanning axis distance");
        return false;
    }
    if (n < 5) {
        vcl::ShowMessage("Cannot scan this small distance - increase the scanning axis distance");
        return false;
    }
    dev::TAnalogCard& card = TheCard();
    int32_t rate = 1;
    Log("Starting cbAInScan");
    const dev::TWinBufHandle buffer = card.cbWinBufAlloc(n);
    if (buffer == 0) return false;
    vcl::Delay(1);
    // BACKGROUND makes the call return while the card goes on sampling, so the move can be started
    // next. The buffer is handed back if the scan does not start.
    if (card.cbAInScan(0, 0, 0, n, rate, Settings.Range, buffer, Options | dev::BACKGROUND) != 0) {
        card.cbWinBufFree(buffer);
        return false;
    }
    if (StartMove) StartMove();
    // The card fills the buffer in the background; the capture move clocks it. Allow the move's
    // time twice over and two seconds besides.
    const double feed =
        std::max(1.0, Settings.ScanFeed / 60 * StepsPerMM(Settings.ScanAxis == 1 ? 1 : 0) * Mult());
    // For 1999 samples at 1000 counts per second the move takes about 20 s and the limit is about
    // 42 s. The feed is held at 1 or more, so the division stays valid.
    const uint64_t deadline = vcl::GetTickCount64() + 2000 + static_cast<uint64_t>(2000.0 * n * 10 / feed);
    int16_t status = dev::RUNNING;
    int32_t taken = 0, index = 0;
    bool complete = false;
    for (;;) {
        vcl::Delay(10);
        if (card.cbGetStatus(0, status, taken, index, dev::AIFUNCTION) != 0) break;
        if (status == dev::IDLE) {
            complete = taken >= n;
            break;
        }
        if (StopDown || vcl::EscapeDown() || vcl::GetTickCount64() > deadline) {
            Machine->Stop();
            break;
        }
    }
    // The background scan must be stopped before the buffer is freed below, or the card could
    // still write into it. An incomplete line is not copied, and -1 marks that.
    if (!complete) card.cbStopBackground(0, dev::AIFUNCTION);
    int32_t copied = complete ? card.cbWinBufToArray(buffer, ADData.data(), 0, n) : -1;
    if (complete) {
        Log("copied " + std::to_string(n) + " points into ADData array");
        Log("- ulstat: " + std::to_string(copied));
    }
    const int32_t freed = card.cbWinBufFree(buffer);
    if (complete) Log("freed winbuffer - ulstat: " + std::to_string(freed));
    // Samples not taken or not copied would be the last line's again.
    if (!complete || copied != 0 || freed != 0) return false;
    ScanLog.push_back("Read: " + std::to_string(n) + " points");
    AddScan(n);
    Log("Added scan to contours");
    Log("numsteps:" + std::to_string(n));
    return true;
}

float TLaserScanner::CalcReading(uint16_t Raw) const {
    const float offset =
        static_cast<float>(DoingRotaryScan ? Settings.HeightOffsetCircular : Settings.HeightOffsetLinear);
    // The raw value is 16 bits wide with 32767 as zero height. A raw 42767 at a scale of 0.001 and
    // an offset of 2 gives 10 - 2 = 8.
    return (static_cast<float>(Raw) - 32767.0f) * static_cast<float>(Settings.HeightScale) - offset;
}

void TLaserScanner::AddScan(int32_t DataCount) {
    const double s = 1 / Settings.StepScaling;
    const int32_t u = std::max<int32_t>(1, RoundI(Settings.UseEvery));
    // The division drops the remainder, which keeps the highest index inside the data: 1999
    // samples using every fourth give 499 points, the last from sample 1992.
    const int32_t m = DataCount / u;
    Log("AddScan- " + std::to_string(m) + " Points");
    Log("ScanAxisScaling:" + vcl::FloatToStr(s));
    Log("Step:" + std::to_string(u));
    const int32_t scanAxis = Settings.ScanAxis == 1 ? 1 : 0;
    const double perMM = StepsPerMM(scanAxis);
    gls::TGLContour& c = ScansPoly.AddContour();
    for (int32_t k = 0; k < m; ++k) {
        const float r = CalcReading(ADData[size_t(u * k)]);
        // The distance from the start of the line: sample number times ten counts over the steps
        // per mm, with the scaling taken out. At 100 steps per mm and a scaling of 1, sample 50
        // lies at 5 mm.
        const float a = static_cast<float>(s * u * k * 10 / perMM);
        if (!DoingRotaryScan) {
            if (scanAxis == 0)
                c.Nodes.Add({a, static_cast<float>(CurrentStepAxisPos), r});
            else
                c.Nodes.Add({static_cast<float>(CurrentStepAxisPos), a, r});
        } else if (Settings.MinHeight < r && r < Settings.MaxHeight) {
            // The reading is taken as a radius and turned about the scan axis. At 0 degrees the
            // point is at (0, -r) across the axis, at 90 degrees at (r, 0).
            const double w = (CurrentAngle + 180) * kDegToRad;
            c.Nodes.Add({a, static_cast<float>(r * std::sin(-w)), static_cast<float>(r * std::cos(w))});
        } else {
            // A reading outside the height window becomes a point on the axis instead of being
            // dropped, so each line keeps its full number of points.
            c.Nodes.Add({a, 0, 0});
        }
    }
    ScansPoly.StructureChanged();
    if (OnPointsChanged) OnPointsChanged(this);
}

void TLaserScanner::InitialiseAtoD() {
    float revision = 5.59f;
    TheCard().cbDeclareRevision(revision);
    TheCard().cbErrHandling(3, 2);
}

// On failure Height and LastReading keep their old values. A shot taken after a rotary scan has
// ended uses the linear offset.
bool TLaserScanner::ScanSingleShot(float& Height) {
    uint16_t raw = 0;
    if (TheCard().cbAIn(0, 0, Settings.Range, raw) != 0) return false;
    LastReading = raw;
    Height = CalcReading(raw);
    return true;
}

// Clears a stop left from before, so it must run before the loop starts and not within it.
// FinishedScan is its counterpart and gives the same callback false.
void TLaserScanner::StartedScan() {
    fScanning = true;
    StopDown = false;
    if (OnScanning) OnScanning(this, true);
}

void TLaserScanner::FinishedScan() {
    fScanning = false;
    if (OnScanning) OnScanning(this, false);
}
