/*
 * Shows a borderless window where the user picks a machine from a list and sees its picture, then
 * stores the choice in a settings file. The constructor builds the controls and then calls
 * FormCreate, which works out the file paths from the parameters and fills the list. Each time the
 * window is shown, the stored machine is read, selected and displayed. From then on every change
 * of row goes through ShowCurrent, which updates the picture, the label and ActiveMach, the value
 * OK writes. The pictures also serve as the handle for dragging the window, through an event
 * filter.
 */
#include "MachPickerForm.h"

#include "core/FileUtils.h"
#include "core/SpecialFolders.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/win/ShellFolders.h"
#include "platform/win/WinPaths.h"
#include "tools/rigchooser/MachinePictures.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace rigchooser {

// The picture is drawn at 200, the side of the panel that holds it, and scaled to whatever
// geometry the label is given. The hint is kept because ShowCurrent uses it as the machine's
// displayed name.
TMachineImage::TMachineImage(const TMachinePicture& Picture, QWidget* Parent)
    : QLabel(Parent), FHint(Picture.Hint) {
    setObjectName(Picture.Name);
    setToolTip(Picture.Hint);
    setPixmap(QPixmap::fromImage(DrawMachinePicture(Picture, 200)));
    setScaledContents(true);
}

} // namespace rigchooser

namespace {

using rigchooser::TMachineImage;

// ReadActiveMachine and WriteActiveMachine share this section and key; both must use the same pair
// for a choice to be found again.
const char* kSettingsSection = "Default Settings";
const char* kActiveMachineKey = "Active Machine";

// Names that show a picture whatever the panel holds, compared letter case and all.
struct TFixedPicture {
    const char* Name;
    const char* Picture;
};
// Lets a list entry whose text differs from the picture's name still find it: "ROUTER 4100" and
// "ROUTER 4100 PRO" both show Router4100Pro. FindImage applies these after its own search, so they
// take precedence.
const TFixedPicture kFixedPictures[] = {
    {"VMC 9100 PRO", "VMC9100Pro"},         {"VMC 9100", "VMC9100Pro"},
    {"ROUTER 7700 PRO", "Router7700Pro"},   {"ROUTER 7700", "Router7700Pro"},
    {"ROUTER 4100 PRO", "Router4100Pro"},   {"ROUTER 4100", "Router4100Pro"},
    {"TAMBLET PRO", "TambletPro"},          {"KLV200 (Z9 ROUTER)", "KLV200"},
    {"COMPACT 3300 PRO", "Compact3300Pro"}, {"COMPACT 3300", "Compact3300Pro"},
};

// A parameter that was not given reads as empty, which FormCreate treats as a request for the
// default.
std::string Param(const std::vector<std::string>& Params, size_t Index) {
    return Index < Params.size() ? Params[Index] : std::string();
}

} // namespace

