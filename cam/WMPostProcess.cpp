/*
 * Collects the output file name, retract height and arc option, and passes them with the ticked
 * cuts to PostDrawing to write the machine file. PostDirty says whether the file must be written
 * again, and PostProcess is the single route to it for both buttons. Check Output forces a new run
 * with Animate set, while Post Output may accept the result of an earlier run. The path generator
 * has to be set before posting, and Initialise supplies the origin and billet size. During a run
 * the inputs are disabled and clicks on the two output buttons are ignored.
 */
#include "cam/WMPostProcess.h"

#include "cam/DrawingPost.h"
#include "cam/PicUnit.h"
#include "cam/PostProcSupport.h"
#include "cam/PostProcWindow.h"
#include "core/Spinsld.h"
#include "platform/app/Dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

namespace fs = std::filesystem;

// The post processor is created in the initialiser list because the window made below takes a
// reference to it.
TWizPostProcess::TWizPostProcess(QWidget* parent) : QFrame(parent), FPostProc(std::make_unique<TPostProc>()) {
    setObjectName("PostProcessor");
    setToolTip("908");
    FPostWindow = std::make_unique<TPostProcWindow>(*FPostProc, this);
    auto* layout = new QVBoxLayout(this);
    QLabel* header = PageHeader(this, "Post");
    layout->addWidget(header);

    auto* panel2 = new QWidget(this);
    panel2->setObjectName("Panel2");
    auto* p2 = new QVBoxLayout(panel2);
    p2->setContentsMargins(0, 0, 0, 0);
    LabelFilename = new QLabel(panel2);
    LabelFilename->setObjectName("LabelFilename");
    LabelFilename->setWordWrap(true);
    p2->addWidget(LabelFilename);
    auto* nameRow = new QHBoxLayout;
    EditFileName = new QLineEdit(panel2);
    EditFileName->setObjectName("EditFileName");
    BtnBrowse = new QToolButton(panel2);
    BtnBrowse->setObjectName("BtnBrowse");
    BtnBrowse->setText("...");
    nameRow->addWidget(EditFileName, 1);
    nameRow->addWidget(BtnBrowse);
    p2->addLayout(nameRow);
    auto* retractRow = new QHBoxLayout;
    retractRow->addWidget(new QLabel("Z Retract Height:", panel2));
    RetractHeightEdit = new TSpinSliderEdit(panel2);
    RetractHeightEdit->setObjectName("RetractHeightEdit");
    RetractHeightEdit->SetNumberType(ntFloat);
    RetractHeightEdit->SetMinValueFloat(0.5);
    RetractHeightEdit->SetMaxValueFloat(50);
    RetractHeightEdit->SetIncrement(0.1);
    RetractHeightEdit->SetFormatString("0.000");
    RetractHeightEdit->setToolTip("How deep the cutter needs to go to cut through the copper plate.");
    RetractHeightEdit->SetValueFloat(3);
    retractRow->addWidget(RetractHeightEdit, 1);
    retractRow->addWidget(new QLabel("mm", panel2));
    p2->addLayout(retractRow);
    cbConvertToArcs = new QCheckBox("Convert Polylines to Arcs", panel2);
    cbConvertToArcs->setObjectName("cbConvertToArcs");
    cbConvertToArcs->setChecked(true);
    p2->addWidget(cbConvertToArcs);
    CheckOutputButt = new QPushButton("Check Output", panel2);
    CheckOutputButt->setObjectName("CheckOutputButt");
    PostOutputButt = new QPushButton("Post Output", panel2);
    PostOutputButt->setObjectName("PostOutputButt");
    for (QPushButton* b : {CheckOutputButt, PostOutputButt}) {
        // Inside a dialog Qt would otherwise let Enter press one of these buttons, for instance
        // while the file name is being typed.
        b->setAutoDefault(false);
        p2->addWidget(b);
    }
    layout->addWidget(panel2);

    AnimationPanel = new QWidget(this);
    AnimationPanel->setObjectName("AnimationPanel");
    auto* anim = new QVBoxLayout(AnimationPanel);
    anim->addWidget(new QLabel("Animation Speed", AnimationPanel));
    AnimationSpeed = new QSlider(Qt::Horizontal, AnimationPanel);
    AnimationSpeed->setObjectName("AnimationSpeed");
    AnimationSpeed->setRange(1, 20);
    AnimationSpeed->setValue(1);
    anim->addWidget(AnimationSpeed);
    AnimationPanel->hide();
    layout->addWidget(AnimationPanel);
    layout->addStretch(1);

    auto* panel1 = new QWidget(this);
    panel1->setObjectName("Panel1");
    auto* p1 = new QVBoxLayout(panel1);
    WarningPanel = new QWidget(panel1);
    WarningPanel->setObjectName("WarningPanel");
    WarningPanel->setAutoFillBackground(true);
    WarningPanel->setStyleSheet("background: red; color: white; font-weight: bold;");
    auto* w = new QVBoxLayout(WarningPanel);
    w->addWidget(new QLabel("WARNING - Move(s) exceed billet size.", WarningPanel));
    auto* axes = new QHBoxLayout;
    axes->addWidget(new QLabel("Axes:", WarningPanel));
    const char* names[3] = {"X", "Y", "Z"};
    const char* objects[3] = {"XLabel", "YLabel", "ZLabel"};
    // The labels start hidden one by one, so the panel can name just the axes that ShowWarning
    // reports.
    for (size_t i = 0; i < 3; ++i) {
        AxisLabels[i] = new QLabel(names[i], WarningPanel);
        AxisLabels[i]->setObjectName(objects[i]);
        AxisLabels[i]->hide();
        axes->addWidget(AxisLabels[i]);
    }
    axes->addStretch(1);
    w->addLayout(axes);
    WarningPanel->hide();
    p1->addWidget(WarningPanel);
    layout->addWidget(panel1);

    connect(CheckOutputButt, &QPushButton::clicked, this, [this] { CheckOutputClick(); });
    connect(PostOutputButt, &QPushButton::clicked, this, [this] { PostOutputClick(); });
    connect(BtnBrowse, &QToolButton::clicked, this, [this] { BtnBrowseClick(); });
    // textEdited fires for typing but not for setText, so BtnBrowseClick marks PostDirty itself.
    connect(EditFileName, &QLineEdit::textEdited, this, [this] { PostDirty = true; });
}

