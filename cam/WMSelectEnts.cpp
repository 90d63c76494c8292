/*
 * Lets the user set up one cut: its tool, depth, stepover, raster angle and the drawing entities
 * it works on. Initialise loads a working copy into FCutTypeObj, emptied for a new cut or copied
 * from CutTypeList, and the controls and mouse handlers change that copy. A changed selection goes
 * through DoHighLights, which redraws coloured copies on a work layer, and SplitPathes, which
 * refreshes the nesting tree. Apply and OK generate toolpaths through DoChange; OK then writes the
 * copy to CutTypeList. OK and Cancel both end in DoClose, which empties the working copy, so
 * Initialise has to run before the next use.
 */
#include "cam/WMSelectEnts.h"

#include "cam/PicUnit.h"
#include "cam/PostProcSupport.h"
#include "cam/VeCadUtils.h"
#include "core/Spinsld.h"
#include "platform/app/Application.h"
#include "platform/app/Waits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Both colours go on the input layer's entities: this one while a drill cut is open,
// PreparedColour when DoClose ends it.
constexpr int32_t EligibleDrillColour = 254;
constexpr int32_t PreparedColour = 248;
const char* const HighlightLayerName = "SelWorkLayer";

// The panel is returned so that the caller can add its field to the panel's layout, to the right
// of the caption; an empty caption adds no label. Qt parents own what is made here.
QWidget* Row(QWidget* parent, QVBoxLayout* into, const char* name, const QString& caption) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    if (!caption.isEmpty()) row->addWidget(new QLabel(caption, panel));
    into->addWidget(panel);
    return panel;
}

// The item holds a bare pointer that it does not own, so it is valid only as long as the node
// stays in FClearList. That is why changes to the list are followed by ReBuildTree. A null item
// gives null.
TClearance* NodeOf(const QTreeWidgetItem* item) {
    return item ? static_cast<TClearance*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

} // namespace