TfrmMachPacker::TfrmMachPacker(std::vector<std::string> Params, QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::FramelessWindowHint), FParams(std::move(Params)) {
    setWindowTitle("Please Select Your Machine Type:");
    // Borderless: the window draws its own thin frame.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame;
    frame->setObjectName("Frame");
    frame->setStyleSheet("#Frame { background: white; border: 2px solid #404040; }");
    outer->addWidget(frame);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(2, 2, 2, 8);
    lblTitle = new QLabel("Please select your machine");
    lblTitle->setStyleSheet("background: #2E8B3A; color: white; padding: 8px;");
    QFont big = lblTitle->font();
    big.setPixelSize(20);
    big.setBold(true);
    lblTitle->setFont(big);
    layout->addWidget(lblTitle);
    lblInstructions = new QLabel(
        "Check the serial plate of your machine. Match it up to the name shown in the list below:");
    lblInstructions->setWordWrap(true);
    lblInstructions->setContentsMargins(10, 4, 10, 4);
    layout->addWidget(lblInstructions);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(10, 0, 10, 0);
    auto* left = new QVBoxLayout;
    lblActive = new QLabel("Active Machine:");
    lblCurrentMachine = new QLabel;
    QFont bold = lblCurrentMachine->font();
    bold.setBold(true);
    lblCurrentMachine->setFont(bold);
    lbMachines = new QListWidget;
    lbMachines->setMinimumWidth(200);
    left->addWidget(lblActive);
    left->addWidget(lblCurrentMachine);
    left->addWidget(lbMachines);
    middle->addLayout(left);
    ImagePanel = new QWidget;
    ImagePanel->setFixedSize(200, 200);
    // All pictures lie on top of each other in one panel, which owns them as their parent; Images
    // only points to them. The filter on each one brings its mouse events to this window.
    for (const rigchooser::TMachinePicture& picture : rigchooser::MachinePictures()) {
        auto* image = new TMachineImage(picture, ImagePanel);
        image->installEventFilter(this);
        Images.push_back(image);
    }
    middle->addWidget(ImagePanel, 0, Qt::AlignTop);
    layout->addLayout(middle);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton("OK");
    btnCancel = new QPushButton("Cancel");
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->setContentsMargins(10, 0, 10, 0);
    layout->addLayout(buttons);
    // Reacts to the current row and not to a click, so moving through the list with the arrow keys
    // updates the picture as well.
    connect(lbMachines, &QListWidget::currentRowChanged, this, [this] { lbMachinesClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    resize(480, 380);
    // Has to come last: it fills lbMachines, which must exist by then.
    FormCreate();
}

// Takes three optional parameters in order: list file, section name and settings file. The list
// file may be only a folder or only a name, and the absent half gets its default.
void TfrmMachPacker::FormCreate() {
    // The list file: its folder (the shipped data folder without one) and its name.
    const std::string listArg = win::ToPosixText(Param(FParams, 0));
    std::string folder = vcl::ExtractFilePath(listArg);
    std::string name = vcl::ExtractFileName(listArg);
    if (folder.empty()) folder = win::ProgramDataDir();
    ValidatePath(folder, true);
    if (name.empty()) name = "Machine List.ini";
    ListFileDir = win::ResolvePath(folder);
    // Folder and name are joined without adding a separator, so the folder must already end in one
    // at this point.
    ListFile = win::ResolvePath(folder + name);
    SectionName = Param(FParams, 1);
    if (SectionName.empty()) SectionName = "Lathes";
    const std::string target = Param(FParams, 2);
    ActiveMachFile =
        win::ResolvePath(target.empty() ? GetFolder(fiAppDataCommon) + "\\Morvane\\Spinvane.ini" : target);
    if (vcl::FileExists(ListFile)) {
        ReadList();
    } else {
        vcl::ShowMessage("Cannot find machine list in:\r" + ListFile);
        // The window is still under construction and cannot be closed yet, so the wish is noted
        // and FormShow carries it out.
        DoShutDown = true;
    }
}

void TfrmMachPacker::ReadList() {
    lbMachines->clear();
    vcl::TIniFile ini(ListFile);
    vcl::TStringList keys;
    ini.ReadSection(SectionName, keys);
    std::vector<std::string> names;
    for (int i = 0; i < keys.Count(); ++i)
        names.push_back(keys[i]);
    // The sorted names are added from the back, so the list runs in descending order: "A", "B" and
    // "a" appear as "a", "B", "A".
    std::sort(names.begin(), names.end()); // byte order: letter case counts
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        lbMachines->addItem(QString::fromStdString(*it));
}

void TfrmMachPacker::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

void TfrmMachPacker::FormShow() {
    for (TMachineImage* image : Images) {
        // Hides every picture first, so that ShowCurrent below leaves at most one visible.
        image->setGeometry(ImagePanel->rect());
        image->hide();
    }
    ReadActiveMachine();
    ShowCurrent();
    // The message about the missing list has been given; the window goes once it has appeared.
    if (DoShutDown) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// Without a settings file ActiveMach stays as it was and no row is selected. If the stored name is
// not in the list, ActiveMach still keeps it, so OK without a selection writes the same name back.
void TfrmMachPacker::ReadActiveMachine() {
    if (!vcl::FileExists(ActiveMachFile)) return;
    vcl::TIniFile ini(ActiveMachFile);
    ActiveMach = ini.ReadString(kSettingsSection, kActiveMachineKey, "Turn510Pro");
    for (int i = 0; i < lbMachines->count(); ++i) {
        if (vcl::SameText(lbMachines->item(i)->text().toStdString(), ActiveMach)) {
            // Keeps the row change from calling ShowCurrent here, since FormShow calls it right
            // after this method returns.
            const QSignalBlocker quiet(lbMachines);
            lbMachines->setCurrentRow(i);
            return;
        }
    }
}

void TfrmMachPacker::lbMachinesClick() {
    ShowCurrent();
}

// With no current row nothing changes, neither label nor ActiveMach. An entry without a picture
// clears the label but is still taken as the choice.
void TfrmMachPacker::ShowCurrent() {
    const QListWidgetItem* item = lbMachines->currentItem();
    if (item == nullptr || lbMachines->currentRow() < 0) return;
    const std::string entry = item->text().toStdString();
    FindImage(entry);
    lblCurrentMachine->setText(CurrentImage != nullptr ? QString::fromStdString(CurrentImage->Hint())
                                                       : QString());
    ActiveMach = entry;
}

// Compares letter case too, unlike the search in FindImage, so the names in the fixed table must
// match the picture names exactly.
TMachineImage* TfrmMachPacker::ImageNamed(const std::string& Name) const {
    for (TMachineImage* image : Images)
        if (image->Name() == Name) return image;
    return nullptr;
}

void TfrmMachPacker::FindImage(const std::string& Name) {
    CurrentImage = nullptr;
    // The loop does not stop at a match because it also has to hide every picture. Going
    // backwards, the match nearest the front of Images is assigned last and wins.
    for (auto it = Images.rbegin(); it != Images.rend(); ++it) {
        (*it)->hide();
        if (vcl::SameText((*it)->Name(), Name)) CurrentImage = *it;
    }
    for (const TFixedPicture& rule : kFixedPictures)
        if (Name == rule.Name) CurrentImage = ImageNamed(rule.Picture);
    if (CurrentImage != nullptr) CurrentImage->show();
}

// Does not create a settings file: one that is absent is reported, as is a failed write. False
// tells btnOKClick to keep the window open, so the user can try again or cancel.
bool TfrmMachPacker::WriteActiveMachine() {
    if (!vcl::FileExists(ActiveMachFile)) {
        vcl::ShowMessage("Cannot find the settings file in:\r" + ActiveMachFile +
                         "\rThe machine choice has not been saved.");
        return false;
    }
    vcl::TIniFile ini(ActiveMachFile);
    ini.WriteString(kSettingsSection, kActiveMachineKey, ActiveMach);
    if (!ini.Ok()) {
        vcl::ShowMessage("Cannot save the machine choice in:\r" + ActiveMachFile + "\r" + ini.LastError());
        return false;
    }
    return true;
}

void TfrmMachPacker::btnOKClick() {
    if (WriteActiveMachine()) close();
}

void TfrmMachPacker::btnCancelClick() {
    close();
}

// Handles mouse events of the pictures only. Returning true ends the event here, so the label
// never sees it; everything else takes the normal path.
bool TfrmMachPacker::eventFilter(QObject* Watched, QEvent* Event) {
    if (std::find(Images.begin(), Images.end(), Watched) == Images.end())
        return QWidget::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
        DefImageMouseDown(static_cast<QMouseEvent*>(Event));
        return true;
    case QEvent::MouseMove:
        DefImageMouseMove(static_cast<QMouseEvent*>(Event));
        return true;
    case QEvent::MouseButtonRelease:
        DefImageMouseUp();
        return true;
    default:
        return QWidget::eventFilter(Watched, Event);
    }
}

void TfrmMachPacker::DefImageMouseDown(QMouseEvent* Event) {
    // The left button alone, no other button and no shift key.
    if (Event->button() != Qt::LeftButton || Event->buttons() != Qt::LeftButton ||
        Event->modifiers() != Qt::NoModifier)
        return;
    MouseDown = true;
    // Screen coordinates are needed because the window moves along with the pointer, which would
    // shift positions measured inside it.
    StartPos = Event->globalPosition().toPoint();
    setCursor(Qt::PointingHandCursor);
}

void TfrmMachPacker::DefImageMouseMove(QMouseEvent* Event) {
    if (!MouseDown) return;
    const QPoint now = Event->globalPosition().toPoint();
    // Moves by the step since the last event: from (100, 100) to (110, 95) shifts the window by
    // (10, -5). StartPos then advances, or the same distance would be added again next time.
    move(pos() + (now - StartPos));
    StartPos = now;
}

// Runs on the release of any button, so the drag ends and the cursor returns to normal whichever
// one is let go.
void TfrmMachPacker::DefImageMouseUp() {
    MouseDown = false;
    unsetCursor();
}
