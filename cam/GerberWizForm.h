// "PCB Manufacture Wizard": seven pages without tabs leading from a Gerber artwork (and a drill file)
// to an isolation milling and drilling program, with the board in a 3D view beside them.
#pragma once

#include "cam/PcbWizard.h"
#include "platform/scene/Camera.h"
#include "platform/scene/DirectOpenGL.h"
#include "platform/scene/Material.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneViewer.h"

#include <QDialog>

#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;

class TGWizForm : public QDialog {
public:
    explicit TGWizForm(QWidget* parent = nullptr);
    ~TGWizForm() override;

    TPcbWizard Wizard;
    std::string GerberFile;
    bool Cutvane = false; // run by the main window: the program goes back to it
    std::vector<std::string> CNCStrings;

    // Host properties (mm).
    void SetUnits(TUnits U);
    double LastDepth() const;
    void SetDepth(double v);
    double LastDiam() const;
    void SetDiam(double v);
    double LastRetract() const;
    void SetRetract(double v);
    void SetBilletSize(double x, double y);
    double BilletSizeX() const { return Wizard.BilletX; }
    double BilletSizeY() const { return Wizard.BilletY; }
    int32_t LastCutter() const;
    void SetCutterTool(int32_t Tool);
    int32_t LastPilotDrill() const;
    void SetPilotDrill(int32_t Tool);
    bool PilotOnlyMode() const;
    void SetPilotOnly(bool On);
    bool IsCutCCW() const;
    void SetCutCCW(bool On);
    void SetMaxima(int32_t MaxSpeed, int32_t MaxFeed);

    // Loads the artwork; a failure says "Open failed ..." with its reason and keeps the board shown.
    bool LoadGerber(const std::string& FileName);
    void ShowPage(int Index);
    int PageIndex() const;
    void NextClick();
    void PrevClick();
    void CalculateClick();
    void CreateCNC(const std::string& FileName);
    gls::TGLSceneViewer* View() const { return SceneViewer; }

    // The drill groups as the page lists them: a check box, a "Tool." label and a tool choice per group.
    QWidget* DrillBox = nullptr;
    // The speed and feed entries per tool.
    QWidget* SpeedFeedBox = nullptr;
    QLabel* Calculating = nullptr; // "Calculating . . . Please wait"
    QProgressBar* Progress = nullptr;
    // Whether the cutter paths are drawn now.
    bool CutterPathShown() const { return FCutterPathShown; }
    // Ctrl+click at a view position: the hole there switches between drilled and left out; false
    // when no hole is there.
    bool ToggleHoleAt(int X, int Y);
    // The hole a picked object stands for (group, hole), or {-1, -1}.
    std::pair<int, int> HoleOf(const gls::TGLBaseSceneObject* Object) const;
    gls::TGLBaseSceneObject* HoleObject(int Group, int Hole) const;
    // The view's navigation (as the mouse drives it).
    void ViewMouseDown(vclui::VirtualKeys::TShiftState Shift, int X, int Y);
    void ViewMouseMove(vclui::VirtualKeys::TShiftState Shift, int X, int Y);
    void ViewMouseWheel(int Delta);
    gls::TGLCamera* ViewCamera() const { return Camera; }
    gls::TGLDummyCube* ViewTarget() const { return CameraTarget; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildScene();
    void FillDrillList();
    void FillSpeedFeedList();
    void ShowCutterPath(bool Show);
    void RenderCutterPath();
    // A board point where the view shows it: turned over for the solder side.
    gls::TAffineVector Place(double X, double Y) const;
    void ShowBillet();
    void RebuildScene();
    void AimCamera();
    TPcbJob JobFromControls();

    gls::TGLScene Scene;
    gls::TGLMaterialLibrary Materials;
    gls::TGLDummyCube* CameraTarget = nullptr;
    gls::TGLCamera* Camera = nullptr;
    gls::TGLExtrusionSolid* Circuit = nullptr;
    gls::TGLCube* CircuitBoard = nullptr;
    gls::TGLDummyCube* Drills = nullptr;
    gls::TGLDirectOpenGL* CutterPath = nullptr;
    gls::TGLLightSource* Lamp = nullptr;
    bool FCutterPathShown = false;
    bool FMouseDown = false, FXYMode = true;
    int FMX = 0, FMY = 0;
    gls::TGLSceneViewer* SceneViewer = nullptr;

    QStackedWidget* Pages = nullptr;
    QPushButton *NextButt = nullptr, *PrevButt = nullptr, *CreateCNCButt = nullptr;
    QDoubleSpinBox *BilletXEdit = nullptr, *BilletYEdit = nullptr, *DiamEdit = nullptr, *DepthEdit = nullptr,
                   *RetractEdit = nullptr, *DrillDepthEdit = nullptr;
    QRadioButton *ComponentSide = nullptr, *SolderSideButt = nullptr;
    QComboBox *TurnChoice = nullptr, *ToolNo = nullptr, *PassesChoice = nullptr, *PercentChoice = nullptr,
              *PilotToolNo = nullptr;
    QCheckBox *AdditionalPasses = nullptr, *PilotOnly = nullptr, *OutputCutterPath = nullptr,
              *OutputDrilling = nullptr, *SpotDrill = nullptr, *CutCCW = nullptr;
    QLabel* Warning = nullptr;
};