// Defined here because deleting the held post processor and window needs their complete types,
// which the includes above supply.
TWizPostProcess::~TWizPostProcess() = default;

// Takes over the job's data and forces the next post to run. The drawing is switched to what will
// be cut: the result and centre layers are hidden, and a cut's layer is visible only if the cut is
// ticked. Without a drawing control the layer step is skipped and the rest still applies.
void TWizPostProcess::Initialise(int32_t ResultLayerID, int32_t CenterLayerID, TDPoint OriginP,
                                 const TBilletDim& BilletSize) {
    PostDirty = true;
    FBilletSize = BilletSize;
    FOriginP = OriginP;
    if (FVeCAD) {
        dev::TVecad& cad = FVeCAD->Document();
        cad.LayerPutVisible(cad.GetLayerByID(ResultLayerID), false);
        cad.LayerPutVisible(cad.GetLayerByID(CenterLayerID), false);
        for (int32_t i = 0; i < CutTypeList.Count(); ++i) {
            const TCutTypeObj* c = CutTypeList.GetItem(i);
            if (c->FLayer) cad.LayerPutVisible(c->FLayer, c->FSelected);
        }
        FVeCAD->Regen();
    }
    ClearWarning();
    if (OnReady) OnReady(this);
}

// Showing the page reports null through OnReady, while Initialise reports the page itself, so the
// listener is left with whichever came last.
void TWizPostProcess::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (OnReady) OnReady(nullptr);
}

// Keeps the full path as the source file and derives the output name from it: /work/part.dxf gives
// the label /work/ and the edit field part.fnc. Only the last extension is replaced, so
// part.v2.dxf becomes part.v2.fnc.
void TWizPostProcess::SetFileName(const std::string& Value) {
    FFileName = Value;
    const fs::path p(Value);
    std::string folder = p.parent_path().string();
    // GetFileName joins the label and the edit field directly, so the folder must end in a slash.
    // A bare file name has no folder and stays relative.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    LabelFilename->setText(QString::fromStdString(folder));
    EditFileName->setText(QString::fromStdString(fs::path(p.filename()).replace_extension(".fnc").string()));
}

std::string TWizPostProcess::GetFileName() const {
    return LabelFilename->text().toStdString() + EditFileName->text().toStdString();
}

double TWizPostProcess::RetractHeight() const {
    return RetractHeightEdit->GetValueFloat();
}

void TWizPostProcess::SetRetractHeight(double Value) {
    RetractHeightEdit->SetValueFloat(Value);
}

int32_t TWizPostProcess::AnimationSpeedPosition() const {
    return AnimationSpeed->value();
}

// FBusy stops the click handlers from starting a second run, and the disabled fields keep the
// settings unchanged while one is under way.
void TWizPostProcess::SetBusy(bool busy) {
    FBusy = busy;
    // The list type is spelled out because the widgets have different classes and no common type
    // could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{CheckOutputButt, PostOutputButt, BtnBrowse,
                                                      EditFileName, RetractHeightEdit, cbConvertToArcs})
        w->setEnabled(!busy);
}

