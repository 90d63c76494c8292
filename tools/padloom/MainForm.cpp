/*
 * Builds the layout editor's window and turns drags, clicks and menu choices into changes of the
 * keys. A drag travels as a short text naming its source; SourceOf turns that text back into a
 * widget, and the drop handlers act on the widget. The buttons themselves hold the layout: Layout
 * collects it from them, and loading writes it back into them. FormCreate must build the panels
 * before it fills the PC key list and paints the indicators. Saving and printing work on copies
 * taken from the keys, so neither alters the layout.
 */
#include "tools/padloom/MainForm.h"

#include "core/GeneralUtils.h"
#include "platform/app/Dialogs.h"
#include "platform/ui/Printers.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <functional>

namespace {

// Wide enough for the fourteen 50-pixel columns plus a margin of 5 on each side: 14 * 50 + 10 =
// 710.
constexpr int kWidth = 710;
// The grid step of keys and strip buttons. TutorButton.cpp fixes the size of a button with its own
// constant of the same value; if the two differ, buttons overlap or leave gaps.
constexpr int kKeySize = 50;
constexpr int kTopHeight = 112;
constexpr int kStripColumns = 14;
constexpr const char* kBinHint = "Drag and drop keys here to delete from layout";

// The PC key list: a drag from it carries the row of the name dragged.
class TKeyNameList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    // The payload holds the row, not the virtual-key code, e.g. "pc 12" for the row with index 12.
    // With no item the data carries no padloom format, so the drop targets here refuse it.
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
        auto* data = new QMimeData;
        if (!items.isEmpty())
            data->setData(kPadloomMime, QByteArray::fromStdString(DragSourceText("pc", row(items.first()))));
        return data;
    }
};

// "Drop -> Bin": takes the editor's drags and hands their payload on.
class TBinButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    std::function<void(const std::string& Payload)> OnDrop;

protected:
    // Qt delivers a drop only where the drag was accepted, so both enter and move must accept; the
    // format check keeps out drags of other content, such as files.
    void dragEnterEvent(QDragEnterEvent* Event) override {
        if (Event->mimeData()->hasFormat(kPadloomMime)) Event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* Event) override {
        if (Event->mimeData()->hasFormat(kPadloomMime)) Event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* Event) override {
        if (!Event->mimeData()->hasFormat(kPadloomMime)) return;
        Event->acceptProposedAction();
        if (OnDrop) OnDrop(Event->mimeData()->data(kPadloomMime).toStdString());
    }
};

QPushButton* ColouredToggle(QWidget* parent, const char* caption, const char* colour, int x) {
    auto* b = new QPushButton(caption, parent);
    b->setCheckable(true);
    b->setGeometry(x, 8, 56, 24);
    b->setStyleSheet(QString("QPushButton { background: %1; border: 1px solid #606060; }"
                             "QPushButton:checked { border: 2px inset #303030; font-weight: bold; }")
                         .arg(colour));
    return b;
}

// Centres the 16-pixel square under its 56-pixel toggle: (56 - 16) / 2 = 20. Callers therefore
// pass the same x as for the toggle.
QFrame* Indicator(QWidget* parent, int x) {
    auto* shape = new QFrame(parent);
    shape->setGeometry(x + 20, 38, 16, 16);
    shape->setFrameShape(QFrame::Box);
    // Without this the Window colour that Paint sets would not be filled in.
    shape->setAutoFillBackground(true);
    return shape;
}

void Paint(QFrame* shape, const QColor& colour) {
    QPalette p = shape->palette();
    p.setColor(QPalette::Window, colour);
    shape->setPalette(p);
}

std::string FolderOf(const std::string& file) {
    return std::filesystem::path(file).parent_path().string();
}

} // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    FormCreate();
}

TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::FormCreate() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QWidget(central);
    top->setFixedSize(kWidth, kTopHeight);
    BuildTopPanel(top);
    column->addWidget(top);
    auto* keys = new QWidget(central);
    keys->setFixedSize(kWidth, kKeyRows * kKeySize + 10);
    BuildKeyPanel(keys);
    column->addWidget(keys);
    auto* strip = new QWidget(central);
    // Rounds up to whole rows: (50 + 14 - 1) / 14 = 4, the last row being only partly filled.
    const int stripRows = (kFunctionCount + kStripColumns - 1) / kStripColumns;
    strip->setFixedSize(kWidth, stripRows * kKeySize + 10);
    BuildFunctionStrip(strip);
    column->addWidget(strip);
    setCentralWidget(central);
    BuildMenus();
    BuildPreview();

    // The list and FKeyCodes grow together, so a row of one is the same row of the other. Codes
    // without a name are skipped in both, which is why a row number is not a key code. Sorting the
    // list or adding to it alone would make drops assign wrong codes.
    for (int32_t code = 0; code <= 255; ++code) {
        const std::string name = GetKeyName(code);
        if (name.empty()) continue;
        KeyList->addItem(QString::fromStdString(name));
        FKeyCodes.push_back(code);
    }
    SetFileCaption();
    FDragging = -1;
    // With no sender no toggle is lifted; the call only gives the three indicators their first
    // colours.
    ShiftClick(nullptr);
    // Comes after BuildMenus because the menu bar's height hint depends on its entries.
    setFixedSize(kWidth, menuBar()->sizeHint().height() + kTopHeight + keys->height() + strip->height());
}

void TForm1::FormDestroy() {
    FDragging = -1;
}

void TForm1::BuildTopPanel(QWidget* top) {
    ShiftButton = ColouredToggle(top, "Shift", "#ff0000", 8);
    AltButton = ColouredToggle(top, "Alt", "#00ff00", 72);
    CtrlButton = ColouredToggle(top, "Ctrl", "#ffff00", 136);
    ShiftShape = Indicator(top, 8);
    AltShape = Indicator(top, 72);
    CtrlShape = Indicator(top, 136);
    // clicked comes from the user's click and not from setChecked, so ShiftClick can lift the
    // other toggles without being called again for them.
    for (QPushButton* b : {ShiftButton, AltButton, CtrlButton})
        connect(b, &QPushButton::clicked, this, [this, b] { ShiftClick(b); });
    auto* note = new QLabel("Select before dragging key:", top);
    note->setGeometry(8, 64, 190, 20);
    KeyList = new TKeyNameList(top);
    KeyList->setGeometry(210, 6, 250, kTopHeight - 12);
    KeyList->setDragEnabled(true);
    KeyList->setDragDropMode(QAbstractItemView::DragOnly);
    KeyList->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* bin = new TBinButton("Drop -> Bin", top);
    bin->setGeometry(480, 10, 110, 40);
    bin->setAcceptDrops(true);
    // Set through the local pointer, since the member Bin is a plain QPushButton and has no
    // OnDrop.
    bin->OnDrop = [this](const std::string& payload) { DustbinDragDrop(SourceOf(payload)); };
    Bin = bin;
    ExitButt = new QPushButton("Quit", top);
    ExitButt->setGeometry(480, 60, 110, 40);
    for (QPushButton* b : {Bin, ExitButt}) {
        b->setToolTip(kBinHint);
        b->setStatusTip(kBinHint);
    }
    connect(ExitButt, &QPushButton::clicked, this, [this] { ExitButtClick(); });
}

// Fills the grid so that Keys[i] is the key with index i, the number its drag payload carries. The
// far corner, column 13 and row 7, stands at (650, 350) and ends exactly at the panel's 700 by
// 400. The keys are children of KeyPanel, so a grab of that panel pictures them all.
void TForm1::BuildKeyPanel(QWidget* holder) {
    KeyPanel = new QWidget(holder);
    KeyPanel->setGeometry(5, 5, kKeyColumns * kKeySize, kKeyRows * kKeySize);
    KeyPanel->setAutoFillBackground(true);
    QPalette white = KeyPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    KeyPanel->setPalette(white);
    for (int32_t i = 0; i < kKeyCount; ++i) {
        auto* key = new TTutorButton(i, false, KeyPanel);
        key->move(KeyColumn(i) * kKeySize, KeyRow(i) * kKeySize);
        key->OnStartDrag = [this](void* sender) { ButtonStartDrag(sender); };
        key->OnDragDrop = [this](void* sender, const std::string& payload) {
            ButtonDragDrop(sender, SourceOf(payload));
        };
        key->OnMouseDown = [this](void* sender, Qt::MouseButton button, int32_t x, int32_t y) {
            TutorButtonMouseDown(sender, button, x, y);
        };
        Keys[i] = key;
    }
}

