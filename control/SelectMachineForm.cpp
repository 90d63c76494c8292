/*
 * Lets the user pick a machine from two lists that share one index, CurrentMachineIndex: below 100
 * it is a row of the normal list, from 100 up a row of the legacy list. The caller sets the lists,
 * the index and ExeName before showing the dialog; the show event then fills the matching list and
 * selects the current row. Choosing a row writes the index back at once and, for a normal machine,
 * looks up its family picture. As the index changes before OK is pressed, the caller needs the
 * dialog's result to tell a choice from a cancel.
 */
#include "control/SelectMachineForm.h"

#include "core/NetUtils.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Process.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The machine families of this installation: a picture per family, its hint naming its machines.
struct TFamily {
    // Machine names parted by commas. The first becomes the caption in the drawn picture; the
    // whole text becomes the tooltip that FindPicture searches.
    const char* Hint;
    QColor Colour;
};
constexpr const char* kLegacyHint = "legacy";
// The legacy entry must stay last: the constructor takes the last picture as the legacy one, and
// FindPicture leaves that one out of its search.
const TFamily kFamilies[] = {{"WRENBENCH, WRENBENCH ATC", QColor(70, 110, 170)},
                             {"TAMBLET PRO, TAMBLET 4100 ATC, TAMBLET 7700 ATC", QColor(170, 90, 60)},
                             {kLegacyHint, QColor(120, 120, 120)}};

// Draws at 220 by 150, the size of the image panel. The bed ends at y 130, so the caption strip
// starting at 132 stays clear of it.
QPixmap MachinePicture(const QColor& colour, const QString& text) {
    QPixmap picture(220, 150);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.drawRect(30, 110, 160, 20); // bed
    p.drawRect(150, 20, 25, 90);  // column
    p.drawRect(85, 30, 70, 25);   // head
    p.setBrush(Qt::lightGray);
    p.drawRect(110, 55, 10, 30); // spindle
    p.setPen(Qt::black);
    p.drawText(QRect(0, 132, 220, 18), Qt::AlignCenter, text);
    return picture;
}

// Added to the displayed text only. ListClick takes the name from the string list by row, so the
// suffix never gets into a name search.
constexpr const char* kCurrent = " (Current)";

} // namespace