// True means that the output file is there to use, either written now or left by an earlier run
// that nothing has marked dirty since. Each failure leaves PostDirty set, so the next click tries
// again.
bool TWizPostProcess::PostProcess() {
    if (!PostDirty) return true;
    if (!FPathGen) return false;
    const std::string output = GetFileName();
    // The overwrite question is asked once for a name and not again while the name stays the same.
    // Only the last accepted name is kept, so going from A to B and back to A asks about A again.
    if (output != FConfirmedName) {
        if (!postproc::OkToOverwriteFile(output)) return false;
        FConfirmedName = output;
    }
    // The settings are copied from the controls before SetBusy, so PostDrawing works on one fixed
    // set of values.
    TDrawingPostSettings s;
    s.Metric = FMetric;
    s.Origin = FOriginP;
    s.Billet = FBilletSize;
    s.Retract = RetractHeight();
    s.ConvertToArcs = cbConvertToArcs->isChecked();
    s.SourceFile = FFileName;
    s.OutputFile = output;
    s.PostFile = PostFile;
    std::string error;
    SetBusy(true);
    const bool ok = PostDrawing(*FPostProc, *FPathGen, CutTypeList, s, error);
    // Runs before the error message, so the page is usable again whatever the outcome.
    SetBusy(false);
    if (!ok) {
        vcl::MessageDlg(error, vcl::mtError, {vcl::mbOK});
        return false;
    }
    PostDirty = false;
    return true;
}

// Checking writes the output file as well, so the overwrite question can come up here too.
void TWizPostProcess::CheckOutputClick() {
    if (FBusy) return;
    // Forces a real run even when the file is up to date, since PostProcess would otherwise return
    // without anything to animate.
    PostDirty = true;
    CheckOutputButt->setEnabled(false);
    ClearWarning();
    Animate = true;
    AnimationPanel->show();
    // The listener is told before posting starts, so it can prepare for the moves that follow.
    if (OnSimulate) OnSimulate(this);
    const bool ok = PostProcess();
    // The button goes along as the sender, which lets the listener tell a check from a final post.
    if (ok && OnPosted) OnPosted(CheckOutputButt);
    Animate = false;
    AnimationPanel->hide();
    // PostProcess can return before it reaches SetBusy, for instance when overwriting is refused,
    // so the button is enabled again here.
    CheckOutputButt->setEnabled(true);
}

// After a successful check with nothing marked dirty since, PostProcess returns true at once and
// OnPosted follows without a second run.
void TWizPostProcess::PostOutputClick() {
    if (FBusy) return;
    Animate = false;
    ClearWarning();
    AnimationPanel->hide();
    if (PostProcess() && OnPosted) OnPosted(PostOutputButt);
}

// The chosen name is taken with the extension the dialog returns; cancelling changes nothing.
void TWizPostProcess::BtnBrowseClick() {
    vcl::TSaveDialog dialog;
    dialog.Filter = "CNC file (*.fnc)|*.FNC";
    dialog.DefaultExt = "FNC";
    dialog.InitialDir = LabelFilename->text().toStdString();
    dialog.FileName = EditFileName->text().toStdString();
    if (!dialog.Execute()) return;
    const fs::path p(dialog.FileName);
    std::string folder = p.parent_path().string();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    LabelFilename->setText(QString::fromStdString(folder));
    EditFileName->setText(QString::fromStdString(p.filename().string()));
    PostDirty = true;
}

void TWizPostProcess::ClearWarning() {
    WarningPanel->hide();
    for (QLabel* l : AxisLabels)
        l->hide();
}

// Calls add up: reporting axis 0 and then axis 2 shows both X and Z until ClearWarning. An axis
// outside 0 to 2 shows the panel without a new label.
void TWizPostProcess::ShowWarning(int32_t axis) {
    WarningPanel->show();
    if (axis >= 0 && axis < 3) AxisLabels[static_cast<size_t>(axis)]->show();
}

// isHidden reports the panel's own state; isVisible would also be false whenever the page itself
// is not on screen.
bool TWizPostProcess::WarningVisible() const {
    return !WarningPanel->isHidden();
}

// Tells whether the label was switched on, even while the panel around it is hidden. An axis out
// of range gives false.
bool TWizPostProcess::AxisLabelVisible(int32_t axis) const {
    return axis >= 0 && axis < 3 && !AxisLabels[static_cast<size_t>(axis)]->isHidden();
}