// Lays the functions out row by row: number 17 gets column 17 % 14 = 3 and row 17 / 14 = 1, thus x
// = 155 and y = 55. These buttons are given no callbacks, so they act as drag sources only, and a
// drag from one leaves FDragging alone.
void TForm1::BuildFunctionStrip(QWidget* strip) {
    for (int32_t j = 0; j < kFunctionCount; ++j) {
        auto* button = new TTutorButton(j, true, strip);
        button->move(5 + (j % kStripColumns) * kKeySize, 5 + (j / kStripColumns) * kKeySize);
        TKeyData data;
        data.KeyText = GetControlFunctionName(j);
        data.Caption = data.KeyText;
        data.Control = true;
        data.Picture = j;
        button->SetData(data);
        Functions[j] = button;
    }
}

void TForm1::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction("&Open", this, [this] { Open1Click(); });
    file->addAction("&Save", this, [this] { Save1Click(); });
    file->addAction("&Print", this, [this] { Print1Click(); });
    file->addAction("E&xit", this, [this] { Exit1Click(); });
    PopupMenu = new QMenu(this);
    PopupMenu->addAction("Delete", this, [this] { Delete1Click(); });
}

void TForm1::BuildPreview() {
    Preview = new QDialog(this, Qt::Tool);
    Preview->setWindowTitle("Print Preview");
    Preview->resize(560, 360);
    auto* layout = new QVBoxLayout(Preview);
    PreviewImage = new QLabel(Preview);
    PreviewImage->setAlignment(Qt::AlignCenter);
    // An explicit minimum overrides the label's own hint, which follows its pixmap. Otherwise the
    // dialog could not be made smaller than the picture last shown.
    PreviewImage->setMinimumSize(100, 60);
    layout->addWidget(PreviewImage, 1);
    auto* ok = new QPushButton("OK", Preview);
    layout->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, [this] { OkClick(); });
    // Installed last, so that no resize reaches PreviewResize before PreviewImage has been set.
    Preview->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == Preview && Event->type() == QEvent::Resize) PreviewResize();
    // The event is passed on rather than consumed, so the dialog still handles its own resize.
    return QMainWindow::eventFilter(Watched, Event);
}

// Resolves a payload such as "key 17" to Keys[17]. Malformed text and numbers out of range give
// nullptr, which the drop handlers treat as nothing to do. ParseDragSource lets through only three
// kinds, so whatever is neither "key" nor "function" is a row of the PC key list. Though const, it
// moves that list's selection, because ButtonDragDrop reads the current row.
QObject* TForm1::SourceOf(const std::string& Payload) const {
    std::string kind;
    int32_t number = 0;
    if (!ParseDragSource(Payload, kind, number)) return nullptr;
    if (kind == "key") return number >= 0 && number < kKeyCount ? Keys[number] : nullptr;
    if (kind == "function") return number >= 0 && number < kFunctionCount ? Functions[number] : nullptr;
    if (number < 0 || number >= KeyList->count()) return nullptr;
    // The name dragged is the one the drop takes.
    KeyList->setCurrentRow(number);
    return KeyList;
}

// Called after the clicked toggle has changed state. If it went down, the others are lifted; if it
// came up, all three are up and no modifier applies to the next name dragged.
void TForm1::ShiftClick(void* Sender) {
    // At most one modifier is down: the one pressed lifts the others.
    for (QPushButton* b : {ShiftButton, AltButton, CtrlButton})
        if (b != Sender && Sender && static_cast<QPushButton*>(Sender)->isChecked()) b->setChecked(false);
    const QColor face = palette().color(QPalette::Button);
    Paint(ShiftShape, ShiftButton->isChecked() ? QColor(Qt::red) : face);
    Paint(AltShape, AltButton->isChecked() ? QColor(Qt::yellow) : face);
    Paint(CtrlShape, CtrlButton->isChecked() ? QColor(Qt::green) : face);
}

