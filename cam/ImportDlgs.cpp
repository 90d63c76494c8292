/*
 * Adds a live drawing preview to an open dialog. One CAD control is built on demand, lent to a
 * pane while the dialog runs and taken back when it finishes, so it can serve the next showing.
 * Each change of selection loads the file into that control or empties it, and the outcome is kept
 * in a flag and a label text that stay readable after the pane has gone.
 */
#include "cam/ImportDlgs.h"

#include "platform/rtl/Strings.h"

#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <array>
#include <filesystem>
#include <utility>

namespace {

// Name and pattern of each drawing kind, in the order the filter lists them.
constexpr std::array<std::pair<const char*, const char*>, 3> FilterTable = {{
    {"All AutoCAD files", "DWG;*.DXF"},
    {"AutoCAD Drawing file", "DWG"},
    {"AutoCAD Drawing eXchange Format file", "DXF"},
}};

constexpr int kPaneWidth = 200;
constexpr int kPaneHeight = 169;

} // namespace

TOpenImportDialog::TOpenImportDialog() {
    Filter = ImportFilter();
    DefaultExt = "DXF";
    PreviewControl();
}

// Builds the control on first use and hands out the same one afterwards. FVeCAD turns null by
// itself if a pane is destroyed with the control still inside, and the next call then builds a new
// one.
dev::TVecadControl& TOpenImportDialog::PreviewControl() {
    if (FVeCAD) return *FVeCAD;
    FVeCAD = new dev::TVecadControl;
    FVeCAD->setObjectName(QStringLiteral("PaintBox"));
    dev::TVecadControl& cad = *FVeCAD;
    cad.SetColor(256, 0);
    cad.SetColor(261, 0);
    for (auto [number, value] :
         {std::pair{4, 30}, {42, 1}, {3, 0}, {11, 0}, {12, 0}, {44, 20}, {17, 0}, {23, 4}})
        cad.SetParam(number, value);
    cad.SetDefaultFont("Arial");
    for (int32_t menu : {3, 2, 7, 1, 4, 5, 6})
        cad.MenuClear(menu);
    cad.PutPaintMark(false);
    cad.OnFontReplace = [&cad](void*) { cad.SetReturnInt(0); };
    cad.OnCodePage = [&cad](void*) { cad.SetReturnInt(1); };
    cad.Regen();
    return cad;
}

TOpenImportDialog::~TOpenImportDialog() {
    delete FVeCAD.data();
}

// The code puts "*." only before the first extension, so an entry with two carries the second "*."
// itself: the first gives "All AutoCAD files (*.dwg;*.dxf)|*.DWG;*.DXF|".
std::string TOpenImportDialog::ImportFilter() {
    std::string filter;
    for (const auto& [name, pattern] : FilterTable)
        filter += std::string(name) + " (*." + vcl::LowerCase(pattern) + ")|*." + pattern + "|";
    return filter;
}

void TOpenImportDialog::DoSelectionChange(const std::string& selected) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string ext = vcl::UpperCase(fs::path(selected).extension().string());
    dev::TVecadControl& cad = PreviewControl();
    FPreviewShown = false;
    // With the error code passed in, a path that cannot be examined counts as no file instead of
    // throwing.
    if (!selected.empty() && fs::is_regular_file(selected, ec) && (ext == ".DXF" || ext == ".DWG")) {
        if (cad.FileOpen(selected)) {
            cad.UpdateDrg();
            cad.Execute(dev::VC_ZOOM_EXTENTS);
            FPreviewShown = true;
        }
    }
    if (!FPreviewShown) {
        // No preview: an empty pane, not the drawing shown before.
        cad.Document().New();
        cad.Regen();
    }
    FLabelText = FPreviewShown ? fs::path(selected).filename().string() : std::string("Picture:");
    if (FPictureLabel) FPictureLabel->setText(QString::fromStdString(FLabelText));
}

void TOpenImportDialog::DoShow(QFileDialog& dialog) {
    FPreviewShown = false;
    FLabelText = "Picture:";

    auto* panel = new QWidget(&dialog);
    panel->setObjectName(QStringLiteral("PicturePanel"));
    panel->setMinimumSize(kPaneWidth, kPaneHeight);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(6, 6, 6, 6);
    auto* label = new QLabel(QString::fromStdString(FLabelText), panel);
    label->setObjectName(QStringLiteral("PictureLabel"));
    column->addWidget(label);
    auto* paintPanel = new QFrame(panel);
    paintPanel->setObjectName(QStringLiteral("PaintPanel"));
    paintPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* frameLayout = new QVBoxLayout(paintPanel);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    dev::TVecadControl& cad = PreviewControl();
    cad.setParent(paintPanel);
    frameLayout->addWidget(&cad);
    cad.show();
    column->addWidget(paintPanel, 1);

    vcl::AddChooserPane(dialog, panel);

    FPicturePanel = panel;
    FPictureLabel = label;
    FPaintPanel = paintPanel;
    // With the panel as context, Qt drops the connection when the panel is destroyed.
    QObject::connect(&dialog, &QFileDialog::currentChanged, panel,
                     [this](const QString& path) { DoSelectionChange(path.toStdString()); });
    // The control is ours: it leaves the pane when the dialog finishes, before the pane goes.
    QObject::connect(&dialog, &QDialog::finished, panel, [this] { ForgetPane(); });
}

// Taking the control out of its parent keeps Qt from deleting it with the pane. It is hidden first
// because a widget without a parent is a window of its own. The panel and its label are only
// forgotten here, not deleted.
void TOpenImportDialog::ForgetPane() {
    if (FVeCAD && FVeCAD->parent()) {
        FVeCAD->hide();
        FVeCAD->setParent(nullptr);
    }
    FPicturePanel = nullptr;
    FPictureLabel = nullptr;
    FPaintPanel = nullptr;
}
