/*
 * Feeds the blocks of an NC program to a 3D view window as moves, tool changes, feeds and billet
 * sizes. Initialise creates the view, connects its callbacks and loads the machine library. Do_It
 * then hands each block to the base class's Send_It and reports it done so that the next one can
 * follow. The last position, arc centre, angle and radius are kept between blocks, because a block
 * may leave out values that have not changed. Without a view the drawing calls are skipped.
 */
#include "sim3d/Draw2D3D.h"

#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"
#include "core/convert.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/Strings.h"
#include "sim3d/MorvisLink.h"

#include <cmath>

namespace {

// NotGivenReal marks a value the block did not contain, so 0 remains a real co-ordinate.
bool Known(double v) {
    return v != NotGivenReal;
}

} // namespace

T2D3DOutput::T2D3DOutput(void*) {}

T2D3DOutput::~T2D3DOutput() {
    // The view is stopped and its callbacks are cleared before it is released, because each of
    // them captures this object.
    if (View) {
        View->Stop();
        View->OnNeedEditor = nullptr;
        View->OnNeedTool = nullptr;
        View->OnOffsets = nullptr;
        View->OnCurrentTool = nullptr;
        View->OnMaterialPos = nullptr;
        View->OnForceStop = nullptr;
    }
    View.reset();
}

// ---- start ---------------------------------------------------------------------------------------

bool T2D3DOutput::Initialise() {
    // The checks that can fail early come before the base class is initialised. A view left from
    // an earlier call is used again, with its callbacks set anew.
    LibraryPath = FindMachineLibrary(machineData);
    if (LibraryPath.empty()) return false;
    if (!View) View = MakeDrawWindow(WindowOwner);
    if (!View) return false;
    TBasicOutput::Initialise();
    Rewound = true;
    View->SetSpeed(machineData->Spindle.Minimum_Speed);
    if (NetUtil != nullptr && NetUtil->CanWriteToIni) View->SetIniFile(NetUtil->getIniFilePath());
    View->SetCaption(machineData->machine);
    View->SetMetric(currentUnits == Metric);
    View->OnNeedEditor = [this](int32_t line) {
        if (FOnEditorNeeded) FOnEditorNeeded(this, line);
    };
    View->OnNeedTool = [this](int32_t index, int32_t& type, double& dia, double& len, double& off,
                              double& flute, double& angle) {
        if (View) FillViewTool(machineTooling, index, type, dia, len, off, flute, angle);
    };
    // The view passes its own variables by reference; without a converter they keep the values
    // they came with.
    View->OnOffsets = [this](double& x, double& y, double& z) {
        if (FConvert == nullptr) return;
        x = FConvert->xOffset, y = FConvert->yOffset, z = FConvert->zOffset;
    };
    View->OnCurrentTool = [this](int32_t& tool) {
        if (View && machineTooling != nullptr) tool = machineTooling->CurrentIndex();
    };
    View->OnMaterialPos = [this](double& px, double& py, double& dx, double& dy, double& dz) {
        px = BPosX, py = BPosY, dx = Bwidth, dy = Bheight, dz = BTop;
    };
    View->OnForceStop = [this](const std::string& message) {
        if (FOnErrorEvent) FOnErrorEvent(this, -1, message, "Undefined Tool", std::string());
    };
    // When loading fails the view is dropped, so the later methods, which test View, draw nothing
    // instead of working on a window with no machine.
    if (!View->LoadMachine(LibraryPath)) {
        View.reset();
        return false;
    }
    FInitialised = true;
    return true;
}

// ---- blocks --------------------------------------------------------------------------------------

void T2D3DOutput::Do_It(TCNC_data Data) {
    // The plane is stored before Send_It because DoArc has no parameter for it and reads FPlane.
    FPlane = Data.Plane;
    if (View) {
        View->SetCurrentLine(Data.LineNumber);
        View->UpdateGM(Data.G, Data.M);
    }
    const bool report = Send_It(Data);
    // The next block is not requested after an end of program or once the run has been stopped.
    if (report && Data.G != -101 && !stopped) PostNextBlock();
    // An end of program reaching a stopped output asks for nothing more.
    if (Data.G == -101 && stopped) Data.G = -1000;
}

// Handles the codes that mean something different for a drawing and leaves the others to the base
// class. A block marked for skipping is dropped entirely while skippy is on.
void T2D3DOutput::DoGCode(TCNC_data& Data) {
    if (Data.Skip && skippy) return;
    switch (Data.G) {
    case fnc_dwell: // a drawing does not wait
        break;
    case -3: // TOOLDEF
        T = 0;
        break;
    case -1: // BILLET: the block's size, the position kept
        Set_Material(BPosX, BPosY, Data.X, Data.Y, Data.Z);
        break;
    default:
        TBasicOutput::DoGCode(Data);
        break;
    }
}

