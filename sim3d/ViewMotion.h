// What a machine link asks of the 3D view's machine, in plain numbers, so that links written against
// the core's types never meet the view's own ones. Millimetres in machine co-ordinates unless said.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TMorvisFrame;
class QWidget;

class IViewMotion {
public:
    virtual ~IViewMotion() = default;
    virtual TMorvisFrame* Frame() = 0;
    // Loads the machine model library; false when it cannot be loaded.
    virtual bool LoadMachine(const std::string& DLLName) = 0;
    virtual bool Linear(double X, double Y, double Z) = 0;
    virtual bool Rapid(double X, double Y, double Z) = 0;
    virtual bool Arc(double X, double Y, double Z, double I, double J, double K, double R, double A,
                     int32_t Plane) = 0;
    virtual void HomeAxis(int32_t Axis) = 0;
    virtual void LinearJog(int32_t Axis, double Value) = 0;
    virtual void MoveRel(int32_t Axis, double Target) = 0;
    virtual bool Moving() = 0;
    virtual void Stop() = 0;
    virtual bool GetPos(double& X, double& Y, double& Z) = 0;
    virtual void GetLastXYZ(double& X, double& Y, double& Z) = 0;
    virtual void SetFeed(double F) = 0;
    virtual double Feed() = 0;
    virtual void SetMFO(double Percent) = 0;
    virtual void SetMSO(double Percent) = 0;
    // 0 stopped, 1 running, 2 paused.
    virtual void SetCycle(int32_t State) = 0;
    virtual void SetTurbo(bool On) = 0;
    virtual bool AutoDatum() = 0;
    virtual void SetAutoDatum(bool On) = 0;
    // The machine position of the auto datum (the billet corner the datum is set to).
    virtual void AutoDatumPos(double& X, double& Y, double& Z) = 0;
    // Per axis 1 when the machine position grows with the datum-relative one, -1 when the model's
    // axis runs against the billet (as of the last AutoDatumPos).
    virtual void DatumSense(double& X, double& Y, double& Z) { X = Y = Z = 1; }
    virtual void SetTool(int32_t Tool) = 0;
    virtual void ToolDataChanged(int32_t Tool) = 0;
    // Direction 1 clockwise, -1 anticlockwise, 0 stopped; Speed in revolutions a minute.
    virtual void SetSpindle(int32_t Direction) = 0;
    virtual void SetSpeed(double Speed) = 0;
    virtual double Speed() = 0;
    virtual bool GuardOpen() = 0;
    virtual void SetGuardOpen(bool Open) = 0;
    virtual void SetBillet(double PosX, double PosY, double SizeX, double SizeY, double SizeZ) = 0;
    virtual void SetCurrentLine(int32_t Line) = 0;
    virtual void UpdateGM(double G, double M) = 0;
    virtual void ShowDatum() = 0;
    virtual std::string VersionText() = 0;
    virtual void SetCaption(const std::string& Caption) = 0;
    virtual void SetIniFile(const std::string& IniFile) = 0;
    virtual void SetMetric(bool Metric) = 0;
    // What the drawing output asks besides the moves: the tool path of an editor line (counted from
    // 0), the billet picture, and the datum marker redrawn for a new billet as "Datum" stands.
    virtual void HighLite(int32_t CNCLine) { (void)CNCLine; }
    virtual bool AutoSaveBitmap() { return false; }
    virtual bool SaveBitmap(const std::string& FileName) {
        (void)FileName;
        return false;
    }
    virtual void RedrawDatum() {}

    std::function<void()> OnPosChange;
    std::function<void(int32_t Index, int32_t& CutterType, double& Diameter, double& Length, double& Offset,
                       double& FluteLen, double& Angle)>
        OnNeedTool;
    std::function<void(int32_t& Tool)> OnCurrentTool;
    std::function<void(const std::string& Message)> OnForceStop;
    std::function<void(int32_t Line)> OnNeedEditor;
    std::function<void(double& X, double& Y, double& Z)> OnOffsets;
    std::function<void(double& PosX, double& PosY, double& DefX, double& DefY, double& DefZ)> OnMaterialPos;
    std::function<void(double X, double Y)> OnBilletPosChange;
    std::function<void()> OnAutoDatumChange;
};

// The view of a frame the caller keeps (tests, an off-screen run).
std::unique_ptr<IViewMotion> MakeFrameMotion(TMorvisFrame& Frame);
// A view without a window, with a frame of its own.
std::unique_ptr<IViewMotion> MakeOffscreenMachine();
// The view in its own machine window ("Morvane VR"), owned by the returned object.
std::unique_ptr<IViewMotion> MakeMachineWindow(QWidget* Owner);
// The drawing output's views: 3D and 2D only, with the automatic datum, in their own window
// ("Simulation") or without one.
std::unique_ptr<IViewMotion> MakeDrawWindow(QWidget* Owner);
std::unique_ptr<IViewMotion> MakeOffscreenDrawing();
