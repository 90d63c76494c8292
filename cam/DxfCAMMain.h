// The drawing-import wizard: ImportDXF and its form TCAMMain, the drawing in the CAD control on the
// left with its zoom and pan toolbar, one wizard page at a time on the right.
#pragma once

#include "cam/CutTypeUnit.h"
#include "cam/DxfCAMEntry.h"
#include "cam/ImportWizBillet.h"
#include "cam/ImportWizLayers.h"
#include "cam/PicUnit.h"
#include "cam/WMAddCutType.h"
#include "cam/WMPostProcess.h"
#include "cam/WMSelectEnts.h"
#include "platform/app/Timer.h"
#include "platform/devices/VecadControl.h"

#include <QDialog>
#include <QFrame>
#include <QImage>

#include <array>
#include <bitset>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolBar;
class QToolButton;
class QWidget;

class TCAMMain : public QDialog {
    Q_OBJECT
public:
    explicit TCAMMain(QWidget* owner = nullptr);
    ~TCAMMain() override;

    static constexpr int32_t HelpContext = 903;
    static constexpr double MinZoomScale = 0.01; // zoom in stops below this many units per pixel
    static constexpr double MaxZoomScale = 0.5;

    void SetInfoProc(TInfoProc AInfoProc);
    void SetMetric(bool Value);
    void SetImportFile(const std::string& Value) { FImportFile = Value; }
    bool Metric() const { return FMetric; }
    const TBilletDim& Extents() const { return FExtents; }
    const std::string& CNCFile() const { return FCNCFile; }

    // The first paint's work: loads the drawing, lists its layers and fits the view.
    void FormPaint();
    void InitFrames();
    void InitFrame(int32_t tag);
    void BtnNextClick();
    void BtnBackClick();
    void FrameReady(void* Sender);
    void DoPointStyle();
    // Model length of one window pixel.
    double Scale() const;
    // Zoom and pan buttons pressed and released.
    void ZoomPress(int32_t tag);
    void ZoomRelease();
    void ClickTimer();
    bool Pan(int32_t tag);
    // The overlays on every paint of the CAD view.
    void VecadPaint(QPainter& painter, int32_t mode, int32_t width, int32_t height, double scale);
    // Half size in pixels of the origin picture: width / (scale * 20), within G div 150 .. G div 35.
    static int32_t DatumHalfSize(int32_t pictureWidth, double scale, int32_t width, int32_t height);
    void StartSimulation();
    void OutputMoveEvent(void* Sender, TMachiningItem* Item);
    void PostComplete(QObject* Sender);
    void ShowCutType(void* Sender, int32_t Index);
    void SelectClose();
    void CutChange();
    // Posting or generating: only Escape and the animation speed act.
    bool Busy() const;
    void HideCutLayers();
    void ClearLayer(int32_t hLayer);
    void LoadProgress(int32_t mode, int32_t step, int32_t percent);
    void RegenProgress(int32_t step, int32_t percent);

    // Controls and pages.
    dev::TVecadControl* Vecad = nullptr;
    QWidget* PanelRight = nullptr;
    QWidget* PanelBtns = nullptr;
    QPushButton *BtnBack = nullptr, *BtnNext = nullptr, *BtnCancel = nullptr;
    QToolBar* ToolBarZoom = nullptr;
    QToolButton *TBtnZWindow = nullptr, *TBtnZExtents = nullptr, *TBtnZPlus = nullptr, *TBtnZMinus = nullptr;
    QToolButton *TBtPUp = nullptr, *TBtPDown = nullptr, *TBtPLeft = nullptr, *TBtPRight = nullptr;
    QWidget* StatusPanel = nullptr;
    QLabel* ProgressLabel = nullptr;
    QProgressBar* Progress = nullptr;
    vcl::TTimer Click;
    int32_t ClickTag = 0;
    TIWLayers* IWLayers = nullptr;
    TIWBillet* IWBillet = nullptr;
    TWizAddCutType* AddCutType = nullptr;
    TWizSelectEnts* SelectEnts = nullptr;
    TWizPostProcess* PostProcessor = nullptr;
    std::unique_ptr<TPicModule> FPicModule;
    std::vector<QWidget*> Frames;
    int32_t FCurrFrame = -1;
    QImage DatumImage, ToolImage;

    std::unique_ptr<TPathGenerator> PathGen;
    bool FirstPaint = true;
    std::array<float, 3> CurrentToolPos{}, LastToolPos{};
    double CurrentToolRadius = 0;
    int32_t hSimulationLayer = 0;
    int32_t AnimationCount = 0;
    double CutRetract = 3.0;
    int32_t FResultLayerID = 0, FCenterLayerID = 0;
    // The last move left the billet in these axes.
    std::bitset<3> LastMoveOutside;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BackRule();
    void ShowPage(int32_t index);
    bool PageVisible(int32_t index) const;

    TInfoProc FInfoProc;
    bool FMetric = true;
    TBilletDim FExtents;
    std::string FCNCFile, FImportFile;
    bool FShown = false;
};

// The running wizard (one at a time).
extern TCAMMain* CAMMain;