namespace {

// A given co-ordinate gets its G92 offset; a missing one takes the last value.
void Offset(double& v, double g92, double last) {
    v = Known(v) ? v + g92 : last;
}

} // namespace

// The last values are stored with their offset already applied, so a missing co-ordinate must not
// get it again. With a G92 X offset of 10, X5 becomes 15, and a following block without X stays at
// 15.
void T2D3DOutput::Convert(double& X, double& Y, double& Z) const {
    Offset(X, FConvert ? FConvert->G92XOffset : 0, lastX);
    Offset(Y, FConvert ? FConvert->G92YOffset : 0, lastY);
    Offset(Z, FConvert ? FConvert->G92ZOffset : 0, lastZ);
}

void T2D3DOutput::Convert(double& X, double& Y, double& Z, double& I, double& J, double& K) const {
    Convert(X, Y, Z);
    Offset(I, FConvert ? FConvert->G92XOffset : 0, LastI);
    Offset(J, FConvert ? FConvert->G92YOffset : 0, LastJ);
    Offset(K, FConvert ? FConvert->G92ZOffset : 0, LastK);
}

void T2D3DOutput::Remember(double X, double Y, double Z) {
    lastX = X, lastY = Y, lastZ = Z;
}

void T2D3DOutput::DoRapid(double x, double y, double z) {
    Convert(x, y, z);
    if (View) View->Rapid(x, y, z);
    // The position is remembered even without a view, after conversion, as Convert expects it.
    Remember(x, y, z);
}

void T2D3DOutput::DoLinear(double x, double y, double z) {
    Convert(x, y, z);
    if (View) View->Linear(x, y, z);
    Remember(x, y, z);
}

bool T2D3DOutput::MirrorsPlane18(const std::string& MachineName) {
    static const char* const names[] = {"VMC 9100", "TAMBLET", "ZANDEX", "ORLITH", "VESK"};
    // The table is in capitals, so the machine name is raised to match. An entry may stand
    // anywhere within the name.
    const std::string upper = vcl::UpperCase(MachineName);
    for (const char* n : names)
        if (upper.find(n) != std::string::npos) return true;
    return false;
}

void T2D3DOutput::DoArc(double x, double y, double z, double i, double j, double k, long double arcAngle,
                        long double ArcRadius) {
    Convert(x, y, z, i, j, k);
    double angle = Known(double(arcAngle)) ? double(arcAngle) : LastArcAngle;
    const double radius = Known(double(ArcRadius)) ? double(ArcRadius) : LastArcRadius;
    // An angle of almost nothing means start and end coincide, which is drawn as a full turn.
    // LastArcAngle keeps the value before this change and before mirroring, so a later arc without
    // an angle goes through the same decisions: an angle of 0 in a mirrored plane 18 is drawn as
    // -360 each time.
    const double drawn = std::fabs(angle) < 0.0001 ? 360 : angle; // a whole circle
    const bool mirrored = FPlane == 18 && machineData != nullptr && MirrorsPlane18(machineData->machine);
    if (View) View->Arc(x, y, z, i, j, k, radius, mirrored ? -drawn : drawn, FPlane);
    Remember(x, y, z);
    LastI = i, LastJ = j, LastK = k;
    LastArcAngle = angle;
    LastArcRadius = radius;
}

// Calls come in pairs: the first may travel to the intermediate point and the second homes the
// axes. DoneFirstRefCall flips with each call, and Execute clears it so that a run broken off
// halfway does not start with the second one.
void T2D3DOutput::DoReference(double x, double y, double z) {
    if (!View) return;
    Convert(x, y, z);
    if (DoneFirstRefCall)
        View->HomeAxis(6);
    else if (x != 0 && y != 0 && z != 0)
        View->Rapid(x, y, z); // the intermediate point
    Remember(x, y, z);
    DoneFirstRefCall = !DoneFirstRefCall;
}

void T2D3DOutput::DoMCode(int32_t& MCode) {
    // The code is left as it is: the second call of a block repeats it.
    if (MCode >= 200) MCode -= 200;
    if (View) ViewMCode(*View, MCode, 0);
}

void T2D3DOutput::DoSCode(TCNC_data& Data) {
    if (Data.S != NotGivenWord && View) View->SetSpeed(Data.S);
}

