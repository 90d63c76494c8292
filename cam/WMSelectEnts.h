// The drawing-import wizard's cut editor: picks the entities one cut machines (clicks, a dragged
// rectangle or all at once), its tool, depth, step-over, raster angle and description; Apply
// generates the toolpaths to look at, OK stores the cut, Cancel leaves it as it was.
#pragma once

#include "cam/ContourNesting.h"
#include "platform/devices/VecadControl.h"

#include <QFrame>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QGroupBox;
class TSpinSliderEdit;

class TWizSelectEnts : public QFrame {
    Q_OBJECT
public:
    explicit TWizSelectEnts(QWidget* parent = nullptr);
    ~TWizSelectEnts() override;

    static constexpr int32_t HelpContext = 905;
    static constexpr int32_t HighlightColour = 3;
    static constexpr int32_t SelectedColour = 1;

    void SetVeCAD(dev::TVecadControl* Value);
    void SetPathGen(TPathGenerator* Value) { FPathGen = Value; }
    void SetMetric(bool Value);
    bool Metric() const { return FMetric; }
    std::function<void(void*Sender)> OnReady, OnChange, OnCloseDown;

    void ReadAvailableTools();
    void Initialise(int32_t Index, int32_t aInputLayerID, int32_t aCenterLayerID);
    // Escape while the editor is shown: a running generation stops and the editor cancels.
    void Cancel();
    void Reset() {}
    bool Adding() const { return FAdding; }
    void ClearAdding() { FAdding = false; }
    bool CutChanged() const { return FCutChanged; }
    bool Generating() const { return FGenerating; }
    const TCutTypeObj& Cut() const { return *FCutTypeObj; }
    TCutTypeObj& Cut() { return *FCutTypeObj; }
    const std::vector<int32_t>& AvailableTools() const { return FAvailableTools; }

    // The CAD view's mouse in drawing units and pixels (left button 1; flags 1 on mouse up removes).
    void VeCADMouseDown(int32_t button, double x, double y, int32_t px, int32_t py);
    void VeCADMouseMove(int32_t button, double x, double y);
    void VeCADMouseUp(int32_t flags);
    bool SelectingRect() const { return SelectRect; }

    void BtnSelectAllClick();
    void BtnDeselectAllClick();
    void BtnApplyClick();
    void BtnOKClick();
    void BtnCancelClick();
    void BtnUpdateDescrClick();
    void DoMoveUp();
    void DoMoveDown(int32_t k);
    void ReBuildTree();
    // The pop-up as it stands for the selected node: "Move Up Level" and the "Index n" entries.
    bool MoveUpEnabled() const;
    std::vector<bool> MoveDownEntries() const;

    QLabel *LabelType = nullptr, *ImageType = nullptr, *LToolDiameter = nullptr, *LabelPerc = nullptr;
    QComboBox* ToolNoList = nullptr;
    TSpinSliderEdit* EditDepthCut = nullptr;
    QSpinBox* EditRasterAngle = nullptr;
    QWidget* RasterPanel = nullptr;
    QGroupBox* GBStepOver = nullptr;
    QSlider* StepOver = nullptr;
    QLineEdit* EditDesc = nullptr;
    QToolButton *BtnUpdateDescr = nullptr, *BtnAdvanced = nullptr;
    QPushButton *BtnSelectAll = nullptr, *BtnDeselectAll = nullptr;
    QCheckBox* CBAutoArrange = nullptr;
    QTreeWidget* TreeView = nullptr;
    QMenu* TreePopup = nullptr;
    QLabel* CalculatingPanel = nullptr;
    QPushButton *BtnOK = nullptr, *BtnCancel = nullptr, *BtnApply = nullptr;
    QWidget* Panel5 = nullptr;

private:
    dev::TVecad& Doc() { return FVeCAD->Document(); }
    int32_t EligibleLayer() const;
    bool ToolSelected() const;
    // A tool is chosen and its diameter is above 0.
    bool ToolCuts() const;
    void ToolNoListChange();
    void UpdateDescription();
    void EditChange(QObject* Sender);
    void CheckReady();
    void SetCutChanged(bool Value);
    void DisableAll();
    void EnableAll();
    void DoSelectBtns();
    void DoHighLights(bool Show);
    void DoChange();
    void DoClose();
    void ShowAdvanced();
    void ToggleEntity(int32_t id);
    void SplitPathes();
    void TreeSelect(QTreeWidgetItem* item);
    void BuildTree(QTreeWidgetItem* parent, TClearList& list);
    void ColourHighlight(int32_t entity, int32_t colour);
    void ShowPopup(const QPoint& pos);
    void PaintRubberBand(QPainter& p);
    TClearance* SelectedNode() const;

    dev::TVecadControl* FVeCAD = nullptr;
    TPathGenerator* FPathGen = nullptr;
    std::unique_ptr<TCutTypeObj> FCutTypeObj;
    bool FAdding = false;
    int32_t FIndex = 0;
    int32_t FInputLayerID = 0, FCenterLayerID = 0;
    int32_t WorkLayerID = 0;
    bool FCutChanged = false;
    bool FMetric = true;
    TDRect HLDRect;
    bool SelectRect = false;
    std::vector<int32_t> FAvailableTools;
    std::vector<std::string> FToolDescriptions;
    std::vector<double> FToolDiameters;
    bool AutoDescription = false, UseOwnDescription = false;
    int32_t LayerCounter = 0;
    // Generation runs (Apply or OK); Escape meanwhile asks for the editor to cancel once it is done.
    bool FGenerating = false, FCancelAsked = false;
    TClearance* FTreeSelected = nullptr;
    dev::TVecadControl::TMouseEvent FPrevDown, FPrevMove, FPrevUp;
    std::function<void(void*, QPainter&, int32_t, int32_t, int32_t, double)> FPrevPaint;
};