void TForm1::ButtonDragDrop(void* Sender, QObject* Source) {
    auto* target = static_cast<TTutorButton*>(Sender);
    if (auto* from = dynamic_cast<TTutorButton*>(Source)) {
        // Dropped back where it came from: nothing moves.
        if (from != target) {
            // The data must reach the target before the source is cleared, or the content would be
            // lost. SetData makes the caption the tooltip, so the key text is put in its place
            // afterwards.
            target->SetData(from->Data());
            target->setToolTip(QString::fromStdString(from->Data().KeyText));
            // A key moves; a strip button's function is copied.
            if (!from->FunctionButton()) from->Clear();
        }
    } else if (Source == KeyList && KeyList->currentRow() >= 0) {
        const int32_t row = KeyList->currentRow();
        TKeyData data;
        // The modifier is read at the moment of the drop. It goes into the flag and the caption,
        // while KeyText stays the bare name: with Shift down the caption is "SHIFT- " followed by
        // the name.
        data.Modifier = ShiftButton->isChecked()  ? kModShift
                        : AltButton->isChecked()  ? kModAlt
                        : CtrlButton->isChecked() ? kModCtrl
                                                  : kModNone;
        data.KeyText = KeyList->item(row)->text().toStdString();
        data.Caption = ModifierPrefix(data.Modifier) + data.KeyText;
        // Fits a byte, since the list was filled from codes 0 to 255.
        data.KeyCode = static_cast<uint8_t>(FKeyCodes[row]);
        target->SetData(data);
    }
    FDragging = -1;
}

void TForm1::ButtonStartDrag(void* Sender) {
    FDragging = static_cast<TTutorButton*>(Sender)->KeyIndex();
}

void TForm1::TutorButtonMouseDown(void* Sender, Qt::MouseButton Button, int32_t X, int32_t Y) {
    auto* key = static_cast<TTutorButton*>(Sender);
    // The pop-up opens only over a key that is pressed in, yet its Delete clears every pressed
    // key, not just the one under the mouse.
    if (Button != Qt::RightButton || !key->isChecked()) return;
    PopupMenu->popup(key->mapToGlobal(QPoint(X, Y)));
}

void TForm1::DustbinDragDrop(QObject* Source) {
    // Only a key dragged here is cleared; a function or a PC key name dropped here changes nothing.
    auto* from = dynamic_cast<TTutorButton*>(Source);
    if (from && !from->FunctionButton()) from->Clear();
    FDragging = -1;
}

// Clears the content only; the keys stay pressed in.
void TForm1::Delete1Click() {
    for (TTutorButton* key : Keys)
        if (key->isChecked()) key->Clear();
}

void TForm1::ClearKey(int32_t Index) {
    if (Index >= 0 && Index < kKeyCount) Keys[Index]->Clear();
}

void TForm1::ClearAllKeys() {
    for (int32_t i = 0; i < kKeyCount; ++i)
        ClearKey(i);
}

TKeyLayout TForm1::Layout() const {
    TKeyLayout layout;
    for (int32_t i = 0; i < kKeyCount; ++i)
        layout[i] = Keys[i]->Data();
    return layout;
}

int32_t TForm1::KeyListRow(const std::string& Name) const {
    const auto found = KeyList->findItems(QString::fromStdString(Name), Qt::MatchExactly);
    return found.isEmpty() ? -1 : KeyList->row(found.first());
}

// Starts from the layout on screen, so keys the file does not set keep what they hold. A caller
// who wants the file's content alone must clear first, as Open1Click does.
void TForm1::LoadKeyLayout(const std::string& FileName) {
    TKeyLayout layout = Layout();
    ::LoadKeyLayout(FileName, layout);
    for (int32_t i = 0; i < kKeyCount; ++i)
        Keys[i]->SetData(layout[i]);
}

bool TForm1::SaveKeyLayout(const std::string& FileName, std::string& Error) {
    return ::SaveKeyLayout(FileName, Layout(), Error);
}

void TForm1::SetFileCaption() {
    setWindowTitle(FFileName.empty()
                       ? QString(kEditorCaption)
                       : QString("%1 - %2").arg(kEditorCaption, QString::fromStdString(FFileName)));
}

void TForm1::Open1Click() {
    vcl::TOpenDialog dialog;
    dialog.Filter = kKeysFilter;
    dialog.InitialDir = DUtils::Get_app_path();
    // The layout on screen stays until a file has been chosen.
    if (!dialog.Execute()) return;
    ClearAllKeys();
    LoadKeyLayout(dialog.FileName);
    FFileName = dialog.FileName;
    SetFileCaption();
}

