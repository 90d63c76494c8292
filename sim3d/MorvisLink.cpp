/*
 * Drives a 3D machine model with the core's program blocks, as if the view were a controller.
 * Do_It chooses the road: with auto datum off the base class handles the block and the overrides
 * turn counts back into millimetres, while with auto datum on the block is checked here and goes
 * through Send_It_CNC to DoGCodeCNC in datum millimetres. A finished move ends in MoveDone, which
 * asks for the next block. PositionCheck, run by the view's position callback and a timer,
 * publishes position and state. Initialise must succeed before the view can move, and Execute sets
 * the starting position of each run.
 */
#include "sim3d/MorvisLink.h"

#include "core/MoveValidator.h"
#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"
#include "core/convert.h"
#include "platform/app/Messages.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/NumberText.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// Marks a last programmed position that is not set yet; GetLastCNC then reads the view instead.
// The header's initial values for LastXCNC, LastYCNC and LastZCNC must stay equal to it.
constexpr long double Unknown = 9e9;
// Stands for a position the view could not give: GetPosOnly writes it, and PositionCheck and Do_It
// test for it.
constexpr double NoPosition = 9999999;

int32_t RoundToInt(double v) {
    return static_cast<int32_t>(vcl::Round(v));
}

bool Known(double v) {
    return v != NotGivenReal;
}

} // namespace

int32_t ViewCutterType(TCutterTypes Type) {
    // The view's cutter ordinals: slot, end, ball, slab, drill, engrave, unknown.
    switch (Type) {
    case ctSlotMill:
    case ctEndMill:
    case ctBallNose:
    case ctSlabMill:
    case ctDrill:
        // The ordinal passes through unchanged, so these five enumerators must keep the values the
        // view uses for the same shapes.
        return int32_t(Type);
    case ctCentreDrill:
        // A centre drill is shown as a drill.
        return 4;
    case ctEngrave:
        return 5;
    case ctTapered:
    case ctDove:
    case ctTee:
        // The view has no shape for these three, so they appear as end mills.
        return 1;
    default:
        return 6;
    }
}

void ViewMCode(IViewMotion& View, int32_t MCode, double StartSpeed) {
    switch (MCode) {
    case 2:
    case 5:
    case 15:
    case 30:
        View.SetSpindle(0);
        break;
    case 3:
    case 13:
    case 4:
    case 14:
        // The start speed is given only when the view has none, so a speed programmed earlier
        // survives an M3 or M4.
        if (View.Speed() == 0 && StartSpeed > 0) View.SetSpeed(StartSpeed);
        View.SetSpindle(MCode == 3 || MCode == 13 ? 1 : -1);
        break;
    case 38:
        if (!View.GuardOpen()) View.SetGuardOpen(true);
        break;
    case 39:
        if (View.GuardOpen()) View.SetGuardOpen(false);
        break;
    default:
        break;
    }
}

std::string FindMachineLibrary(const TRead_Machinedata_file* MachineData) {
    if (MachineData == nullptr) return {};
    namespace fs = std::filesystem;
    const std::string named = MachineData->InputDevices.MorvisDLL;
    std::error_code ec;
    // The error_code overload does not throw: an unreadable or missing path just counts as no
    // file.
    if (!named.empty() && fs::is_regular_file(named, ec)) return named;
    if (NetUtil != nullptr && !named.empty()) {
        // Only the file name is kept, so a definition naming D:/models/mill.dll with the INI in
        // C:/app leads to C:/app/mill.dll.
        const fs::path beside =
            fs::path(NetUtil->getIniFilePath()).parent_path() / fs::path(named).filename();
        if (fs::is_regular_file(beside, ec)) return beside.string();
    }
    return {};
}

