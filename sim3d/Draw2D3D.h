// T2D3DOutput: the block sink that draws the program on the 3D view without a machine, in program
// co-ordinates relative to the billet's datum, in the 3D and 2D views only.
#pragma once

#include "interpreter/BasicOutput.h"
#include "sim3d/ViewMotion.h"

#include <memory>
#include <string>

class QWidget;

class T2D3DOutput : public TBasicOutput {
public:
    explicit T2D3DOutput(void* AOwner = nullptr);
    ~T2D3DOutput() override;

    // The view the output draws on; Initialise makes the drawing window when none was given.
    std::unique_ptr<IViewMotion> View;
    // The window the drawing window is owned by (may be null).
    QWidget* WindowOwner = nullptr;
    std::string LibraryPath;

    // The last drawn end point and arc, program co-ordinates plus the G92 offsets.
    double lastX = 0, lastY = 0, lastZ = 1000;
    double LastI = 0, LastJ = 0, LastK = 0, LastArcAngle = 0, LastArcRadius = 0;
    int32_t T = 0; // the tool of the last M6 block
    bool Rewound = false;
    double LastControllerF = -1;
    bool FirstSingleStep = false, DoneFirstRefCall = false;
    bool FInitialised = false;
    bool Initialised() const { return FInitialised; }

    // ---- overrides ----
    void SetUnits(TUnits newUnits) override;
    void DoRapid(double x, double y, double z) override;
    void DoLinear(double x, double y, double z) override;
    void DoArc(double x, double y, double z, double i, double j, double k, long double arcAngle,
               long double ArcRadius) override;
    void DoReference(double x, double y, double z) override;
    void DoGCode(TCNC_data& Data) override;
    void DoMCode(int32_t& MCode) override;
    void DoSCode(TCNC_data& Data) override;
    void DoTCode(TCNC_data& Data) override;
    void DoFCode(TCNC_data& Data) override;
    void SetCycleState(TCycleState StateChange) override;
    void SetSingleStep(bool Value) override;
    void CallTheNextBlock() override;
    void PostNextBlock() override;
    bool Initialise() override;
    void Do_It(TCNC_data Data) override;
    void Execute() override;
    void Stop() override;
    void Rewind() override;
    void Set_Material(double Xpos, double Ypos, double X, double Y, double Z) override;
    void HiliteLine(void* sender, int32_t CNCLine) override;
    void SetupTooling(int32_t ToolNumber) override;

    // ---- own operations ----
    // Adds the G92 offsets to each given co-ordinate; a missing one takes the last value.
    void Convert(double& X, double& Y, double& Z) const;
    void Convert(double& X, double& Y, double& Z, double& I, double& J, double& K) const;
    void DrawDatum();
    // Machines whose arcs in the XZ plane turn the other way.
    static bool MirrorsPlane18(const std::string& MachineName);

private:
    void Remember(double X, double Y, double Z);
};