TSelectMachine::TSelectMachine(QWidget* Owner) : QDialog(Owner) {
    setWindowTitle("Please Select your machine type");
    setObjectName("SelectMachine");
    setProperty("HelpContext", 500);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    List = new QListWidget(this);
    List->setObjectName("List");
    left->addWidget(List);
    LegacyButt = new QPushButton("<- Legacy Machines", this);
    LegacyButt->setCheckable(true);
    LegacyButt->setToolTip("Select this option to show older Morvane machines");
    left->addWidget(LegacyButt);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* imagePanel = new QWidget(this);
    imagePanel->setObjectName("ImagePanel");
    imagePanel->setFixedSize(220, 150);
    // Created before the pictures and so stacked beneath them: it is seen only when all of them
    // are hidden.
    auto* noImage = new QLabel("(No Image Available)", imagePanel);
    noImage->setGeometry(0, 0, 220, 150);
    noImage->setAlignment(Qt::AlignCenter);
    for (const TFamily& family : kFamilies) {
        auto* picture = new QLabel(imagePanel);
        picture->setGeometry(0, 0, 220, 150);
        picture->setToolTip(family.Hint);
        // The part before the first comma: "WRENBENCH, WRENBENCH ATC" is captioned "WRENBENCH".
        picture->setPixmap(MachinePicture(family.Colour, QString(family.Hint).section(',', 0, 0)));
        picture->hide();
        // The panel owns the labels as their Qt parent; pictures_ and legacy_ only point at them.
        pictures_.push_back(picture);
    }
    legacy_ = pictures_.back();
    right->addWidget(imagePanel);
    auto* controllers = new QHBoxLayout;
    imgNextMove = new QLabel("NextMove", this);
    imgKeenpace = new QLabel("Keenpace", this);
    imgTrio = new QLabel("Trio", this);
    for (QLabel* l : {imgNextMove, imgKeenpace, imgTrio})
        controllers->addWidget(l);
    right->addLayout(controllers);
    auto* backupRow = new QHBoxLayout;
    BackupButt = new QPushButton("Backup Current Offsets", this);
    Tick = new QLabel(QString::fromUtf8("\u2714"), this);
    Tick->setToolTip("Current offsets backed up");
    Cross = new QLabel(QString::fromUtf8("\u2718"), this);
    Cross->setToolTip("Current offsets not backed up");
    backupRow->addWidget(BackupButt);
    backupRow->addWidget(Tick);
    backupRow->addWidget(Cross);
    right->addLayout(backupRow);
    HelpChooseButt = new QPushButton("Help me choose...", this);
    right->addWidget(HelpChooseButt);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    right->addLayout(buttons);
    layout->addLayout(right);

    // Both signals are needed: a row change also covers the keyboard, and a click covers the row
    // that is already current. A click on another row runs ListClick twice with the same result.
    connect(List, &QListWidget::itemClicked, this, [this] { ListClick(); });
    connect(List, &QListWidget::currentRowChanged, this, [this] { ListClick(); });
    connect(LegacyButt, &QPushButton::clicked, this, [this] { LegacyButtClick(); });
    connect(BackupButt, &QPushButton::clicked, this, [this] {
        // Tested at click time, so the callback may be set after construction. The tick and cross
        // do not change here; that takes a call to SetBackedUp.
        if (OnBackupOffsets) OnBackupOffsets();
    });
    connect(HelpChooseButt, &QPushButton::clicked, this, [this] { HelpChooseClick(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSelectMachine::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Refilling on show rather than in the constructor picks up the lists and index assigned in
    // between.
    FormShow();
}

void TSelectMachine::SetBackedUp(bool BackedUp) {
    Cross->setVisible(!BackedUp);
    Tick->setVisible(BackedUp);
}

void TSelectMachine::FormShow() {
    SetBackedUp(false);
    for (QLabel* p : pictures_)
        p->hide();
    if (CurrentMachineIndex < 0) CurrentMachineIndex = 0;
    // Selecting a row while filling would otherwise run ListClick and write the index halfway
    // through. The blockers inside the fill methods restore the state they found, so the list
    // stays silent until this one ends.
    const QSignalBlocker block(List);
    if (CurrentMachineIndex < 100) {
        LegacyButt->setChecked(false);
        ShowMachineList();
    } else {
        LegacyButt->setChecked(true);
        // Shown here because ListClick looks up pictures for normal machines only.
        legacy_->show();
        ShowLegacyList();
    }
    ListClick();
}

void TSelectMachine::ShowMachineList() {
    // Compared in upper case, so the case of ExeName does not matter. For this program the Trio
    // label replaces NextMove and the legacy button is hidden.
    const bool cutvane6 = vcl::UpperCase(ExeName) == "CUTVANE6";
    imgTrio->setVisible(cutvane6);
    imgNextMove->setVisible(!cutvane6);
    imgKeenpace->hide();
    LegacyButt->setVisible(!cutvane6);
    const QSignalBlocker block(List);
    List->clear();
    const int count = MachineNameList ? MachineNameList->Count() : 0;
    for (int i = 0; i < count; ++i)
        List->addItem(
            QString::fromStdString((*MachineNameList)[i] + (i == CurrentMachineIndex ? kCurrent : "")));
    // An index past the end, such as 102 kept from the legacy list with 5 machines here, leaves no
    // row selected.
    if (CurrentMachineIndex < count) List->setCurrentRow(CurrentMachineIndex);
}

// Rows are offset by 100: index 103 marks and selects row 3. An index from the normal list, say 2,
// gives -98 and matches no row.
void TSelectMachine::ShowLegacyList() {
    imgNextMove->hide();
    imgKeenpace->show();
    const QSignalBlocker block(List);
    List->clear();
    const int count = LegacyMachineList ? LegacyMachineList->Count() : 0;
    for (int i = 0; i < count; ++i)
        List->addItem(QString::fromStdString((*LegacyMachineList)[i] +
                                             (i == CurrentMachineIndex - 100 ? kCurrent : "")));
    if (CurrentMachineIndex - 100 >= 0 && CurrentMachineIndex - 100 < count)
        List->setCurrentRow(CurrentMachineIndex - 100);
}

void TSelectMachine::ListClick() {
    const int row = List->currentRow();
    // With no current row the previous index is kept.
    if (row < 0) return;
    // Row 3 gives 3, or 103 with the legacy button down. The normal list must therefore hold no
    // more than 100 machines, as its row 100 would read as the first legacy one.
    CurrentMachineIndex = row + (LegacyButt->isChecked() ? 100 : 0);
    if (!LegacyButt->isChecked() && MachineNameList && row < MachineNameList->Count())
        FindPicture((*MachineNameList)[row]);
}

void TSelectMachine::FindPicture(const std::string& MachineName) {
    for (QLabel* p : pictures_)
        p->hide();
    if (LegacyButt->isChecked()) {
        legacy_->show();
        return;
    }
    const std::string name = vcl::UpperCase(MachineName);
    // An empty name would be found in every hint and show all the pictures.
    if (name.empty()) return;
    // A part of a hint is enough: "Tamblet 4100" finds the second family. If several hints match,
    // the later picture lies on top.
    for (QLabel* p : pictures_)
        if (p != legacy_ && vcl::UpperCase(p->toolTip().toStdString()).find(name) != std::string::npos)
            p->show();
}

std::vector<std::string> TSelectMachine::VisiblePictures() const {
    std::vector<std::string> hints;
    // isHidden tells the label's own state; isVisible would be false for all of them while the
    // dialog itself is off screen.
    for (QLabel* p : pictures_)
        if (!p->isHidden()) hints.push_back(p->toolTip().toStdString());
    return hints;
}

// Switching lists leaves CurrentMachineIndex alone, as the fill methods block the list's signals.
// Switching there and back without choosing a row thus returns to the same machine.
void TSelectMachine::LegacyButtClick() {
    for (QLabel* p : pictures_)
        p->hide();
    if (LegacyButt->isChecked()) {
        legacy_->show();
        ShowLegacyList();
    } else {
        ShowMachineList();
        // The blocked signals mean ListClick did not run, so the picture is looked up here. A
        // legacy index lies beyond the normal list and leaves the panel without a picture.
        if (MachineNameList && CurrentMachineIndex < MachineNameList->Count())
            FindPicture((*MachineNameList)[CurrentMachineIndex]);
    }
}

void TSelectMachine::HelpChooseClick() {
    const std::string guide = NetUtil->Get_app_path() + "Tutorials/Machine Selection Guide.pdf";
    // The shell is tried only if the file exists; either failure gives the same message.
    if (!vcl::FileExists(guide) || !win::ShellOpen(guide, NetUtil->Get_app_path()))
        vcl::ShowMessage("The machine selection guide could not be opened: " + guide);
}