void TForm1::Save1Click() {
    // Checked before the file dialog, so that Cancel ends the save with nothing chosen or written.
    // A function on keys 3, 17 and 40 is reported as "on keys 3, 17, 40; only key 40 keeps it".
    const std::vector<TFunctionOnKeys> doubled = FunctionsOnSeveralKeys(Layout());
    if (!doubled.empty()) {
        // The file holds one key per function: say which keys lose theirs before anything is written.
        std::string text = "A control function can be kept on one key only.";
        for (const TFunctionOnKeys& f : doubled) {
            text += "\r\"" + f.Name + "\" is on keys";
            for (size_t k = 0; k < f.Keys.size(); ++k)
                text += (k == 0 ? " " : ", ") + std::to_string(f.Keys[k]);
            text += "; only key " + std::to_string(f.Keys.back()) + " keeps it in the file.";
        }
        text += "\rSave anyway?";
        if (vcl::MessageDlg(text, vcl::mtWarning, vcl::mbOKCancel) != vcl::mrOk) return;
    }
    vcl::TSaveDialog dialog;
    dialog.Filter = kKeysFilter;
    dialog.InitialDir = FFileName.empty() ? std::string() : FolderOf(FFileName);
    dialog.FileName = FFileName;
    if (!dialog.Execute()) return;
    std::string error;
    if (!SaveKeyLayout(dialog.FileName, error)) {
        vcl::MessageDlg("The key layout could not be saved to " + dialog.FileName + ": " + error +
                            "\rThe file on disk was not changed.",
                        vcl::mtError, {vcl::mbOK});
        return;
    }
    // Taken over only after a successful save, so the title and the next suggested name never
    // point to a file that failed.
    FFileName = dialog.FileName;
    SetFileCaption();
}

// Whitens every key for the picture and then restores each one's own colour. grab renders at once,
// so the restored colours cannot slip into it.
QImage TForm1::PanelPicture() {
    std::array<QColor, kKeyCount> shapes;
    for (int32_t i = 0; i < kKeyCount; ++i) {
        shapes[i] = Keys[i]->ShapeColor();
        Keys[i]->SetShapeColor(Qt::white);
    }
    const QImage picture = KeyPanel->grab().toImage();
    for (int32_t i = 0; i < kKeyCount; ++i)
        Keys[i]->SetShapeColor(shapes[i]);
    return picture;
}

void TForm1::Print1Click() {
    const QImage picture = PanelPicture();
    vclui::TPrintDialog dialog;
    if (!dialog.Execute()) return;
    vclui::TPrinter& printer = vclui::Printer();
    printer.SetOrientation(vclui::poLandscape);
    FPreviewPicture = picture;
    Preview->show();
    // Called directly because showing a dialog whose size has not changed need not bring a resize,
    // and the new picture would then not appear.
    PreviewResize();
    // Each copy is a print job of its own: 3 copies run the loop three times. Output to a file
    // runs once, whatever the number of copies.
    const int jobs = dialog.PrintFileName.empty() ? dialog.Copies : 1;
    for (int copy = 0; copy < jobs; ++copy) {
        printer.Title = windowTitle().toStdString();
        if (!dialog.PrintFileName.empty()) printer.SetOutputFile(dialog.PrintFileName);
        if (!printer.BeginDoc()) {
            vcl::MessageDlg("The printer could not start printing the key layout.", vcl::mtError,
                            {vcl::mbOK});
            return;
        }
        printer.Canvas().StretchDraw(vclui::TRect{0, 0, printer.PageWidth(), printer.PageHeight()}, picture);
        printer.EndDoc();
    }
}

void TForm1::OkClick() {
    Preview->close();
}

void TForm1::PreviewResize() {
    // Resizes before the first print find no picture and are ignored. Scaling starts from the full
    // picture each time, so repeated resizing does not blur it.
    if (FPreviewPicture.isNull() || !PreviewImage) return;
    PreviewImage->setPixmap(QPixmap::fromImage(
        FPreviewPicture.scaled(PreviewImage->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TForm1::Exit1Click() {
    close();
}

void TForm1::ExitButtClick() {
    close();
}
