// The drawing-import wizard's billet page: the block of material as width, depth and height with its
// origin in drawing co-ordinates, typed, auto-sized or dragged by grips in the CAD view, shown in a
// small 3D preview; on leaving, the drawing's entities become the joined result layer.
#pragma once

#include "cam/BilletLayer.h"
#include "platform/devices/VecadControl.h"

#include <QFrame>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TSpinSliderEdit;

namespace gls {
class TGLScene;
class TGLSceneViewer;
class TGLCube;
class TGLLines;
class TGLCamera;
} // namespace gls

class TIWBillet : public QFrame {
    Q_OBJECT
public:
    explicit TIWBillet(QWidget* parent = nullptr);
    ~TIWBillet() override;

    static constexpr int32_t HelpContext = 904;
    static constexpr double DesignedMax = 5000;

    void SetVeCAD(dev::TVecadControl* Value);
    void SetMetric(bool Value) { FMetric = Value; }
    std::function<void(void* Sender)> OnReady;
    // The machine travel (X, Y, Z) that bounds the billet.
    TBilletDim Travel;

    void Reset() { FInputLayerID = 0; }
    void Initialise(int32_t AInputLayerID);
    void BackTrack();
    void GetExtents(bool AutoSize);
    void DrawBillet();
    void ShowAll();
    int32_t GetResultLayerID();
    TBilletDim GetBilletDim() const;
    TDPoint GetOriginP() const { return {BilletOX, BilletOY}; }
    // Grip drags in drawing units (left button).
    void VeCADMouseDown(int32_t button, double x, double y);
    void VeCADMouseMove(double x, double y);
    void VeCADMouseUp();
    bool Moving() const { return FMoving; }
    bool Resizing() const { return FResizing; }
    // The marker line of dimension 0 width, 1 depth, 2 height is red (focused).
    bool MarkerRed(int32_t dim) const;

    QLabel* LabelInfo = nullptr;
    TSpinSliderEdit *EditWidthB = nullptr, *EditDepthB = nullptr, *EditHeightB = nullptr;
    TSpinSliderEdit *EditOriginX = nullptr, *EditOriginY = nullptr;
    QCheckBox *CBOrigOrigin = nullptr, *AutoJoin = nullptr, *CBUseDrawExtents = nullptr;
    QGroupBox* GBOrigin = nullptr;
    QPushButton* BtnAutoSize = nullptr;
    gls::TGLSceneViewer* Viewer = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CBOrigOriginClick();
    void MarkDimension(int32_t dim, bool red);
    dev::TVecad& Doc() { return FVeCAD->Document(); }

    dev::TVecadControl* FVeCAD = nullptr;
    int32_t FInputLayerID = 0;
    bool Updating = false;
    double BilletOX = 0, BilletOY = 0;
    bool FMoving = false, FResizing = false;
    TDRect LExtents;
    bool FMetric = true;
    dev::TVecadControl::TMouseEvent FPrevDown, FPrevMove, FPrevUp;

    std::unique_ptr<gls::TGLScene> Scene;
    gls::TGLCube* Billet = nullptr;
    std::array<gls::TGLLines*, 3> Dims{};
    gls::TGLCamera* Camera = nullptr;
};