// FCutTypeObj is made before the body runs because ShowAdvanced, called at the end, reads its cut
// type. Signals are connected after the controls have their starting values: setting StepOver to
// 50 with EditChange already connected would reach SetCutChanged while BtnApply and
// CalculatingPanel are still unset.
TWizSelectEnts::TWizSelectEnts(QWidget* parent)
    : QFrame(parent), FCutTypeObj(std::make_unique<TCutTypeObj>(nullptr, ctNone)) {
    setObjectName("SelectEnts");
    setProperty("HelpContext", HelpContext);
    auto* layout = new QVBoxLayout(this);

    QWidget* panel2 = Row(this, layout, "Panel2", "");
    ImageType = new QLabel(panel2);
    ImageType->setObjectName("ImageType");
    ImageType->setAlignment(Qt::AlignCenter);
    LabelType = new QLabel(panel2);
    LabelType->setObjectName("LabelType");
    QFont bold = LabelType->font();
    bold.setBold(true);
    LabelType->setFont(bold);
    panel2->layout()->addWidget(ImageType);
    panel2->layout()->addWidget(LabelType);

    QWidget* panel1 = Row(this, layout, "Panel1", "Tool:");
    ToolNoList = new QComboBox(panel1);
    ToolNoList->setObjectName("ToolNoList");
    panel1->layout()->addWidget(ToolNoList);
    LToolDiameter = new QLabel(this);
    LToolDiameter->setObjectName("LToolDiameter");
    LToolDiameter->setWordWrap(true);
    layout->addWidget(LToolDiameter);

    QWidget* panel3 = Row(this, layout, "Panel3", "Depth of cut:");
    EditDepthCut = new TSpinSliderEdit(panel3);
    EditDepthCut->setObjectName("EditDepthCut");
    EditDepthCut->SetNumberType(ntFloat);
    EditDepthCut->SetMinValueFloat(0.01);
    EditDepthCut->SetMaxValueFloat(999);
    EditDepthCut->SetIncrement(0.5);
    EditDepthCut->SetFormatString("0.000");
    panel3->layout()->addWidget(EditDepthCut);

    RasterPanel = Row(this, layout, "RasterPanel", "Raster Angle:");
    EditRasterAngle = new QSpinBox(RasterPanel);
    EditRasterAngle->setObjectName("EditRasterAngle");
    EditRasterAngle->setRange(-90, 90);
    EditRasterAngle->setSingleStep(5);
    RasterPanel->layout()->addWidget(EditRasterAngle);

    GBStepOver = new QGroupBox("Stepover:", this);
    GBStepOver->setObjectName("GBStepOver");
    auto* so = new QHBoxLayout(GBStepOver);
    StepOver = new QSlider(Qt::Horizontal, GBStepOver);
    StepOver->setObjectName("StepOver");
    StepOver->setRange(5, 95);
    StepOver->setTickInterval(5);
    StepOver->setTickPosition(QSlider::TicksBelow);
    StepOver->setValue(50);
    LabelPerc = new QLabel("50%", GBStepOver);
    LabelPerc->setObjectName("LabelPerc");
    so->addWidget(StepOver, 1);
    so->addWidget(LabelPerc);
    layout->addWidget(GBStepOver);

    QWidget* panel4 = Row(this, layout, "Panel4", "Plan Description:");
    EditDesc = new QLineEdit(panel4);
    EditDesc->setObjectName("EditDesc");
    BtnUpdateDescr = new QToolButton(panel4);
    BtnUpdateDescr->setObjectName("BtnUpdateDescr");
    BtnUpdateDescr->setText("*");
    BtnUpdateDescr->setToolTip("Create Auto Description");
    panel4->layout()->addWidget(EditDesc);
    panel4->layout()->addWidget(BtnUpdateDescr);

    Panel5 = new QGroupBox("Contour selection:", this);
    Panel5->setObjectName("Panel5");
    auto* p5 = new QVBoxLayout(Panel5);
    auto* selRow = new QHBoxLayout;
    BtnSelectAll = new QPushButton("Select All", Panel5);
    BtnSelectAll->setObjectName("BtnSelectAll");
    BtnDeselectAll = new QPushButton("Deselect All", Panel5);
    BtnDeselectAll->setObjectName("BtnDeselectAll");
    selRow->addWidget(BtnSelectAll);
    selRow->addWidget(BtnDeselectAll);
    p5->addLayout(selRow);
    BtnAdvanced = new QToolButton(Panel5);
    BtnAdvanced->setObjectName("BtnAdvanced");
    BtnAdvanced->setText("Advanced >");
    BtnAdvanced->setToolTip("Allow re-ordering of contours");
    BtnAdvanced->setCheckable(true);
    CBAutoArrange = new QCheckBox("Auto arrange entities", Panel5);
    CBAutoArrange->setObjectName("CBAutoArrange");
    CBAutoArrange->setChecked(true);
    TreeView = new QTreeWidget(Panel5);
    TreeView->setObjectName("TreeView");
    TreeView->setHeaderHidden(true);
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    TreePopup = new QMenu(TreeView);
    TreePopup->setObjectName("TreePopup");
    p5->addWidget(BtnAdvanced);
    p5->addWidget(CBAutoArrange);
    p5->addWidget(TreeView, 1);
    layout->addWidget(Panel5, 1);

    CalculatingPanel = new QLabel("Calculating . . .", this);
    CalculatingPanel->setObjectName("CalculatingPanel");
    CalculatingPanel->setToolTip("Calculating . . . Please Wait");
    CalculatingPanel->setFont(bold);
    CalculatingPanel->setAlignment(Qt::AlignCenter);
    CalculatingPanel->hide();
    layout->addWidget(CalculatingPanel);
    auto* buttons = new QHBoxLayout;
    BtnOK = new QPushButton("OK", this);
    BtnOK->setObjectName("BtnOK");
    BtnCancel = new QPushButton("Cancel", this);
    BtnCancel->setObjectName("BtnCancel");
    BtnApply = new QPushButton("Apply", this);
    BtnApply->setObjectName("BtnApply");
    // An auto-default button in a dialog can be pressed by Enter from another field, which here
    // could close or apply the cut while a value is being typed.
    for (QPushButton* b : {BtnOK, BtnCancel, BtnApply}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(ToolNoList, &QComboBox::currentIndexChanged, this, [this] { ToolNoListChange(); });
    connect(StepOver, &QSlider::valueChanged, this, [this] { EditChange(StepOver); });
    connect(EditRasterAngle, &QSpinBox::valueChanged, this, [this] { EditChange(EditRasterAngle); });
    // Text set by the page itself is bracketed by AutoDescription; a change outside that bracket
    // is the user's typing and stops tool changes from replacing the description.
    connect(EditDesc, &QLineEdit::textChanged, this, [this] {
        if (!AutoDescription) UseOwnDescription = true;
    });
    connect(BtnUpdateDescr, &QToolButton::clicked, this, [this] { BtnUpdateDescrClick(); });
    connect(BtnSelectAll, &QPushButton::clicked, this, [this] { BtnSelectAllClick(); });
    connect(BtnDeselectAll, &QPushButton::clicked, this, [this] { BtnDeselectAllClick(); });
    connect(BtnAdvanced, &QToolButton::toggled, this, [this] { ShowAdvanced(); });
    // Uses clicked, not toggled, so that setting the box from code does not start a new split.
    connect(CBAutoArrange, &QCheckBox::clicked, this, [this] {
        SplitPathes();
        SetCutChanged(true);
    });
    connect(TreeView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { TreeSelect(item); });
    connect(TreeView, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { ShowPopup(p); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    connect(BtnApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
    ShowAdvanced();
}

TWizSelectEnts::~TWizSelectEnts() = default;

// The page hooks itself in front of the control's existing handlers and calls those first. Attach
// a control once: a second call would save the page's own handler as FPrevDown, which would then
// call itself without end. The mouse hooks act only while the page is visible, so other pages can
// share the control.
void TWizSelectEnts::SetVeCAD(dev::TVecadControl* Value) {
    FVeCAD = Value;
    if (!FVeCAD) return;
    FPrevDown = FVeCAD->OnMouseDown;
    FPrevMove = FVeCAD->OnMouseMove;
    FPrevUp = FVeCAD->OnMouseUp;
    FPrevPaint = FVeCAD->OnPaint;
    FVeCAD->OnMouseDown = [this](void* s, int32_t b, int32_t sh, double x, double y, int32_t px, int32_t py) {
        if (FPrevDown) FPrevDown(s, b, sh, x, y, px, py);
        if (isVisible()) VeCADMouseDown(b, x, y, px, py);
    };
    FVeCAD->OnMouseMove = [this](void* s, int32_t b, int32_t sh, double x, double y, int32_t px, int32_t py) {
        if (FPrevMove) FPrevMove(s, b, sh, x, y, px, py);
        if (isVisible()) VeCADMouseMove(b, x, y);
    };
    FVeCAD->OnMouseUp = [this](void* s, int32_t b, int32_t sh, double x, double y, int32_t px, int32_t py) {
        if (FPrevUp) FPrevUp(s, b, sh, x, y, px, py);
        // Shift held on release takes the rectangle's entities out of the cut.
        if (isVisible()) VeCADMouseUp((sh & 1) ? 1 : 0);
    };
    // No visibility test is needed here, since PaintRubberBand draws nothing unless SelectRect is
    // set. Running after the previous painter puts the rectangle on top.
    FVeCAD->OnPaint = [this](void* s, QPainter& p, int32_t mode, int32_t w, int32_t h, double scale) {
        if (FPrevPaint) FPrevPaint(s, p, mode, w, h, scale);
        PaintRubberBand(p);
    };
}

// Only the depth field is switched here. The texts in ToolNoList were built with the FMetric of
// their time, so set the unit before ReadAvailableTools.
void TWizSelectEnts::SetMetric(bool Value) {
    FMetric = Value;
    EditDepthCut->SetInchMode(!Value);
    EditDepthCut->SetFormatString(Value ? "0.00" : "0.000");
    EditDepthCut->SetIncrement(Value ? 0.5 : 0.254);
}

// Asks InfoProc about tool numbers 1 to 99 and keeps those with a usable diameter. The three
// vectors and the combo box are filled in step, so one index serves them all: with tools 2 and 5
// present, index 1 means T:5. Signals stay blocked so that ToolNoListChange does not run on
// half-filled lists.
void TWizSelectEnts::ReadAvailableTools() {
    ToolNoList->blockSignals(true);
    ToolNoList->clear();
    FAvailableTools.clear();
    FToolDescriptions.clear();
    FToolDiameters.clear();
    for (int32_t n = 1; n <= 99; ++n) {
        double diameter = 0;
        std::string text;
        if (InfoProc) InfoProc(1000 + n, diameter, text);
        // Written as a negated test so that NaN is dropped as well as zero and negative values;
        // infinity needs the second test. Without InfoProc the diameter stays 0 and the number is
        // skipped.
        if (!(diameter > 0) || !std::isfinite(diameter)) continue;
        FAvailableTools.push_back(n);
        FToolDescriptions.push_back(text);
        FToolDiameters.push_back(diameter);
        ToolNoList->addItem(QString::fromStdString("T:" + std::to_string(n) +
                                                   " - Diam: " + postproc::LengthText(diameter, FMetric) +
                                                   " " + UnitStr(FMetric)));
    }
    // This placeholder takes index 0 with no entry in FAvailableTools behind it, which is how
    // ToolSelected tells it from a real tool.
    if (FAvailableTools.empty())
        ToolNoList->addItem("No tools available !");
    else
        ToolNoList->setCurrentIndex(0);
    ToolNoList->blockSignals(false);
}

// Guards the vector lookups by combo index: it is false for index -1 and for the placeholder shown
// when there are no tools.
bool TWizSelectEnts::ToolSelected() const {
    const int32_t i = ToolNoList->currentIndex();
    return i >= 0 && i < static_cast<int32_t>(FAvailableTools.size());
}

// A negative Index starts a new cut whose type is -Index, so -ctDrill opens a new drill cut; zero
// or above edits that item of CutTypeList. An Index below -ctDrill or an item that is not found
// closes the page at once. The edited item itself stays untouched until OK, because the work is
// done on a copy.
void TWizSelectEnts::Initialise(int32_t Index, int32_t aInputLayerID, int32_t aCenterLayerID) {
    AutoDescription = UseOwnDescription = false;
    FCancelAsked = false;
    FInputLayerID = aInputLayerID;
    FCenterLayerID = aCenterLayerID;
    FIndex = Index;
    if (Index < -ctDrill) return DoClose();
    FAdding = Index < 0;
    TCutTypeObj& cut = *FCutTypeObj;
    if (FAdding) {
        cut.ClearPartial();
        cut.FResultList.clear();
        cut.FCutType = static_cast<TCutType>(-Index);
        if (FVeCAD) {
            // The new cut gets its own locked layer for generated paths. It exists from now on, so
            // BtnCancelClick has to remove it if the cut is given up.
            cut.FLayer = Doc().AddLayer("GenerateLayer" + std::to_string(LayerCounter), ToolpathColour);
            Doc().LayerPutLock(cut.FLayer, true);
        }
        ++LayerCounter;
    } else {
        const TCutTypeObj* stored = CutTypeList.GetItem(Index);
        if (!stored) return DoClose();
        cut.CopyFrom(stored);
    }
    const bool clears = cut.FCutType == ctAreaClear || cut.FCutType == ctRasterClear;
    GBStepOver->setVisible(clears);
    RasterPanel->setVisible(cut.FCutType == ctRasterClear);
    ShowAdvanced();
    QImage picture(ImageType->width() > 0 ? std::max(ImageType->width(), 40) : 40, 40, QImage::Format_ARGB32);
    picture.fill(palette().color(QPalette::Button));
    if (PicModule) {
        QPainter p(&picture);
        PicModule->Draw(p, (picture.width() - GetPicWidth()) / 2, (picture.height() - GetPicHeight()) / 2,
                        cut.FCutType);
    }
    ImageType->setPixmap(QPixmap::fromImage(picture));
    LabelType->setText(QString::fromStdString(cut.GetName()));
    // A cut whose tool is no longer in the list gets index -1. ToolSelected is then false, and OK
    // stays disabled until the user picks another tool.
    if (!FAvailableTools.empty()) {
        const auto it = std::find(FAvailableTools.begin(), FAvailableTools.end(), cut.FToolNo);
        ToolNoList->blockSignals(true);
        ToolNoList->setCurrentIndex(
            it == FAvailableTools.end() ? -1 : static_cast<int>(it - FAvailableTools.begin()));
        ToolNoList->blockSignals(false);
    }
    ToolNoListChange();
    EditDepthCut->SetValueFloat(cut.FDepthCut);
    if (FAdding) {
        UpdateDescription();
    } else {
        // ToolNoListChange has just written an automatic text, so the stored one is put back
        // afterwards. The flag keeps this from counting as typing.
        AutoDescription = true;
        EditDesc->setText(QString::fromStdString(cut.FDescription));
        AutoDescription = false;
    }
    // The slider covers 5 to 95, so a stored stepover is rounded and then limited: 62.6 becomes
    // 63, and 97.4 becomes 97 and then 95.
    StepOver->blockSignals(true);
    StepOver->setValue(std::clamp(static_cast<int>(std::lround(cut.FStepOver)), 5, 95));
    StepOver->blockSignals(false);
    EditRasterAngle->blockSignals(true);
    EditRasterAngle->setValue(cut.FRasterAngle);
    EditRasterAngle->blockSignals(false);
    // Called by hand because the signals were blocked. This refreshes the percentage label and
    // writes the limited values back into the cut.
    EditChange(StepOver);
    EditChange(EditRasterAngle);
    if (FVeCAD) {
        dev::TVecad& cad = Doc();
        const int32_t hInput = cad.GetLayerByID(FInputLayerID), hCenter = cad.GetLayerByID(FCenterLayerID);
        cad.LayerPutVisible(hInput, true);
        // Drilling picks from the centre layer, so that layer is shown and the input layer is
        // recoloured and locked as a background. For the other types the input layer is unlocked
        // and the centres are hidden. DoClose undoes the drill state.
        const bool drill = cut.FCutType == ctDrill;
        if (drill)
            for (int32_t h : LayerEntities(cad, hInput))
                cad.EntityPutColor(h, EligibleDrillColour);
        cad.LayerPutLock(hInput, drill);
        cad.LayerPutVisible(hCenter, drill);
        if (cut.FLayer) cad.LayerPutVisible(cut.FLayer, true);
        DoHighLights(true);
    }
    CheckReady();
    DoSelectBtns();
    // Filling the fields above marks a cut with entities as changed. This has to come after them,
    // so that a cut just opened leaves Apply disabled.
    SetCutChanged(false);
    ReBuildTree();
}

// Returns a layer handle, not an ID, and 0 without a drawing. Callers that compare it with an
// entity's layer convert it with LayerGetID first.
int32_t TWizSelectEnts::EligibleLayer() const {
    if (!FVeCAD) return 0;
    return FVeCAD->Document().GetLayerByID(FCutTypeObj->FCutType == ctDrill ? FCenterLayerID : FInputLayerID);
}

// FToolNo is set before the label and the description are built, as both show the cut's tool. With
// no tool selected the cut keeps its old number and only the readiness is worked out again.
void TWizSelectEnts::ToolNoListChange() {
    if (!ToolSelected()) {
        CheckReady();
        return;
    }
    TCutTypeObj& cut = *FCutTypeObj;
    const size_t i = static_cast<size_t>(ToolNoList->currentIndex());
    cut.FToolNo = FAvailableTools[i];
    LToolDiameter->setText(
        QString::fromStdString("Tool Diameter : " + postproc::LengthText(2 * cut.GetToolRadius(), FMetric) +
                               " " + UnitStr(FMetric) + "\r\n" + FToolDescriptions[i]));
    SetCutChanged(cut.GetEntityCount() > 0);
    if (!UseOwnDescription) UpdateDescription();
    CheckReady();
}

void TWizSelectEnts::UpdateDescription() {
    if (!ToolSelected()) return;
    const TCutTypeObj& cut = *FCutTypeObj;
    const size_t i = static_cast<size_t>(ToolNoList->currentIndex());
    AutoDescription = true;
    EditDesc->setText(QString::fromStdString(cut.GetName() + " - Tool " + std::to_string(cut.FToolNo) +
                                             " - " + postproc::LengthText(2 * cut.GetToolRadius(), FMetric) +
                                             UnitStr(FMetric) + " Diameter." +
                                             " Description: " + FToolDescriptions[i]));
    AutoDescription = false;
}

// Clearing UseOwnDescription also lets later tool changes rewrite the text again.
void TWizSelectEnts::BtnUpdateDescrClick() {
    UseOwnDescription = false;
    UpdateDescription();
}

// The value is copied to the cut at once, but paths are not generated here; a cut with entities is
// just marked so that Apply becomes available.
void TWizSelectEnts::EditChange(QObject* Sender) {
    TCutTypeObj& cut = *FCutTypeObj;
    if (Sender == StepOver) {
        LabelPerc->setText(QString::number(StepOver->value()) + "%");
        cut.FStepOver = StepOver->value();
    } else if (Sender == EditRasterAngle) {
        cut.FRasterAngle = EditRasterAngle->value();
    }
    SetCutChanged(cut.GetEntityCount() > 0);
}

bool TWizSelectEnts::ToolCuts() const {
    return ToolSelected() && FCutTypeObj->GetToolRadius() > 0;
}

// OK needs entities and a cutting tool; Apply needs a pending change too. OnReady receives this
// page or null as the answer. Controls are switched back on only if the cut has entities, which is
// how the fields return after DisableAll. Because it hides CalculatingPanel, a message meant to
// stay must be shown after this call.
void TWizSelectEnts::CheckReady() {
    CalculatingPanel->hide();
    // A cut needs entities and a tool that cuts (a diameter above 0).
    const bool hasEntities = FCutTypeObj->GetEntityCount() > 0;
    const bool ready = hasEntities && ToolCuts();
    if (hasEntities) EnableAll();
    BtnOK->setEnabled(ready);
    BtnApply->setEnabled(ready && FCutChanged);
    if (OnReady) OnReady(ready ? this : nullptr);
}

// Updates Apply alone. Callers that also change the entities or the tool need CheckReady for OK
// and OnReady. It hides CalculatingPanel too.
void TWizSelectEnts::SetCutChanged(bool Value) {
    FCutChanged = Value;
    BtnApply->setEnabled(Value && ToolCuts() && FCutTypeObj->GetEntityCount() > 0);
    CalculatingPanel->hide();
}

void TWizSelectEnts::DisableAll() {
    for (QWidget* w : std::initializer_list<QWidget*>{BtnOK, BtnCancel, BtnApply, ToolNoList, EditDepthCut,
                                                      EditRasterAngle, EditDesc, Panel5, GBStepOver})
        w->setEnabled(false);
}

// OK and Apply are left out on purpose of this list, because their state depends on the cut and is
// set by CheckReady.
void TWizSelectEnts::EnableAll() {
    for (QWidget* w : std::initializer_list<QWidget*>{BtnCancel, ToolNoList, EditDepthCut, EditRasterAngle,
                                                      EditDesc, Panel5, GBStepOver})
        w->setEnabled(true);
}

// Select All is offered while the cut holds fewer entities than the eligible layer: with 5 on the
// layer and 3 chosen both buttons work, with 5 chosen only Deselect All does. Without a drawing
// the available count is 0, which disables Select All.
void TWizSelectEnts::DoSelectBtns() {
    const int32_t layer = EligibleLayer();
    const int32_t available = FVeCAD && layer ? Doc().LayerGetEntityCount(layer) : 0;
    BtnSelectAll->setEnabled(FCutTypeObj->GetEntityCount() < available);
    BtnDeselectAll->setEnabled(FCutTypeObj->GetEntityCount() > 0);
}

// Shows the selection by recolouring copies, so the original entities keep their own colour. The
// work layer is looked up by WorkLayerID and created when missing. Show = false leaves out the
// copying step.
void TWizSelectEnts::DoHighLights(bool Show) {
    if (!FVeCAD) return;
    dev::TVecad& cad = Doc();
    int32_t hWork = cad.GetLayerByID(WorkLayerID);
    if (!hWork) {
        hWork = cad.AddLayer(HighlightLayerName, HighlightColour);
        WorkLayerID = cad.LayerGetID(hWork);
    }
    // The work layer is made current before the layer purge, and the purge precedes the copying,
    // so that copies from an earlier selection do not pile up.
    cad.SetCurLayer(hWork);
    cad.Purge(dev::VC_PURGE_LAYER);
    if (Show)
        for (int32_t id : FCutTypeObj->FEntityList) {
            const int32_t copy = cad.EntityCopy(cad.GetEntityByID(id));
            if (!copy) continue;
            cad.EntityPutLayerID(copy, WorkLayerID);
            cad.EntityPutColor(copy, HighlightColour);
            // The copy is a new entity, so the original's ID is kept as user data: the copy of
            // entity 12 carries 12. ColourHighlight finds it by that number.
            cad.EntityPutUserData(copy, id);
        }
    cad.Regen();
}

// The tree is rebuilt straight after the split, so that its items point to the nodes of the
// current list. Does nothing without a drawing or a path generator.
void TWizSelectEnts::SplitPathes() {
    if (!FVeCAD || !FPathGen) return;
    TCutToolpaths(Doc(), *FPathGen).SplitPathes(*FCutTypeObj, CBAutoArrange->isChecked());
    ReBuildTree();
}

// Takes an entity ID, not a handle. The result of DeleteEntity picks the direction: if nothing was
// removed, the ID is added. A caller that wants one direction only must check the list first, as
// VeCADMouseUp does.
void TWizSelectEnts::ToggleEntity(int32_t id) {
    TCutTypeObj& cut = *FCutTypeObj;
    if (cut.DeleteEntity(id)) {
        FindClearanceEnt(cut.FClearList, id, true);
        if (FTreeSelected && !FindClearanceEnt(cut.FClearList, FTreeSelected->Entity, false))
            FTreeSelected = nullptr;
    } else {
        cut.AddEntity(id);
    }
}

// A left click on an eligible entity toggles it; a click elsewhere starts a selection rectangle.
// Clicks are ignored while paths are being generated, because the cut must not change under
// DoChange.
void TWizSelectEnts::VeCADMouseDown(int32_t button, double x, double y, int32_t px, int32_t py) {
    if (button != 1 || !FVeCAD || FGenerating) return;
    dev::TVecad& cad = Doc();
    const int32_t hWork = cad.GetLayerByID(WorkLayerID);
    // The highlight copies lie exactly over their originals, so the work layer is hidden and the
    // view redrawn first; otherwise the hit test could return a copy. The layer is shown again at
    // the end.
    cad.LayerPutVisible(hWork, false);
    FVeCAD->Regen();
    const int32_t before = FCutTypeObj->GetEntityCount();
    const int32_t layer = EligibleLayer();
    const int32_t h = FVeCAD->GetEntityAt(px, py);
    if (h && layer && cad.EntityGetLayerID(h) == cad.LayerGetID(layer)) {
        ToggleEntity(cad.EntityGetID(h));
        SetCutChanged(true);
    }
    DoSelectBtns();
    // An unchanged count means that no eligible entity was hit, since a toggle adds or removes
    // one. The rectangle then starts with both corners at the click, in model coordinates.
    if (FCutTypeObj->GetEntityCount() == before) {
        HLDRect = DRect(x, y, x, y);
        SelectRect = true;
    } else {
        DoHighLights(true);
        SetCutChanged(true);
        CheckReady();
        SplitPathes();
    }
    cad.LayerPutVisible(hWork, true);
    FVeCAD->Regen();
}

// Left and Top stay at the click while Right and Bottom follow the mouse, so dragging up or left
// gives a reversed rectangle. Readers of HLDRect must allow for that.
void TWizSelectEnts::VeCADMouseMove(int32_t button, double x, double y) {
    if (!SelectRect || !(button & 1)) return;
    HLDRect.Right = x;
    HLDRect.Bottom = y;
    FVeCAD->update();
}

// Finishes the rectangle begun in VeCADMouseDown. With entities 4, 7 and 9 inside and 7 already in
// the cut, a plain release adds 4 and 9, while flags = 1 removes 7 and leaves the other two out.
void TWizSelectEnts::VeCADMouseUp(int32_t flags) {
    if (!SelectRect || !FVeCAD) return;
    dev::TVecad& cad = Doc();
    const int32_t before = FCutTypeObj->GetEntityCount();
    const int32_t layerId = cad.LayerGetID(EligibleLayer());
    std::vector<int32_t> picked;
    // The picked entities arrive through OnSelect, so the handler is swapped for the length of the
    // call. It refers to the local vector picked and must be put back before this method returns.
    auto prev = FVeCAD->OnSelect;
    FVeCAD->OnSelect = [&](void*, const std::vector<int32_t>& entities, int32_t) { picked = entities; };
    FVeCAD->SelectByPolygon({{HLDRect.Left, HLDRect.Top},
                             {HLDRect.Right, HLDRect.Top},
                             {HLDRect.Right, HLDRect.Bottom},
                             {HLDRect.Left, HLDRect.Bottom}},
                            flags);
    FVeCAD->OnSelect = prev;
    TCutTypeObj& cut = *FCutTypeObj;
    for (int32_t h : picked) {
        // The rectangle can also catch highlight copies and entities of other layers; these must
        // not enter the cut.
        if (cad.EntityGetLayerID(h) != layerId) continue;
        const int32_t id = cad.EntityGetID(h);
        const bool has =
            std::find(cut.FEntityList.begin(), cut.FEntityList.end(), id) != cut.FEntityList.end();
        if (flags == 1 && has) ToggleEntity(id);
        if (flags != 1 && !has) cut.AddEntity(id);
        // The page shows its choice by highlight copies, so the control's own selection mark is
        // taken off again.
        cad.EntityPutSelect(h, false);
    }
    SplitPathes();
    SetCutChanged(cut.GetEntityCount() != before);
    DoHighLights(true);
    CheckReady();
    SelectRect = false;
    DoSelectBtns();
    FVeCAD->update();
}

// The corners are converted from model to window coordinates on each paint, so the rectangle stays
// in place on the drawing if the view changes. Normalising allows for a drag in any direction.
void TWizSelectEnts::PaintRubberBand(QPainter& p) {
    if (!SelectRect || !FVeCAD) return;
    int32_t x1, y1, x2, y2;
    FVeCAD->CoordModelToWin(HLDRect.Left, HLDRect.Top, x1, y1);
    FVeCAD->CoordModelToWin(HLDRect.Right, HLDRect.Bottom, x2, y2);
    p.setPen(QPen(Qt::blue, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized());
}

// IDs already in the cut are skipped, so that after a partial selection an entity is not entered
// twice.
void TWizSelectEnts::BtnSelectAllClick() {
    if (!FVeCAD) return;
    TCutTypeObj& cut = *FCutTypeObj;
    for (int32_t h : LayerEntities(Doc(), EligibleLayer())) {
        const int32_t id = Doc().EntityGetID(h);
        if (std::find(cut.FEntityList.begin(), cut.FEntityList.end(), id) == cut.FEntityList.end())
            cut.AddEntity(id);
    }
    DoHighLights(true);
    SetCutChanged(true);
    CheckReady();
    SplitPathes();
    DoSelectBtns();
}

void TWizSelectEnts::BtnDeselectAllClick() {
    TCutTypeObj& cut = *FCutTypeObj;
    cut.FEntityList.clear();
    cut.ClearListClear();
    // The nodes have just been cleared, and SplitPathes below ends in ReBuildTree, which reads
    // FTreeSelected when it is set.
    FTreeSelected = nullptr;
    DoHighLights(true);
    SetCutChanged(true);
    CheckReady();
    SplitPathes();
    DoSelectBtns();
}

// Returns at once when nothing has changed since the last generation, so OK straight after Apply
// does not calculate again. FGenerating is set around the calculation: it makes Cancel ask for a
// stop instead of closing the page, and blocks picking in the drawing.
void TWizSelectEnts::DoChange() {
    if (!FPathGen || !FVeCAD || !FCutChanged) return;
    FGenerating = true;
    TCutToolpaths(Doc(), *FPathGen).DoChange(*FCutTypeObj);
    FGenerating = false;
    SetCutChanged(false);
}

// Generates paths but keeps the page open and does not write to CutTypeList. A stop asked for
// during DoChange is acted on only after it returns.
void TWizSelectEnts::BtnApplyClick() {
    DisableAll();
    CalculatingPanel->setText("Calculating (ESC to stop)");
    CalculatingPanel->show();
    // Lets the message and the disabled controls be painted before the long calculation begins.
    vcl::ProcessMessages();
    DoChange();
    BtnCancel->setEnabled(true);
    CheckReady();
    if (FCancelAsked) return BtnCancelClick();
    // Shown last because DoChange and CheckReady both hide the panel.
    CalculatingPanel->setText("Finished !");
    CalculatingPanel->show();
}

// Copies the fields into the cut, generates what is pending, stores the cut and closes. The test
// of the button's state stops a direct call from storing a cut that is not ready.
void TWizSelectEnts::BtnOKClick() {
    if (!BtnOK->isEnabled()) return;
    for (QPushButton* b : {BtnOK, BtnCancel, BtnApply})
        b->setEnabled(false);
    TCutTypeObj& cut = *FCutTypeObj;
    cut.FDescription = EditDesc->text().toStdString();
    if (ToolSelected()) cut.FToolNo = FAvailableTools[static_cast<size_t>(ToolNoList->currentIndex())];
    cut.FDepthCut = EditDepthCut->GetValueFloat();
    cut.FStepOver = StepOver->value();
    cut.FRasterAngle = EditRasterAngle->value();
    DoChange();
    if (FCancelAsked) {
        // Escape stopped the generation: the cut is not stored.
        for (QPushButton* b : {BtnOK, BtnCancel, BtnApply})
            b->setEnabled(true);
        return BtnCancelClick();
    }
    // A new cut gets a fresh list item of its type; an edited one is copied over the item it came
    // from. If that item no longer exists, nothing is stored.
    if (FAdding) {
        TCutTypeObj* added = CutTypeList.Add(cut.FCutType);
        added->CopyFrom(&cut);
    } else if (TCutTypeObj* stored = CutTypeList.GetItem(FIndex)) {
        stored->CopyFrom(&cut);
    }
    // Listeners are told after the list is up to date and before DoClose empties the working copy.
    if (OnChange) OnChange(this);
    DoClose();
    for (QPushButton* b : {BtnOK, BtnCancel, BtnApply})
        b->setEnabled(true);
}

// Only a new cut has its layer removed, as that layer was made by Initialise for this session; an
// edited cut's layer came with the stored item. The entities are erased before the layer, and
// setting FLayer to 0 keeps a second call from deleting it again.
void TWizSelectEnts::BtnCancelClick() {
    TCutTypeObj& cut = *FCutTypeObj;
    if (FAdding && cut.FLayer && FVeCAD) {
        dev::TVecad& cad = Doc();
        for (int32_t h : LayerEntities(cad, cut.FLayer))
            cad.EntityErase(h);
        cad.DeleteLayer(cut.FLayer);
        cad.Purge(dev::VC_PURGE_ERASED);
        cut.FLayer = 0;
    }
    DoClose();
}

// During generation the page must not close, as DoChange is still working on FCutTypeObj. The
// request is therefore noted, and BtnApplyClick or BtnOKClick carries it out once DoChange has
// returned. Otherwise the message is shown for a moment and the page closes directly.
void TWizSelectEnts::Cancel() {
    if (FGenerating) {
        // The running Apply or OK sees the stop, then ends as a cancel.
        FCancelAsked = true;
        if (FPathGen) FPathGen->SetStop(true);
        return;
    }
    CalculatingPanel->setText("Cancelled by ESC");
    CalculatingPanel->show();
    vcl::Delay(900);
    EnableAll();
    CalculatingPanel->hide();
    BtnCancelClick();
}

// Common end for OK, Cancel and a refused Initialise. It returns the input layer to visible and
// unlocked, hides the centres, empties the working copy and its highlights, and reports through
// OnCloseDown last, when the page is already reset. The stop request is cleared so that it cannot
// cancel the next cut.
void TWizSelectEnts::DoClose() {
    FCancelAsked = false;
    if (FVeCAD) {
        dev::TVecad& cad = Doc();
        const int32_t hInput = cad.GetLayerByID(FInputLayerID);
        if (FCutTypeObj->FCutType == ctDrill)
            for (int32_t h : LayerEntities(cad, hInput))
                cad.EntityPutColor(h, PreparedColour);
        cad.LayerPutLock(hInput, false);
        cad.LayerPutVisible(hInput, true);
        cad.LayerPutVisible(cad.GetLayerByID(FCenterLayerID), false);
    }
    FCutTypeObj->ClearPartial();
    FCutTypeObj->FResultList.clear();
    DoHighLights(false);
    FTreeSelected = nullptr;
    TreeView->clear();
    if (OnCloseDown) OnCloseDown(this);
}

// ---- the nesting tree by hand

void TWizSelectEnts::ShowAdvanced() {
    // The tree and its options belong to the types in ClearTypes. The button keeps its checked
    // state while hidden, so the tree opens again when such a cut is next loaded.
    const bool tree = ClearTypes.test(static_cast<size_t>(FCutTypeObj->FCutType));
    BtnAdvanced->setVisible(tree);
    const bool open = tree && BtnAdvanced->isChecked();
    CBAutoArrange->setVisible(open);
    TreeView->setVisible(open);
}

// Recurses through the children, one item per node. Labels count from 1 while list positions count
// from 0, so the first node of a list reads Index 1.
void TWizSelectEnts::BuildTree(QTreeWidgetItem* parent, TClearList& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        TClearance* node = list[i].get();
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView);
        item->setText(0, QString("Level %1 - Index %2").arg(node->Level() + 1).arg(i + 1));
        item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(node));
        BuildTree(item, node->Children);
    }
}

void TWizSelectEnts::ReBuildTree() {
    if (FTreeSelected) ColourHighlight(FTreeSelected->Entity, HighlightColour);
    FTreeSelected = nullptr;
    // Keeps TreeSelect from running on items that are being removed or have just been added.
    TreeView->blockSignals(true);
    TreeView->clear();
    BuildTree(nullptr, FCutTypeObj->FClearList);
    if (QTreeWidgetItem* first = TreeView->topLevelItem(0)) first->setExpanded(true);
    TreeView->blockSignals(false);
}

// Looks through the work layer for the copies whose user data equals the entity's ID; the original
// on the drawing layer is not recoloured.
void TWizSelectEnts::ColourHighlight(int32_t entity, int32_t colour) {
    if (!FVeCAD) return;
    dev::TVecad& cad = Doc();
    for (int32_t h : LayerEntities(cad, cad.GetLayerByID(WorkLayerID)))
        if (cad.EntityGetUserData(h) == entity) cad.EntityPutColor(h, colour);
    FVeCAD->Regen();
}

// The old highlight is reset before FTreeSelected is replaced, so one contour at most carries
// SelectedColour. A null item just clears the selection.
void TWizSelectEnts::TreeSelect(QTreeWidgetItem* item) {
    if (FTreeSelected) ColourHighlight(FTreeSelected->Entity, HighlightColour);
    FTreeSelected = NodeOf(item);
    if (FTreeSelected) ColourHighlight(FTreeSelected->Entity, SelectedColour);
}

TClearance* TWizSelectEnts::SelectedNode() const {
    return NodeOf(TreeView->currentItem());
}

bool TWizSelectEnts::MoveUpEnabled() const {
    const TClearance* node = SelectedNode();
    return node && node->Parent;
}

// Gives one flag per sibling, with the node itself included as false, so that a flag's position
// equals the sibling's index. With three siblings and the second selected the result is true,
// false, true. Fewer than two siblings give an empty list, which disables the submenu.
std::vector<bool> TWizSelectEnts::MoveDownEntries() const {
    TClearance* node = SelectedNode();
    if (!node) return {};
    const TClearList& siblings = SiblingsOf(*FCutTypeObj, node);
    if (siblings.size() < 2) return {};
    std::vector<bool> out;
    for (const auto& s : siblings)
        out.push_back(s.get() != node);
    return out;
}

// The menu is filled anew each time, since the possible moves depend on the current item. popup
// returns without waiting, so k is captured by value: choosing Index 3 later calls DoMoveDown with
// 2.
void TWizSelectEnts::ShowPopup(const QPoint& pos) {
    TreePopup->clear();
    QAction* up = TreePopup->addAction("Move Up Level", this, [this] { DoMoveUp(); });
    up->setEnabled(MoveUpEnabled());
    QMenu* down = TreePopup->addMenu("Move Down Level");
    const std::vector<bool> entries = MoveDownEntries();
    down->setEnabled(!entries.empty());
    for (size_t k = 0; k < entries.size(); ++k) {
        QAction* a = down->addAction(QString("Index %1").arg(k + 1), this,
                                     [this, k] { DoMoveDown(static_cast<int32_t>(k)); });
        a->setEnabled(entries[k]);
    }
    TreePopup->popup(TreeView->viewport()->mapToGlobal(pos));
}

// A successful move changes the nesting, so Apply is offered and the items are rebuilt from the
// new structure; a refused move leaves both alone.
void TWizSelectEnts::DoMoveUp() {
    if (TCutToolpaths::DoMoveUp(*FCutTypeObj, SelectedNode())) {
        SetCutChanged(true);
        ReBuildTree();
    }
}

// k is the zero-based position among the siblings, as counted by MoveDownEntries, not the number
// shown in the menu.
void TWizSelectEnts::DoMoveDown(int32_t k) {
    if (TCutToolpaths::DoMoveDown(*FCutTypeObj, SelectedNode(), k)) {
        SetCutChanged(true);
        ReBuildTree();
    }
}
