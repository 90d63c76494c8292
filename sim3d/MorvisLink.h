// TMorvisLink: the simulated machine. It runs the core's blocks on the 3D view's machine model instead
// of a controller: on the machine road (auto datum off) through the base class's conversion to counts,
// on the datum road (auto datum on) in millimetres relative to the billet's datum.
#pragma once

#include "core/BasicMachine.h"
#include "sim3d/ViewMotion.h"

#include <memory>
#include <string>

class QWidget;
namespace vcl {
class TTimer;
}

class TRead_Machinedata_file;
class TToolOffsets;

// The view's cutter ordinal of a tool library cutter type.
int32_t ViewCutterType(TCutterTypes Type);
// The machine model library the definition names, else the same name beside the program's INI;
// empty when neither exists.
std::string FindMachineLibrary(const TRead_Machinedata_file* MachineData);
// The file name of the library the definition names, without its folder.
std::string MachineLibraryName(const TRead_Machinedata_file* MachineData);
// The view's tool of a tool table entry; nothing for an index the table does not hold.
void FillViewTool(const TToolOffsets* Tools, int32_t Index, int32_t& Type, double& Diameter, double& Length,
                  double& Offset, double& FluteLen, double& Angle);
// The feed the view takes for a block in millimetres (a rapid or reference move the machine's Z
// rate, else F limited by the largest axis rate); false when it stays as it is.
bool ViewFeed(const TRead_Machinedata_file& MachineData, int32_t G, double F, double LastF, double& NewF);
// What an M code does on the view: the spindle (M2, M5, M15, M30 stop; M3, M13 clockwise; M4, M14
// anticlockwise, from StartSpeed when no speed is set and StartSpeed is above 0) and the guard
// (M38 opens, M39 closes).
void ViewMCode(IViewMotion& View, int32_t MCode, double StartSpeed);

class TMorvisLink : public TBasicMachine {
public:
    explicit TMorvisLink(void* AOwner);
    ~TMorvisLink() override;

    // The view the link drives; Initialise makes the machine window when none was given.
    std::unique_ptr<IViewMotion> View;
    // The window the machine window is owned by (may be null).
    QWidget* WindowOwner = nullptr;
    // The machine model library Initialise found; empty until then.
    std::string LibraryPath;
    bool FInitialised = false;
    bool FEstop = false;
    bool FirstSingleStep = false;
    bool DoneFirstRefCall = false;
    bool AutoMoveSent = false;
    double LastControllerF = -1;
    long double LastXCNC = 9e9, LastYCNC = 9e9, LastZCNC = 9e9;
    TXYZPos AutoOffset{};
    // How each axis runs against the datum-relative position (the view's DatumSense).
    TXYZPos AutoSense{1, 1, 1, 1};
    double BPosX = 0, BPosY = 0, BWidth = 0, BHeight = 0, BTop = 0;
    EErrorNotify OnForceStopError;
    std::function<void(void* Sender, int32_t LineNumber)> OnNeedEditor;
    std::function<void(void* Sender, double X, double Y)> OnBilletPosChange;

    bool Initialised() const { return FInitialised; }
    // The library the machine definition names, else the same name beside the program's INI; empty
    // when neither exists.
    std::string FindLibrary() const;

    // ---- overrides ----
    void SetFeed(int32_t f) override;
    void SetSpeed(int32_t s) override;
    void SetMFO(int32_t newMFO) override;
    void SetMSO(int32_t newMSO) override;
    void SetTurbo(bool turbo) override;
    void SetCycleState(TCycleState StateChange) override;
    bool GetInPosition() override;
    void PositionCheck(void* Sender) override;
    bool EStop() override;
    void SetSingleStep(bool Value) override;
    void DoTCode(TControl_data& data) override;
    void DoSCode(TControl_data& data) override;
    void DoFCode(TControl_data& data) override;
    void DoLinear(int32_t X, int32_t Y, int32_t Z, int32_t IV, int32_t LineNumber) override;
    void DoRapid(int32_t X, int32_t Y, int32_t Z, int32_t IV, int32_t LineNumber) override;
    void DoArc(int32_t X, int32_t Y, int32_t Z, int32_t I, int32_t J, int32_t K, int32_t arcRadius,
               long double arcAngle, int32_t Plane, int32_t LineNumber) override;
    void DoReference(int32_t X, int32_t Y, int32_t Z, int32_t IV) override;
    void SetTool(int32_t t) override;
    bool Initialise() override;
    void CallTheNextBlock() override;
    void Get_Pos(TXYZ_Data& result) override;
    void Do_It(const TCNC_data& data) override;
    void Execute() override;
    void Stop() override;
    void DoMCode(int32_t& MCode) override;
    void Home(int32_t Axis) override;
    bool Jog(int32_t axis, int32_t feed, bool direction) override;
    void Jog_step(int32_t axis, int32_t feed, double step) override;
    void Set_Material(double PosX, double PosY, double SizeX, double SizeY, double SizeZ) override;
    bool Safe() override;
    bool Ready() override;
    void SetupTooling(int32_t toolNumber) override;
    void IdleNotify(void* Sender, int32_t Idle) override;
    void About(std::string& text) override;
    void GetPosOnly(TXYZPos& pos) override;
    void OffsetChanged() override;
    bool HomeAxis(int32_t axis) override;

    // ---- own operations ----
    void ConvertToAutoDatumCoords(const TCNC_data& WorkPieceData, TCNC_data& ConvertedData) const;
    void CalAutoDatumAbsPos(TXYZPos& Position) const;
    void GetAutoDatumPos(void* Sender);
    bool Send_It_CNC(const TCNC_data& data);
    bool GetPos(double& X, double& Y, double& Z);
    void GetLastXYZ(double& X, double& Y, double& Z);
    void DoHighLite(void* Sender, int32_t CNCLine);

private:
    bool DoGCodeCNC(const TCNC_data& data);
    void GetLastCNC(double& X, double& Y, double& Z);
    // Reports the block done unless its move was stopped.
    void MoveDone(bool Completed);
    double CountsPerMM(int axis) const;
    void StartPositionCheck(bool On);
    bool FPositionChecking = false;
    bool FStepping = false; // a step jog is under way
    std::unique_ptr<vcl::TTimer> FStepTimer;
};
