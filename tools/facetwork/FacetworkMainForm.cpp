/*
 * Runs a main window that loads a model file, prepares a working model for the inherited editing
 * view and saves the result. Construction builds the scene, then the controls, and ends with the
 * editing panel disabled until a load succeeds. Loading reads into STLModel, hands the meshes to
 * WorkingModel, centres and measures them, and offers a change from inches to millimetres for
 * small models. Menu actions run through a guard for exceptions, and an event filter on the child
 * widgets lets the window see keys first.
 */
#include "tools/facetwork/FacetworkMainForm.h"

#include "cam/MeshTools.h"
#include "cam/ScanMesh.h"
#include "core/GLFileSTL_MORVANE.h"
#include "platform/app/Dialogs.h"
#include "platform/app/ErrorBox.h"
#include "platform/scene/MeshFiles.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>

#include <filesystem>
#include <stdexcept>

namespace {

const char* const Caption = "Morvane Mesh Editor";

// A handler of the window: an exception leaving it goes to the error box.
template <class F> auto Handler(F f) {
    // The lambda takes any arguments and drops them, so a handler without parameters fits a signal
    // such as triggered, which passes a checked flag.
    return [f](auto&&...) { vcl::Guarded(f); };
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    RegisterSTLVectorFile();
    setWindowTitle(Caption);
    BuildEditScene(TMeshEditorStyle{});
    BuildControls();
    // Must follow BuildControls, which creates the WizPanel that this disables.
    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildControls() {
    FileMenu = menuBar()->addMenu("File");
    MOpenSTL = FileMenu->addAction("Open STL");
    MSaveSTL = FileMenu->addAction("Save STL");
    FileMenu->addSeparator();
    MExit = FileMenu->addAction("Exit");
    connect(MOpenSTL, &QAction::triggered, this, Handler([this] { MOpenSTLClick(); }));
    connect(MSaveSTL, &QAction::triggered, this, Handler([this] { MSaveSTLClick(); }));
    connect(MExit, &QAction::triggered, this, Handler([this] { MExitClick(); }));

    auto* split = new QSplitter(this);
    WizPanel = BuildEditPanel(split);
    WizPanel->setObjectName("WizPanel");
    BuildViewer(split);
    split->addWidget(WizPanel);
    split->addWidget(SceneViewer);
    // Index 1 is the viewer, which takes the extra width when the window grows.
    split->setStretchFactor(1, 1);
    setCentralWidget(split);
    resize(1000, 700);
    // Only widgets that exist now get the filter, so this loop has to come after the controls are
    // built.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

void TMainForm::FormCreate() {
    ResetTools();
    WizPanel->setEnabled(false);
}

// ---- File --------------------------------------------------------------------------------------

void TMainForm::MOpenSTLClick() {
    std::string name;
    if (AskModelFileToOpen(name)) LoadSTLFile(name);
}

void TMainForm::LoadSTLFile(const std::string& name) {
    if (!std::filesystem::is_regular_file(name)) {
        vcl::ShowMessage("File does not exist !");
        return;
    }
    if (!gls::FindVectorFileReader(name))
        throw std::runtime_error("Unknown file extension \"" +
                                 std::filesystem::path(name).extension().string() + "\": no reader for " +
                                 name);
    std::string why;
    // FileName, the title and WorkingModel are set only after a good read, so they still describe
    // the earlier model when this fails.
    if (!ReadModelFile(name, *STLModel, why)) {
        vcl::ShowMessage("Could not read from file:\r" + name + (why.empty() ? "" : "\r" + why));
        return;
    }
    FileName = name;
    PreviousModel->MeshObjects.clear();
    setWindowTitle(QString::fromStdString(std::string(Caption) + " - " +
                                          std::filesystem::path(name).filename().string()));
    WizPanel->setEnabled(true);
    WorkingModel->MeshObjects = STLModel->MeshObjects;
    // The model's rotations and the fields that show them are cleared together so that they agree.
    WorkingModel->ResetRotations();
    ClearRotationFields();
    Centre3DModel(*WorkingModel, true, true, false);
    Measure();
    WorkingModel->StructureChanged();
    // All three sizes must be below 20: a 2 x 3 x 1 model brings up the question, a 25 x 5 x 5 one
    // does not. After a Yes the first becomes 50.8 x 76.2 x 25.4, so it is centred and measured
    // again.
    if (ModelWidth < 20 && ModelDepth < 20 && ModelHeight < 20) {
        CheckImperialUnits();
        Centre3DModel(*WorkingModel, true, true, false);
        Measure();
        WorkingModel->StructureChanged();
    }
    // Comes after the last Measure, so the plane is sized once the model has its final units.
    SizeCuttingPlane();
    ShowCuttingPlane(true);
    WorkingModel->SetVisible(true);
}

void TMainForm::CheckImperialUnits() {
    if (vcl::MessageDlg("Model appears to be saved in Imperial units (Inches)\n\rIs this correct ?",
                        vcl::mtConfirmation, vcl::mbYesNo) != vcl::mrYes)
        return;
    for (auto& mo : WorkingModel->MeshObjects)
        mo.Vertices.Scale(25.4f);
    WorkingModel->StructureChanged();
}

void TMainForm::MSaveSTLClick() {
    SaveModelWithDialog(*WorkingModel, FileName);
}

void TMainForm::MExitClick() {
    close();
}

// ---- Keys ----------------------------------------------------------------------------------------

bool TMainForm::FormKeyDown(const QKeyEvent& event) {
    return ToggleWireFrame(*WorkingModel, event.modifiers() & Qt::ControlModifier, event.key());
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    // The window is not among its own children and so has no filter; keys sent to it directly are
    // handled here.
    if (!FormKeyDown(*event)) QMainWindow::keyPressEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // There is no return here, so the viewer still receives its Leave event.
    if (watched == SceneViewer && event->type() == QEvent::Leave) SceneViewerMouseLeave();
    // the window sees a key before the control that has the focus
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<const QKeyEvent&>(*event))) return true;
    return QMainWindow::eventFilter(watched, event);
}
