// The drawing-import wizard's post page: output folder and name, retract height and arc fitting;
// "Check Output" posts while the form animates every move and warns of moves outside the billet,
// "Post Output" posts (when not posted already) and lets the form close the wizard.
#pragma once

#include "cam/CutTypeUnit.h"
#include "cam/PostProcForm.h"
#include "platform/devices/VecadControl.h"

#include <QFrame>

#include <array>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;
class TPostProcWindow;
class TSpinSliderEdit;

class TWizPostProcess : public QFrame {
    Q_OBJECT
public:
    explicit TWizPostProcess(QWidget* parent = nullptr);
    ~TWizPostProcess() override;

    void SetVeCAD(dev::TVecadControl* Value) { FVeCAD = Value; }
    void SetPathGen(TPathGenerator* Value) { FPathGen = Value; }
    void SetMetric(bool Value) { FMetric = Value; }
    std::function<void(void*Sender)> OnReady, OnSimulate;
    // After each post that was written; Sender is the button pressed.
    std::function<void(QObject* Sender)> OnPosted;

    void Initialise(int32_t ResultLayerID, int32_t CenterLayerID, TDPoint OriginP,
                    const TBilletDim& BilletSize);
    void SetFileName(const std::string& Value);
    std::string GetFileName() const;
    // Posts when the output is not up to date; false when nothing was written (refused, not replaced,
    // failed: the reason has been shown).
    bool PostProcess();
    void CheckOutputClick();
    void PostOutputClick();
    void BtnBrowseClick();
    void ClearWarning();
    void ShowWarning(int32_t axis);
    bool WarningVisible() const;
    bool AxisLabelVisible(int32_t axis) const;
    double RetractHeight() const;
    void SetRetractHeight(double Value);
    int32_t AnimationSpeedPosition() const;
    // A post is running (with or without animation): only Escape and the speed act meanwhile.
    bool Busy() const { return FBusy; }
    bool PostDirty = true;
    bool Animate = false;
    TPostProc& PostProc() { return *FPostProc; }
    // The dialect's post file; empty (the built-in dialect) unless a test sets one.
    std::string PostFile;

    QLabel* LabelFilename = nullptr;
    QLineEdit* EditFileName = nullptr;
    QToolButton* BtnBrowse = nullptr;
    TSpinSliderEdit* RetractHeightEdit = nullptr;
    QCheckBox* cbConvertToArcs = nullptr;
    QPushButton *CheckOutputButt = nullptr, *PostOutputButt = nullptr;
    QWidget* AnimationPanel = nullptr;
    QSlider* AnimationSpeed = nullptr;
    QWidget* WarningPanel = nullptr;
    std::array<QLabel*, 3> AxisLabels{};

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetBusy(bool busy);

    dev::TVecadControl* FVeCAD = nullptr;
    TPathGenerator* FPathGen = nullptr;
    std::string FFileName;
    bool FMetric = true;
    std::unique_ptr<TPostProc> FPostProc;
    std::unique_ptr<TPostProcWindow> FPostWindow;
    TBilletDim FBilletSize;
    TDPoint FOriginP;
    bool FBusy = false;
    // The output names the user has agreed to write over.
    std::string FConfirmedName;
};
