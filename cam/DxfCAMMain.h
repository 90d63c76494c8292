// The drawing-import wizard: ImportDXF and its form TCAMMain, the drawing in the CAD control on the
// left with its zoom and pan toolbar, one wizard page at a time on the right.
#pragma once

#include "cam/CutTypeUnit.h"
#include "cam/DxfCAMEntry.h"
#include "cam/ImportWizLayers.h"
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

// A page of the wizard that the layers page leads to (billet, cut list, post); it says when Next may
// be pressed and is set up when shown and restored when returned to.
class TImportPage : public QFrame {
    Q_OBJECT
public:
    TImportPage(const QString& title, QWidget* parent);
    std::function<void(void* Sender)> OnReady;
    virtual void Initialise() {}
    virtual void BackTrack() {}
    dev::TVecadControl* VeCAD = nullptr;
};

// The post page as the form uses it: output file, retract height, animation and the billet warning.
class TImportPostPage : public TImportPage {
    Q_OBJECT
public:
    explicit TImportPostPage(QWidget* parent);
    std::string OutputFileName;
    bool OutputUpToDate = true;
    double RetractHeight = 3.0;
    bool Animation = false;
    int32_t AnimationSpeed = 1; // 1-20
    // The warning "WARNING - Move(s) exceed billet size." with a label per axis (X, Y, Z).
    void ShowWarning(int axis);
    void ClearWarning();
    bool WarningVisible() const;
    bool AxisLabelVisible(int axis) const;
    // Posts the program (the page's own work); the form is told through OnPosted.
    std::function<void()> PostOutput;
    QPushButton* PostOutputButt = nullptr;
    QFrame* WarningPanel = nullptr;
    std::array<QLabel*, 3> AxisLabels{};
};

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
    TImportPage* IWBillet = nullptr;
    TImportPage* AddCutType = nullptr;
    TImportPostPage* PostProcessor = nullptr;
    std::vector<QWidget*> Frames;
    int32_t FCurrFrame = -1;
    QImage DatumImage, ToolImage;

    // What the billet page keeps: origin (X, Y) and size; zero until it is set.
    double BilletOriginX = 0, BilletOriginY = 0;
    TBilletDim BilletDim;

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
