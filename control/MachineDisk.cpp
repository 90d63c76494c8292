/*
 * Drives one dialog through two jobs, chosen by FReadMode, which has to be set before the dialog
 * is shown because showing it runs FormShow, which lays out the texts and fills the list. In
 * create mode the ticked rows are packed into a cabinet in the temporary directory, which is then
 * copied to the chosen drive. In read mode the list holds the drive's cabinets and the ticked one
 * is loaded into CABFile. Rows show upper-cased text, so the real file name travels in
 * Qt::UserRole and the later steps read it from there. Both jobs end in CreateButtClick, which
 * accepts the dialog only on success.
 */
#include "control/MachineDisk.h"

#include "core/FileUtils.h"
#include "core/OffsetBackup.h"
#include "core/SpecialFolders.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/Strings.h"
#include "platform/win/WinPaths.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

// "mill.2" passes, while "a/b" and "D:mill" do not. A NUL is refused as well, because it would cut
// the path short wherever it is handed on as a C string.
bool IsBareFileName(const std::string& Name) {
    if (Name.empty() || Name == "." || Name == "..") return false;
    return Name.find_first_of("/\\:") == std::string::npos && Name.find('\0') == std::string::npos;
}

// Builds the widgets once; whatever depends on the mode is left to FormShow. The widgets have this
// form as parent, so Qt deletes them with it.
TMachineDiskForm::TMachineDiskForm(QWidget* Owner) : QDialog(Owner) {
    setObjectName("MachineDiskForm");
    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel("Machine name:", this));
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName("NameEdit");
    nameRow->addWidget(NameEdit);
    layout->addLayout(nameRow);
    auto* driveRow = new QHBoxLayout;
    DriveLabel = new QLabel(this);
    DriveCombo = new QComboBox(this);
    DriveCombo->setObjectName("DriveCombo");
    // C: is offered without a disk test, so the combo has at least one entry and FormShow finds
    // the drive it selects.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (letter == 'C' || DiskExists(letter)) DriveCombo->addItem(QString("%1:").arg(letter));
    auto* refresh = new QPushButton("< Refresh", this);
    driveRow->addWidget(DriveLabel);
    driveRow->addWidget(DriveCombo);
    driveRow->addWidget(refresh);
    layout->addLayout(driveRow);
    ListLabel = new QLabel(this);
    layout->addWidget(ListLabel);
    FileCheckList = new QListWidget(this);
    FileCheckList->setObjectName("FileCheckList");
    layout->addWidget(FileCheckList);
    Warning = new QLabel("Warning - reading a machine file will overwrite current settings !", this);
    Warning->setStyleSheet("color: red;");
    layout->addWidget(Warning);
    auto* buttons = new QHBoxLayout;
    SelectAllButt = new QPushButton("Select All", this);
    SelectOneButt = new QPushButton("Select One", this);
    CreateButt = new QPushButton(this);
    auto* close = new QPushButton("Close", this);
    for (QPushButton* b : {SelectAllButt, SelectOneButt, CreateButt, close})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // Connected only now, with the combo filled and the list created, since adding the first drive
    // already changes the current index.
    connect(DriveCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (FReadMode) RefreshClick();
    });
    connect(refresh, &QPushButton::clicked, this, [this] { RefreshClick(); });
    connect(SelectAllButt, &QPushButton::clicked, this, [this] { SelectAllClick(); });
    connect(SelectOneButt, &QPushButton::clicked, this, [this] { SelectOneClick(); });
    connect(CreateButt, &QPushButton::clicked, this, [this] { CreateButtClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(FileCheckList, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { ItemChanged(item); });
}

void TMachineDiskForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// Gives the letter alone, so "D:" becomes 'D'; with nothing selected it falls back to 'C'.
char TMachineDiskForm::Drive() const {
    const QString text = DriveCombo->currentText();
    return text.isEmpty() ? 'C' : text[0].toLatin1();
}

void TMachineDiskForm::FormShow() {
    const int c = DriveCombo->findText("C:");
    if (c >= 0) DriveCombo->setCurrentIndex(c);
    SelectAllButt->setVisible(!FReadMode);
    SelectOneButt->setVisible(!FReadMode);
    NameEdit->parentWidget()->setVisible(true);
    NameEdit->setVisible(!FReadMode);
    Warning->setVisible(FReadMode);
    if (FReadMode) {
        DriveLabel->setText("Read From Drive:");
        setWindowTitle("Read From Machine Disk ...");
        CreateButt->setText("Read Setup...");
        ListLabel->setText("Select machine file:");
        // Selecting C: above refreshes the list only if another drive was current, as an unchanged
        // index sends no signal. This call covers the other case.
        RefreshClick();
        return;
    }
    DriveLabel->setText("Output Drive:");
    setWindowTitle("Create Machine Disk ...");
    CreateButt->setText("Create Disk...");
    ListLabel->setText("Files to include:");
    updating_ = true;
    FileCheckList->clear();
    // A file that does not exist keeps its row, so the user sees it is missing, but it is unticked
    // and not enabled, which makes the select buttons pass over it.
    for (int i = 0; i < FileList.Count(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(vcl::UpperCase(FileList[i])), FileCheckList);
        const bool exists = vcl::FileExists(FileList[i]);
        item->setData(Qt::UserRole, QString::fromStdString(FileList[i]));
        item->setFlags(exists ? (Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable)
                              : Qt::ItemIsUserCheckable);
        item->setCheckState(exists ? Qt::Checked : Qt::Unchecked);
    }
    updating_ = false;
}

void TMachineDiskForm::RefreshClick() {
    if (!FReadMode) return;
    updating_ = true;
    FileCheckList->clear();
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms keep an unreadable drive, such as an empty floppy drive, from throwing:
    // the loop ends and the list reports no files. The extension is compared in upper case, so
    // "mill.mach" is found too.
    for (fs::directory_iterator it(win::DriveRoot(Drive()), ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && vcl::UpperCase(it->path().extension().string()) == ".MACH")
            names.push_back(it->path().filename().string());
    // Directory order is unspecified, and the first row gets ticked below. The sort is by bytes of
    // the real names, so "B.MACH" comes before "a.MACH" although both are shown in capitals.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        auto* item = new QListWidgetItem(QString::fromStdString(vcl::UpperCase(name)), FileCheckList);
        item->setData(Qt::UserRole, QString::fromStdString(name));
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    if (names.empty()) {
        auto* item = new QListWidgetItem("NO FILES FOUND", FileCheckList);
        // Without flags the row is not enabled, so CreateButtClick cannot take it for a file.
        item->setFlags(Qt::NoItemFlags);
    } else {
        FileCheckList->item(0)->setCheckState(Qt::Checked);
    }
    updating_ = false;
}

void TMachineDiskForm::ItemChanged(QListWidgetItem* item) {
    // Unticking the other rows raises this same signal again, and updating_ stops that recursion.
    // Removing a tick is let through unchanged, so the list may end up with none.
    if (updating_ || !FReadMode || item->checkState() != Qt::Checked) return;
    // One machine file at a time.
    updating_ = true;
    for (int i = 0; i < FileCheckList->count(); ++i) {
        QListWidgetItem* other = FileCheckList->item(i);
        if (other != item && (other->flags() & Qt::ItemIsEnabled)) other->setCheckState(Qt::Unchecked);
    }
    updating_ = false;
}

void TMachineDiskForm::SelectAllClick() {
    for (int i = 0; i < FileCheckList->count(); ++i)
        if (FileCheckList->item(i)->flags() & Qt::ItemIsEnabled)
            FileCheckList->item(i)->setCheckState(Qt::Checked);
}

// Keeps the tick of row 0 alone: with three existing files, rows 1 and 2 lose theirs.
void TMachineDiskForm::SelectOneClick() {
    for (int i = 0; i < FileCheckList->count(); ++i)
        if (FileCheckList->item(i)->flags() & Qt::ItemIsEnabled)
            FileCheckList->item(i)->setCheckState(i == 0 ? Qt::Checked : Qt::Unchecked);
}

void TMachineDiskForm::CreateButtClick() {
    if (FReadMode) {
        // Takes the first ticked row and returns after it. With nothing ticked the click has no
        // effect, and after a failed read the dialog stays open for another choice.
        for (int i = 0; i < FileCheckList->count(); ++i) {
            QListWidgetItem* item = FileCheckList->item(i);
            if (!(item->flags() & Qt::ItemIsEnabled) || item->checkState() != Qt::Checked) continue;
            CABFile.CABFile =
                win::DriveRoot(Drive()) + "/" + item->data(Qt::UserRole).toString().toStdString();
            if (CABFile.GetContents())
                accept();
            else
                vcl::MessageDlg("Cannot read the machine disk: " + CABFile.CABFile, vcl::mtError,
                                {vcl::mbOK});
            return;
        }
        return;
    }
    FMachName = vcl::Trim(NameEdit->text().toStdString());
    // Checked before any path is built, because the name goes into both the temporary and the
    // final path, where a separator would lead to another directory.
    if (!IsBareFileName(FMachName)) {
        vcl::MessageDlg("The machine name cannot be used as a file name: " + FMachName, vcl::mtError,
                        {vcl::mbOK});
        return;
    }
    // The handler runs with FMachName already set and before the files are packed, so whatever it
    // writes to the ticked files goes into the cabinet.
    if (FOnCreateDisk) FOnCreateDisk(this);
    if (WriteDisk()) accept();
}

// Returns true only when the copy is on the drive. The cabinet is completed in the temporary
// directory first, so a failed compression leaves the drive untouched.
bool TMachineDiskForm::WriteDisk() {
    const std::string cabinet = vcl::IncludeTrailingPathDelimiter(GetTempDir()) + FMachName + ".MACH";
    CABFile.CABFile = cabinet;
    CABFile.CompressionType = typMSZIP;
    // The dialog can stay open after a failed or cancelled attempt; without clearing, the next one
    // would add its files to the old entries.
    CABFile.CABFileContents().Clear();
    for (int i = 0; i < FileCheckList->count(); ++i) {
        QListWidgetItem* item = FileCheckList->item(i);
        const std::string file = item->data(Qt::UserRole).toString().toStdString();
        if (item->checkState() != Qt::Checked || !vcl::FileExists(file)) continue;
        TCABFileEntry& entry = CABFile.CABFileContents().Add();
        entry.Name = file; // stored under its bare name
    }
    try {
        // A false result is turned into the exception, so both kinds of failure end in the one
        // message below.
        if (!CABFile.Compress()) throw ECABFileError("the cabinet could not be written");
    } catch (const ECABFileError& e) {
        vcl::MessageDlg(std::string("Cannot create the machine disk: ") + e.what(), vcl::mtError,
                        {vcl::mbOK});
        return false;
    }
    const char drive = Drive();
    const std::string shown = std::string(1, drive) + ":\\";
    if ((drive == 'A' || drive == 'B') && vcl::MessageDlg("Insert floppy disk now", vcl::mtConfirmation,
                                                          {vcl::mbOK, vcl::mbCancel}) != vcl::mrOk)
        return false;
    const std::string target = win::DriveRoot(drive) + "/" + FMachName + ".MACH";
    // Asks again until the target can be written; any answer but Retry gives up and leaves the
    // dialog open.
    while (!ICanWriteToThisFile(target))
        if (vcl::MessageDlg("Please insert a disk into: " + shown, vcl::mtWarning,
                            {vcl::mbCancel, vcl::mbRetry}) != vcl::mrRetry)
            return false;
    std::string written;
    if (!OffsetBackup::CopyBackup(cabinet, win::DriveRoot(drive), FMachName + ".MACH", written)) {
        vcl::MessageDlg("Cannot write to: " + target + " Check permissions !", vcl::mtWarning, {vcl::mbOK});
        return false;
    }
    vcl::ShowMessage("Machine disk created: " + shown + FMachName + ".MACH");
    return true;
}