std::string MachineLibraryName(const TRead_Machinedata_file* MachineData) {
    if (MachineData == nullptr) return {};
    const std::string& file = MachineData->InputDevices.MorvisDLL;
    // Both separators are searched, because a path written with backslashes must also be split
    // where the platform uses slashes. With neither present the whole text is the name.
    const size_t slash = file.find_last_of("/\\");
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

void FillViewTool(const TToolOffsets* Tools, int32_t Index, int32_t& Type, double& Diameter, double& Length,
                  double& Offset, double& FluteLen, double& Angle) {
    // On each early return the outputs keep what the caller put in them, so the caller's values
    // act as defaults.
    if (Tools == nullptr || Index < 0 || Index >= Tools->Count()) return;
    const TToolData* t = Tools->GetItemData(Index);
    if (t == nullptr) return;
    Type = ViewCutterType(t->ToolType());
    Diameter = t->Diameter();
    Length = t->Length();
    Offset = t->ZOffset();
    FluteLen = t->FluteLength();
    Angle = t->ToolAngle();
}

bool ViewFeed(const TRead_Machinedata_file& MachineData, int32_t G, double F, double LastF, double& NewF) {
    const TFeed& f = MachineData.Feed;
    const bool rapid = G == fnc_fastTraverse || G == fnc_gotoReference;
    // A rapid or reference move takes the Z rate whatever F says, and reports a new feed even if
    // it equals the last one.
    if (rapid) {
        NewF = f.Maximum_Rate_Z;
        return true;
    }
    // F is compared before it is limited. With a limit of 3000, F 5000 gives 3000 again even when
    // LastF is already 3000.
    if (!Known(F) || F == LastF) return false;
    // The 0.0 keeps the limit from going negative when the rates are not set.
    NewF = std::min(F, std::max({0.0, f.Maximum_Rate_X, f.Maximum_Rate_Y, f.Maximum_Rate_Z}));
    return true;
}

TMorvisLink::TMorvisLink(void* AOwner) : TBasicMachine(AOwner) {
    isReal = true; // arcs reach the view as arcs
    FInPosition = true;
}

TMorvisLink::~TMorvisLink() {
    // Set first, so that a position callback raised while the view stops returns at once from
    // PositionCheck and cannot start the timer again.
    FDestroying = true;
    if (PosCheckTimer) PosCheckTimer->SetEnabled(false);
    if (View) View->Stop();
    // The view's callbacks use this object's other members. Being declared before them it would
    // otherwise be destroyed after them, so it is released here while they still exist.
    View.reset();
}

std::string TMorvisLink::FindLibrary() const {
    return FindMachineLibrary(machineData);
}

// Counts per millimetre with the motor's direction, the rule every link's counts follow, so that the
// converter turns the view's positions back into millimetres with the right sign.
double TMorvisLink::CountsPerMM(int axis) const {
    // Without a machine definition the scale is 1 and positions pass through as millimetres.
    if (machineData == nullptr) return 1;
    const TFeed& f = machineData->Feed;
    const double v = axis == 0 ? f.MMPerStepX : axis == 1 ? f.MMPerStepY : f.MMPerStepZ;
    const int32_t dir = axis == 0 ? f.MotorDirX : axis == 1 ? f.MotorDirY : f.MotorDirZ;
    // Only a negative direction flips the sign; zero counts as forward. With 200 counts per
    // millimetre and direction -1 the result is -200, so Get_Pos reports 10 mm as -2000 counts.
    return v * f.MMPerStepMul * (dir < 0 ? -1 : 1);
}

void TMorvisLink::StartPositionCheck(bool On) {
    if (PosCheckTimer) PosCheckTimer->SetEnabled(On && !FDestroying);
}

// ---- start ---------------------------------------------------------------------------------------

bool TMorvisLink::Initialise() {
    LibraryPath = FindLibrary();
    // A path is found only when machineData is set, so passing this test also makes the later uses
    // of machineData valid.
    if (LibraryPath.empty()) return false;
    // A view supplied beforehand is kept; a window is made only when there is none.
    if (!View) View = MakeMachineWindow(WindowOwner);
    if (!View) return false;
    TBasicMachine::Initialise();
    // The check stays off while the view is connected and loaded, and starts again only after the
    // machine has loaded.
    StartPositionCheck(false);
    if (NetUtil != nullptr && NetUtil->CanWriteToIni) View->SetIniFile(NetUtil->getIniFilePath());
    // Each machine keeps its own camera positions and work area.
    View->SetCaption(machineData->machine);
    SetSpeed(machineData->Spindle.Minimum_Speed);
    View->SetMetric(currentUnits == Metric);
    // The callbacks are connected before LoadMachine, so one raised during loading already finds
    // its handler.
    View->OnPosChange = [this] { PositionCheck(this); };
    View->OnNeedEditor = [this](int32_t line) {
        if (OnNeedEditor) OnNeedEditor(this, line);
    };
    View->OnNeedTool = [this](int32_t index, int32_t& type, double& dia, double& len, double& off,
                              double& flute, double& angle) {
        FillViewTool(machineTooling, index, type, dia, len, off, flute, angle);
    };
    View->OnOffsets = [this](double& x, double& y, double& z) {
        // Without a converter the view's own values stay as they are.
        if (FConvert == nullptr) return;
        x = FConvert->xOffset, y = FConvert->yOffset, z = FConvert->zOffset;
    };
    View->OnCurrentTool = [this](int32_t& tool) {
        // A tool is always in the spindle of the simulated machine.
        tool = machineTooling != nullptr ? std::max(1, machineTooling->CurrentIndex()) : 1;
    };
    View->OnMaterialPos = [this](double& px, double& py, double& dx, double& dy, double& dz) {
        px = BPosX, py = BPosY, dx = BWidth, dy = BHeight, dz = BTop;
    };
    View->OnBilletPosChange = [this](double x, double y) {
        if (OnBilletPosChange) OnBilletPosChange(this, x, y);
        // The datum may depend on where the billet lies, so the cached offset is read again after
        // each billet move.
        GetAutoDatumPos(this);
    };
    View->OnForceStop = [this](const std::string& message) {
        ReportError(-1, "Tool Error", message, "Undefined Tool");
    };
    View->OnAutoDatumChange = [this] { GetAutoDatumPos(this); };
    // On failure the view is dropped, which turns the methods that test View into no-ops, and the
    // timer stays off.
    if (!View->LoadMachine(LibraryPath)) {
        View.reset();
        return false;
    }
    StartPositionCheck(true);
    // Nothing has been programmed yet, so the first datum block takes its missing axes from the
    // view's real position.
    LastXCNC = LastYCNC = LastZCNC = Unknown;
    FInitialised = true;
    // Machines with this text in their name read the datum at once; for others it is read by the
    // view's callbacks, SetTool or Set_Material.
    if (machineData->machine.find("Z9 ROUTER") != std::string::npos) GetAutoDatumPos(this);
    return true;
}

// ---- blocks --------------------------------------------------------------------------------------

void TMorvisLink::Do_It(const TCNC_data& data) {
    // G -1 defines the billet: X, Y and Z are its sizes, and its position stays. It is handled
    // before the roads part, so it works on both.
    if (data.G == -1) Set_Material(BPosX, BPosY, data.X, data.Y, data.Z);
    if (View) View->SetCurrentLine(data.LineNumber);
    if (!View || !View->AutoDatum()) {
        TBasicMachine::Do_It(data);
        return;
    }
    // No next block is asked for, which lets a stopped run end here.
    if (FCycleState == csStopped) return;
    FPlane = data.Plane;
    // Negative codes cause no motion on this road, and skipped blocks are passed over, but the run
    // must still be told to go on.
    if ((data.G >= -999 && data.G < 0) || (data.Skip && skippy)) {
        PostNextBlock();
        return;
    }
    // A dwell carries its time in X. A missing or negative time becomes 0.
    if (data.G == fnc_dwell) dwellTime = Known(data.X) ? std::max(0, RoundToInt(data.X)) : 0;
    // A reference block keeps its programmed values and is also left out of the filling, range
    // check and target update below.
    if (data.G == fnc_gotoReference)
        McData = data;
    else
        ConvertToAutoDatumCoords(data, McData);
    if (FMaterialFeed > 0 && FMaterialSpeed > 0) OverrideFeedsSpeeds(McData, FMaterialSpeed, FMaterialFeed);
    if (data.G != fnc_gotoReference) {
        Get_Pos(XYZPos);
        CNCData = XYZPos;
        if (FConvert != nullptr) FConvert->FromMachineUnits(CNCData);
        // Missing axes are filled after the datum conversion, because LastXMC and its companions
        // are already machine positions and must not be shifted twice. If no last position is
        // known, the view's current one is used.
        if (!Known(McData.X))
            McData.X = LastXMC == NoPosition || !Known(LastXMC) ? double(CNCData.X) : LastXMC;
        if (!Known(McData.Y))
            McData.Y = LastYMC == NoPosition || !Known(LastYMC) ? double(CNCData.Y) : LastYMC;
        if (!Known(McData.Z))
            McData.Z = LastZMC == NoPosition || !Known(LastZMC) ? double(CNCData.Z) : LastZMC;
    }
    if (Validator && data.G >= 0 && data.G <= 3) {
        double xe = NotGivenReal, ye = NotGivenReal, ze = NotGivenReal;
        bool inRange = true;
        const char* text = "Linear Move Exceeds Limits";
        if (data.G <= 1) {
            inRange =
                Validator->LinearInRange(xe, ye, LastXMC, LastYMC, LastZMC, McData.X, McData.Y, McData.Z, ze);
        } else {
            text = "Arc Move Exceeds Limits";
            const int plane = data.Plane;
            // The plane selects two axes: 17 gives X and Y, 19 gives Y and Z, and any other value
            // gives X and Z. The centre and the returned limits a and b follow the same pairing.
            const double sx = plane == 19 ? LastYMC : LastXMC, sy = plane == 17 ? LastYMC : LastZMC;
            const double ex = plane == 19 ? McData.Y : McData.X, ey = plane == 17 ? McData.Y : McData.Z;
            const double cx = plane == 19 ? McData.J : McData.I, cy = plane == 17 ? McData.J : McData.K;
            double a = NotGivenReal, b = NotGivenReal;
            inRange = Validator->ArcInRange(data.G, plane, sx, sy, ex, ey, cx, cy, a, b);
            // Puts a and b back on their axes, leaving the axis outside the plane as not given. In
            // plane 19, a is the Y limit and b the Z limit.
            xe = plane == 19 ? NotGivenReal : a;
            ye = plane == 19 ? a : plane == 17 ? b : NotGivenReal;
            ze = plane == 17 ? NotGivenReal : b;
        }
        // The warning shows datum-relative positions, as the program states them. Returning here
        // leaves the last positions unchanged and asks for no next block, so the move is never
        // made.
        if (!inRange) {
            TXYZPos from{LastXMC, LastYMC, LastZMC, 0}, to{McData.X, McData.Y, McData.Z, 0};
            CalAutoDatumAbsPos(from);
            CalAutoDatumAbsPos(to);
            AxisWarning(data.LineNumber, text, from.X, from.Y, from.Z, to.X, to.Y, to.Z, xe, ye, ze);
            return;
        }
    }
    if (McData.S != NotGivenWord && Validator) McData.S = Validator->SpeedInRange(McData.S);
    if (data.G >= 0 && data.G != fnc_gotoReference) {
        // A dwell's X is a time, so it must not become the last X position.
        if (data.G != fnc_dwell) LastXMC = McData.X;
        LastYMC = McData.Y;
        LastZMC = McData.Z;
        PositionData.TargetPos.X = McData.X;
        PositionData.TargetPos.Y = McData.Y;
        PositionData.TargetPos.Z = McData.Z;
    }
    if (machineData != nullptr) {
        if (data.G == fnc_fastTraverse || data.G == fnc_gotoReference)
            SetFeed(RoundToInt(machineData->Feed.Maximum_Rate_Z));
        else if (Known(McData.F))
            SetFeed(RoundToInt(McData.F));
    }
    if (FConvert != nullptr) FConvert->ToMachineUnits(McData, controlData);
    canContour = data.Contour;
    // The view receives the programmed block, not McData, since it works relative to the datum
    // here; McData serves the checks, the target and the counts. A true result means no move has
    // taken charge of asking for the next block.
    if (Send_It_CNC(data)) PostNextBlock();
}

void TMorvisLink::ConvertToAutoDatumCoords(const TCNC_data& W, TCNC_data& C) const {
    C = W;
    const double gx = FConvert ? FConvert->G92XOffset : 0, gy = FConvert ? FConvert->G92YOffset : 0,
                 gz = FConvert ? FConvert->G92ZOffset : 0;
    // An axis that runs against the billet takes the program's millimetres the other way.
    const auto add = [](double& v, double datum, double g92, double sense) {
        // With datum 100, G92 offset 5 and sense -1, a programmed 20 becomes 100 - (20 + 5) = 75.
        // A value not given keeps its marker, so Do_It can still recognise and fill it.
        if (Known(v)) v = datum + sense * (v + g92);
    };
    add(C.X, AutoOffset.X, gx, AutoSense.X);
    add(C.Y, AutoOffset.Y, gy, AutoSense.Y);
    add(C.Z, AutoOffset.Z, gz, AutoSense.Z);
    // The arc centre is shifted just like the end point, so I, J and K are treated as positions,
    // not as distances from the start.
    add(C.I, AutoOffset.X, gx, AutoSense.X);
    add(C.J, AutoOffset.Y, gy, AutoSense.Y);
    add(C.K, AutoOffset.Z, gz, AutoSense.Z);
}

void TMorvisLink::CalAutoDatumAbsPos(TXYZPos& P) const {
    // Undoes the datum and the direction but not G92: 75 with datum 100 and sense -1 gives 25.
    // Multiplying by the sense reverses it only because the sense is taken as 1 or -1.
    const auto rel = [](double v, double datum, double sense) { return Known(v) ? (v - datum) * sense : v; };
    P.X = rel(P.X, AutoOffset.X, AutoSense.X);
    P.Y = rel(P.Y, AutoOffset.Y, AutoSense.Y);
    P.Z = rel(P.Z, AutoOffset.Z, AutoSense.Z);
}

void TMorvisLink::GetAutoDatumPos(void*) {
    if (!View) return;
    // Both conversions use these cached values, so this must run after anything that moves the
    // billet or datum.
    View->AutoDatumPos(AutoOffset.X, AutoOffset.Y, AutoOffset.Z);
    View->DatumSense(AutoSense.X, AutoSense.Y, AutoSense.Z);
}

bool TMorvisLink::Send_It_CNC(const TCNC_data& data) {
    // Tool, speed, M code and feed are applied before the motion, so the block's move already runs
    // with them.
    if (data.T != NotGivenWord && data.G != -3) SetTool(data.T);
    if (data.S != NotGivenWord && data.S != GetSpeed()) SetSpeed(data.S);
    // DoMCode changes its argument, so it gets a copy and the block stays intact.
    int32_t m = data.M;
    if (m != NotGivenWord) DoMCode(m);
    double feed = 0;
    if (View && machineData != nullptr && ViewFeed(*machineData, data.G, data.F, LastControllerF, feed)) {
        View->SetFeed(feed);
        // The feed is read back from the view, so the next block is compared with what the view
        // really took.
        LastControllerF = View->Feed();
    }
    return DoGCodeCNC(data);
}

void TMorvisLink::GetLastCNC(double& X, double& Y, double& Z) {
    // An axis not programmed keeps its last programmed value; only if that is also unset does the
    // view's position decide.
    if (!Known(X) && LastXCNC != Unknown) X = double(LastXCNC);
    if (!Known(Y) && LastYCNC != Unknown) Y = double(LastYCNC);
    if (!Known(Z) && LastZCNC != Unknown) Z = double(LastZCNC);
    if (Known(X) && Known(Y) && Known(Z)) return;
    TXYZPos p{};
    GetPos(p.X, p.Y, p.Z);
    // GetPos gives machine positions, while the caller works relative to the datum.
    CalAutoDatumAbsPos(p);
    if (!Known(X)) X = p.X;
    if (!Known(Y)) Y = p.Y;
    if (!Known(Z)) Z = p.Z;
}

bool TMorvisLink::DoGCodeCNC(const TCNC_data& data) {
    if (data.G != fnc_dwell) DummyPos = TXYZPos{data.X, data.Y, data.Z, data.IV};
    if (!View) return true;
    double x = data.X, y = data.Y, z = data.Z;
    switch (data.G) {
    case fnc_fastTraverse:
    case fnc_linear: {
        AutoMoveSent = true;
        GetLastCNC(x, y, z);
        const bool done = data.G == fnc_linear ? View->Linear(x, y, z) : View->Rapid(x, y, z);
        LastXCNC = x, LastYCNC = y, LastZCNC = z;
        // A move that returns false while the view stands still also counts as done. Only one
        // still under way holds back the next block here.
        MoveDone(done || !View->Moving());
        return false;
    }
    case fnc_clockwise:
    case fnc_counterClockwise: {
        AutoMoveSent = true;
        GetLastCNC(x, y, z);
        double a = double(data.arcAngle);
        // An angle of practically zero means start and end coincide, which is run as a full
        // circle.
        if (std::fabs(a) < 0.0001) a = 360;
        const double r = double(data.arcRadius);
        bool done = true;
        // An arc of at most 1 mm is not sent but counts as done. Radius 10 and 5 degrees give
        // about 0.87 mm and are skipped; 6 degrees give about 1.05 mm and are run.
        if (std::fabs(r * M_PI / 180 * a) > 1)
            done = View->Arc(x, y, z, data.I, data.J, data.K, r, a, FPlane) || !View->Moving();
        else
            AutoMoveSent = false;
        // The end is stored even for a skipped arc, so the next block continues from the
        // programmed point.
        LastXCNC = x, LastYCNC = y, LastZCNC = z;
        MoveDone(done);
        return false;
    }
    case fnc_dwell:
        DoDwell();
        return false;
    case fnc_gotoReference: {
        GetLastCNC(x, y, z);
        // Reference moves come in pairs: the first call makes a rapid move, the second homes, and
        // the flag flips each time. DoReference shares this flag.
        if (DoneFirstRefCall) {
            View->HomeAxis(6);
        } else {
            TXYZPos p{};
            GetPos(p.X, p.Y, p.Z);
            CalAutoDatumAbsPos(p);
            View->Rapid(p.X + x, p.Y + y, p.Z + z);
            LastXCNC = x, LastYCNC = y, LastZCNC = z;
        }
        DoneFirstRefCall = !DoneFirstRefCall;
        MoveDone(true);
        return false;
    }
    default:
        return true;
    }
}

void TMorvisLink::MoveDone(bool Completed) {
    // A move that Stop ended reports nothing: the run it belonged to is over.
    if (!Completed || FCycleState == csStopped) return;
    PostNextBlock();
}

// ---- machine road moves (counts) -----------------------------------------------------------------

void TMorvisLink::DoLinear(int32_t X, int32_t Y, int32_t Z, int32_t IV, int32_t) {
    if (!View || FConvert == nullptr) return;
    TXYZPos p{double(X), double(Y), double(Z), double(IV)};
    // The base class delivers counts, but the view moves in millimetres.
    FConvert->FromMachineUnitsQuick(p);
    AutoMoveSent = true;
    const bool done = View->Linear(p.X, p.Y, p.Z);
    MoveDone(done || !View->Moving());
}

void TMorvisLink::DoRapid(int32_t X, int32_t Y, int32_t Z, int32_t IV, int32_t LineNumber) {
    // A rapid takes the same path as a linear move; its higher rate comes from the feed set by
    // DoFCode.
    DoLinear(X, Y, Z, IV, LineNumber);
}

void TMorvisLink::DoArc(int32_t X, int32_t Y, int32_t Z, int32_t I, int32_t J, int32_t K, int32_t arcRadius,
                        long double arcAngle, int32_t Plane, int32_t) {
    if (!View || FConvert == nullptr || machineData == nullptr) return;
    AutoMoveSent = true;
    const double perMM = machineData->Feed.MMPerStepX * machineData->Feed.MMPerStepMul;
    // The radius is scaled by the X axis alone: 2000 counts at 200 per millimetre are 10 mm. A
    // zero scale gives radius 0, so the arc is passed over as too short.
    const double r = perMM != 0 ? std::fabs(double(arcRadius) / perMM) : 0;
    TXYZPos e{double(X), double(Y), double(Z), 0}, c{double(I), double(J), double(K), 0};
    FConvert->FromMachineUnitsQuick(e);
    FConvert->FromMachineUnitsQuick(c);
    double a = double(arcAngle);
    if (std::fabs(a) < 0.0001) a = 360;
    bool done = true;
    // The arc's length is tested in millimetres, as on the datum road.
    if (std::fabs(r * M_PI / 180 * a) > 1)
        done = View->Arc(e.X, e.Y, e.Z, c.X, c.Y, c.Z, r, a, Plane) || !View->Moving();
    else
        AutoMoveSent = false;
    MoveDone(done);
}

void TMorvisLink::DoReference(int32_t X, int32_t Y, int32_t Z, int32_t IV) {
    if (!View || FConvert == nullptr) return;
    if (DoneFirstRefCall) {
        View->HomeAxis(6);
    } else {
        TXYZPos p{double(X), double(Y), double(Z), double(IV)};
        FConvert->FromMachineUnitsQuick(p);
        View->Rapid(p.X, p.Y, p.Z);
    }
    DoneFirstRefCall = !DoneFirstRefCall;
    MoveDone(true);
}

// ---- words ---------------------------------------------------------------------------------------

void TMorvisLink::DoTCode(TControl_data& data) {
    if (data.T != NotGivenWord && data.G != -3) SetTool(data.T);
}

void TMorvisLink::DoSCode(TControl_data& data) {
    if (data.S != NotGivenWord && data.S != GetSpeed()) SetSpeed(data.S);
}

void TMorvisLink::DoFCode(TControl_data& data) {
    if (!View || machineData == nullptr) return;
    const TFeed& f = machineData->Feed;
    const double limit = std::max({0.0, f.Maximum_Rate_X, f.Maximum_Rate_Y, f.Maximum_Rate_Z});
    const bool rapid = data.G == fnc_fastTraverse || data.G == fnc_gotoReference;
    const double feed = std::min(double(data.F), limit);
    // Here the limited feed is compared, so repeating an F above the limit sends nothing new.
    // Rapid moves always set the feed.
    if (!rapid && feed == LastControllerF) return;
    LastControllerF = rapid ? f.Maximum_Rate_Z : feed;
    // The new feed takes effect at once: nothing waits on the user-interface thread here.
    View->SetFeed(LastControllerF);
}

void TMorvisLink::SetFeed(int32_t f) {
    // The view is left alone: its feed comes from DoFCode on the machine road and from ViewFeed on
    // the datum road.
    TBasicMachine::SetFeed(f);
}

void TMorvisLink::SetSpeed(int32_t s) {
    TBasicMachine::SetSpeed(s);
    if (View) View->SetSpeed(s);
}

void TMorvisLink::SetMFO(int32_t newMFO) {
    TBasicMachine::SetMFO(newMFO);
    if (View) View->SetMFO(newMFO);
}

void TMorvisLink::SetMSO(int32_t newMSO) {
    TBasicMachine::SetMSO(newMSO);
    if (View) View->SetMSO(newMSO);
}

void TMorvisLink::SetTurbo(bool turbo) {
    TBasicMachine::SetTurbo(turbo);
    if (View) View->SetTurbo(turbo);
}

void TMorvisLink::SetCycleState(TCycleState StateChange) {
    TBasicMachine::SetCycleState(StateChange);
    if (!View) return;
    // The view knows 1 for running or stepping, 2 for paused and 0 for every other state.
    View->SetCycle(StateChange == csRunning || StateChange == csSingleStepping ? 1
                   : StateChange == csPaused                                   ? 2
                                                                               : 0);
}

void TMorvisLink::DoMCode(int32_t& MCode) {
    TBasicMachine::DoMCode(MCode);
    // Codes above 199 stand for the same code less 200, so 203 acts as M3.
    if (MCode > 199) MCode -= 200;
    if (MCode == NotGivenWord || !View) return;
    vcl::ClearEscape();
    ViewMCode(*View, MCode, machineData != nullptr ? machineData->Spindle.Minimum_Speed : 0);
    // Clearing the code tells the caller it has been dealt with. Without a view it is left in
    // place.
    MCode = NotGivenWord;
}

void TMorvisLink::SetTool(int32_t t) {
    if (t < 1 || !View || machineData == nullptr) return;
    const bool autoDatum = View->AutoDatum();
    // The change position is in machine coordinates, so the datum is switched off for these moves
    // and the former setting is restored at the end.
    View->SetAutoDatum(false);
    View->SetFeed(machineData->Feed.Maximum_Rate_Z);
    double x = 0, y = 0, z = 0;
    GetPos(x, y, z);
    const TTool_Change& tc = machineData->Tool_Change;
    // Z goes to the change height first, at the present X and Y, so the tool is not dragged
    // sideways through the work.
    View->Linear(x, y, tc.Z);
    View->Linear(tc.X, tc.Y, tc.Z);
    View->SetTool(t);
    GetPos(x, y, z);
    // The change moved the axes, so later blocks must fill missing axes from here and not from the
    // position before it.
    LastXMC = x, LastYMC = y, LastZMC = z;
    ActivateTool(t);
    PositionCheck(this);
    View->SetAutoDatum(autoDatum);
    // Read only after the auto datum setting is back, so the cached values match the state in
    // which the next block runs.
    GetAutoDatumPos(this);
}

void TMorvisLink::SetupTooling(int32_t toolNumber) {
    if (View && FInitialised) View->ToolDataChanged(toolNumber);
}

// ---- state ---------------------------------------------------------------------------------------

bool TMorvisLink::GetInPosition() {
    return FInPosition;
}

bool TMorvisLink::EStop() {
    // The simulated machine has no emergency stop input, so asking also clears the flag that would
    // keep Execute from starting.
    FEstop = false;
    return false;
}

void TMorvisLink::SetSingleStep(bool Value) {
    TBasicMachine::SetSingleStep(Value);
    FirstSingleStep = Value;
}

void TMorvisLink::CallTheNextBlock() {
    // In single step one block passes and clears the flag; later calls are held until Execute or
    // SetSingleStep sets it again.
    if (!FSingleStep || FirstSingleStep) {
        FirstSingleStep = false;
        TBasicMachine::CallTheNextBlock();
    }
}

bool TMorvisLink::GetPos(double& X, double& Y, double& Z) {
    return View && View->GetPos(X, Y, Z);
}

void TMorvisLink::GetLastXYZ(double& X, double& Y, double& Z) {
    if (View) View->GetLastXYZ(X, Y, Z);
}

void TMorvisLink::Get_Pos(TXYZ_Data& result) {
    double x = 0, y = 0, z = 0;
    if (turboMode) {
        // Turbo uses the view's last position and always calls it valid; otherwise validity
        // depends on GetPos.
        GetLastXYZ(x, y, z);
        result.valid = true;
    } else {
        result.valid = GetPos(x, y, z);
    }
    // Converted to counts so that the base class and the converter can treat the view like a real
    // controller.
    result.X = x * CountsPerMM(0);
    result.Y = y * CountsPerMM(1);
    result.Z = z * CountsPerMM(2);
    result.contour = canContour;
    if (result.valid) result.eStop = false;
    result.Safe = Safe();
}

void TMorvisLink::GetPosOnly(TXYZPos& pos) {
    double x = 0, y = 0, z = 0;
    if (GetPos(x, y, z)) {
        pos.X = x * CountsPerMM(0);
        pos.Y = y * CountsPerMM(1);
        pos.Z = z * CountsPerMM(2);
    } else {
        pos.X = pos.Y = pos.Z = NoPosition;
    }
}

bool TMorvisLink::Safe() {
    // An open guard is what makes this machine unsafe, and so is having no view.
    return View && !View->GuardOpen();
}

bool TMorvisLink::Ready() {
    FInPosition = true;
    return true;
}

void TMorvisLink::IdleNotify(void*, int32_t Idle) {
    FInPosition = Idle != 0;
    if (Idle && AutoMoveSent) {
        // Cleared before the next block is posted, so a repeated idle report for the same move
        // does not post another.
        AutoMoveSent = false;
        PostNextBlock();
    }
}

void TMorvisLink::About(std::string& text) {
    text = "Morvane VR Machine";
    if (View) text += std::string("\r") + View->VersionText();
}

void TMorvisLink::OffsetChanged() {
    if (View) View->ShowDatum();
}

void TMorvisLink::DoHighLite(void*, int32_t CNCLine) {
    if (View) View->HighLite(CNCLine);
}

// ---- running -------------------------------------------------------------------------------------

void TMorvisLink::Execute() {
    if (FEstop) return;
    TXYZ_Data pos;
    Get_Pos(pos);
    if (FConvert != nullptr) FConvert->FromMachineUnits(pos);
    // The run starts from where the axes really are, so missing words in its first block do not
    // refer to an earlier run.
    LastXMC = pos.X, LastYMC = pos.Y, LastZMC = pos.Z;
    if (View) View->SetTurbo(turboMode);
    FirstSingleStep = true;
    // A run stopped between the two reference calls must not make the next one begin with the
    // homing half.
    DoneFirstRefCall = false;
    TBasicMachine::Execute();
}

void TMorvisLink::Stop() {
    if (View) {
        // The view stops before its position is read, so the stored point is where the axes came
        // to rest and the next datum block starts there.
        View->Stop();
        if (View->AutoDatum()) {
            TXYZPos p{};
            GetPos(p.X, p.Y, p.Z);
            CalAutoDatumAbsPos(p);
            LastXCNC = p.X, LastYCNC = p.Y, LastZCNC = p.Z;
        }
    }
    // Keeps the step timer from reporting a cancelled step as arrived.
    FStepping = false;
    TBasicMachine::Stop();
}

void TMorvisLink::PositionCheck(void*) {
    // The view's callback can arrive while a check is running, for example from a handler that
    // moves the machine; the flag keeps the check from entering itself.
    if (FDestroying || !View || FPositionChecking) return;
    FPositionChecking = true;
    StartPositionCheck(false);
    if (GetInPosition() != LastInPosition) {
        LastInPosition = GetInPosition();
        NotifyChangeBool(cInPosition, LastInPosition);
    }
    // The first check sends the state even if nothing changed, so listeners start with real
    // values.
    if (EStop() != LastEstop || FirstPosCheck) {
        LastEstop = EStop();
        NotifyChangeBool(cEstop, LastEstop);
        SetMode(modeHome);
        NotifyNotHomed();
    }
    if (Safe() != LastSafe || FirstPosCheck) {
        LastSafe = Safe();
        if (LastSafe) {
            LastFFeed = -1;
            SetFeed(FFeed);
        }
        NotifyChangeBool(cSafe, LastSafe);
    }
    TXYZPos pos;
    GetPosOnly(pos);
    PositionData.MachPos = pos.X != NoPosition ? pos : DummyPos;
    if (FConvert != nullptr) FConvert->FromMachineUnitsQuick(PositionData.MachPos);
    const TXYZPos& m = PositionData.MachPos;
    // Listeners hear only of real movement, unless an update is forced.
    if (m.X != LastMachpos.X || m.Y != LastMachpos.Y || m.Z != LastMachpos.Z || ForcePositionUpdate) {
        ForcePositionUpdate = false;
        LastMachpos = m;
        PositionData.ToGo.X = PositionData.TargetPos.X - m.X;
        PositionData.ToGo.Y = PositionData.TargetPos.Y - m.Y;
        PositionData.ToGo.Z = PositionData.TargetPos.Z - m.Z;
        PositionData.AbsPos = m;
        // The displayed position follows the active road: relative to the billet datum, or through
        // the converter's offsets.
        if (View->AutoDatum())
            CalAutoDatumAbsPos(PositionData.AbsPos);
        else if (FConvert != nullptr)
            FConvert->FromMachineCoOrdsQuick(PositionData.AbsPos);
        CheckLimits(PositionData);
        if (FMachPosChanged && !FDestroying) FMachPosChanged(this, PositionData);
    }
    FirstPosCheck = false;
    FPositionChecking = false;
    StartPositionCheck(true);
}

// ---- homing and jogging --------------------------------------------------------------------------

void TMorvisLink::Home(int32_t Axis) {
    // The spindle is stopped before homing. DoMCode takes a reference and overwrites it, hence the
    // variable.
    int32_t m5 = 5;
    DoMCode(m5);
    if (View) View->HomeAxis(Axis);
}

bool TMorvisLink::HomeAxis(int32_t axis) {
    return TBasicMachine::HomeAxis(axis);
}

bool TMorvisLink::Jog(int32_t axis, int32_t feed, bool direction) {
    StillJogging = true;
    double target = 0;
    double f = feed;
    if (machineData != nullptr && axis >= 0 && axis <= 2) {
        const TFeed& r = machineData->Feed;
        const TMachine_Capability& t = machineData->Machine_Capability;
        const double maxRate[3] = {r.Maximum_Rate_X, r.Maximum_Rate_Y, r.Maximum_Rate_Z};
        const double pos[3] = {t.Travel_X_pos, t.Travel_Y_pos, t.Travel_Z_pos};
        const double neg[3] = {t.Travel_X_neg, t.Travel_Y_neg, t.Travel_Z_neg};
        f = std::min(f, maxRate[axis]);
        // A jog aims at the end of travel in its direction and runs until it is stopped or gets
        // there.
        target = direction ? pos[axis] : neg[axis];
    }
    if (View) {
        View->SetFeed(f);
        View->LinearJog(axis, target);
    }
    // The flag was set before the move, so finding it cleared means the jog was ended meanwhile
    // and the axis must halt.
    if (!StillJogging) Stop();
    return true;
}

void TMorvisLink::Jog_step(int32_t axis, int32_t feed, double step) {
    if (!View || machineData == nullptr || axis < 0 || axis > 2) return;
    double p[3] = {0, 0, 0};
    GetPos(p[0], p[1], p[2]);
    const TMachine_Capability& t = machineData->Machine_Capability;
    const double pos[3] = {t.Travel_X_pos, t.Travel_Y_pos, t.Travel_Z_pos};
    const double neg[3] = {t.Travel_X_neg, t.Travel_Y_neg, t.Travel_Z_neg};
    const double target =
        std::clamp(p[axis] + step, std::min(neg[axis], pos[axis]), std::max(neg[axis], pos[axis]));
    View->SetFeed(feed);
    View->MoveRel(axis, target);
    // The axes are reported idle once the step has arrived, not before.
    FStepping = true;
    FInPosition = false;
    // The timer is made once and reused; each later step only enables it again.
    if (!FStepTimer) {
        FStepTimer = std::make_unique<vcl::TTimer>(this);
        FStepTimer->SetInterval(25); // one axis tick
        FStepTimer->OnTimer = [this](void*) {
            if (View && View->Moving() && FStepping) return;
            FStepTimer->SetEnabled(false);
            // If Stop has cleared FStepping, the timer ends quietly without telling the owner
            // window that the step arrived.
            const bool report = FStepping;
            FStepping = false;
            if (report) vcl::PostMessage(ownerHandle, vcl::WM_USER + 1, 0, 0);
        };
    }
    FStepTimer->SetEnabled(true);
}

void TMorvisLink::Set_Material(double PosX, double PosY, double SizeX, double SizeY, double SizeZ) {
    if (machineData == nullptr) return;
    const TMaterial& m = machineData->Material;
    // The billet is cut down to what the machine can hold, and these reduced sizes are what
    // OnMaterialPos reports.
    SizeX = std::min(SizeX, m.maxX);
    SizeY = std::min(SizeY, m.maxY);
    SizeZ = std::min(SizeZ, m.maxZ);
    BPosX = PosX, BPosY = PosY, BWidth = SizeX, BHeight = SizeY, BTop = SizeZ;
    if (View) {
        // The billet must be in place before the datum is read, since the datum is taken relative
        // to it.
        View->SetBillet(PosX, PosY, SizeX, SizeY, SizeZ);
        GetAutoDatumPos(this);
    }
}