void T2D3DOutput::DoTCode(TCNC_data& Data) {
    // A T word alone does nothing here; the change needs M6 in the same block. The feed is set to
    // the Z axis maximum before homing, and the new tool is set after that.
    if (Data.M != 6 || !View || Data.T == NotGivenWord) return;
    if (machineData != nullptr) View->SetFeed(machineData->Feed.Maximum_Rate_Z);
    View->HomeAxis(6);
    View->SetTool(Data.T);
    T = Data.T;
}

void T2D3DOutput::DoFCode(TCNC_data& Data) {
    double feed = 0;
    if (!View || machineData == nullptr || !ViewFeed(*machineData, Data.G, Data.F, LastControllerF, feed))
        return;
    View->SetFeed(feed);
    // The feed is read back from the view, so the next call to ViewFeed starts from what the view
    // holds rather than from what was asked for.
    LastControllerF = View->Feed();
}

// ---- state ---------------------------------------------------------------------------------------

void T2D3DOutput::SetUnits(TUnits newUnits) {
    TBasicOutput::SetUnits(newUnits);
    if (View) View->SetMetric(newUnits == Metric);
}

void T2D3DOutput::SetCycleState(TCycleState StateChange) {
    TBasicOutput::SetCycleState(StateChange);
    if (!View) return;
    // The view knows three states: 1 for running or single stepping, 2 for paused and 0 for
    // everything else.
    View->SetCycle(StateChange == csRunning || StateChange == csSingleStepping ? 1
                   : StateChange == csPaused                                   ? 2
                                                                               : 0);
}

void T2D3DOutput::SetSingleStep(bool Value) {
    TBasicOutput::SetSingleStep(Value);
    FirstSingleStep = Value;
}

// In single-step mode one call gets through, the first after Execute or SetSingleStep(true). It
// clears FirstSingleStep, so further calls return until the flag is set again.
void T2D3DOutput::CallTheNextBlock() {
    if (FSingleStep && !FirstSingleStep) return;
    FirstSingleStep = false;
    PostNextBlock();
}

void T2D3DOutput::PostNextBlock() {
    ReportBlockDone(oDraw2D3D);
}

void T2D3DOutput::Execute() {
    T = 0;
    stopped = false;
    Rewound = false;
    FirstSingleStep = true;
    DoneFirstRefCall = false;
    if (View) {
        // A first block without X, Y or Z starts where the tool stands.
        double x = 0, y = 0, z = 0, dx = 0, dy = 0, dz = 0, sx = 1, sy = 1, sz = 1;
        View->GetPos(x, y, z);
        View->AutoDatumPos(dx, dy, dz);
        View->DatumSense(sx, sy, sz);
        // Turns the view's position into program co-ordinates by removing the datum and applying
        // each axis's sense. With the tool at 30, the datum at 10 and a sense of -1, the last X
        // becomes -20. This is done before the base class's Execute so that the first block finds
        // it.
        Remember((x - dx) * sx, (y - dy) * sy, (z - dz) * sz);
    }
    TBasicOutput::Execute();
}

void T2D3DOutput::Stop() {
    TBasicOutput::Stop();
    // The move under way ends with the run.
    if (View) View->Stop();
}

void T2D3DOutput::Rewind() {
    Rewound = true;
    // The picture is saved beside the program under the same name, part.fnc giving part.bmp, and
    // before the base class rewinds.
    if (View && !NCFileName.empty() && View->AutoSaveBitmap())
        View->SaveBitmap(vcl::ChangeFileExt(NCFileName, ".bmp"));
    TBasicOutput::Rewind();
}

void T2D3DOutput::Set_Material(double Xpos, double Ypos, double X, double Y, double Z) {
    TBasicOutput::Set_Material(Xpos, Ypos, X, Y, Z);
    if (!View) return;
    // The base class has received the size as given; validation comes before the view gets it. The
    // datum is redrawn last, once the new billet is set.
    Validate_Material(X, Y, Z);
    View->SetBillet(Xpos, Ypos, X, Y, Z);
    View->RedrawDatum();
}

void T2D3DOutput::HiliteLine(void*, int32_t CNCLine) {
    if (View) View->HighLite(CNCLine);
}

void T2D3DOutput::SetupTooling(int32_t ToolNumber) {
    TBasicOutput::SetupTooling(ToolNumber);
    // FInitialised is set at the very end of Initialise, so tool changes are not passed on before
    // a machine has been loaded.
    if (View && FInitialised) View->ToolDataChanged(ToolNumber);
}

void T2D3DOutput::DrawDatum() {
    if (View) View->ShowDatum();
}
