/*
 * Lets the user pick a backup file of machine offsets, from the default backup folder or from a
 * folder browsed to. BackupDir is the shared state: the two source buttons set it, ShowList fills
 * the list from it, and OKClicked joins it with the chosen name into SelectedFile. Showing the
 * dialog starts the first listing, so MachineName and the serial number must be set before then.
 * The dialog only reports the chosen path and restores nothing itself.
 */
#include "core/RestoreOffsetsDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/DirBrowse.h"
#include "core/GeneralUtils.h"
#include "core/OffsetPickers.h"

namespace {
// Shown as an ordinary list item when there is nothing to choose. OKClicked recognises it by a run
// of four asterisks, so a new wording must keep them.
constexpr const char* kNoFiles = "***** No files found *****";
}

TRestoreOffsetsDlg::TRestoreOffsetsDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Restore machine offset and tooling information");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Choose to restore from PC or Media :", this));
    LocalButton = new QToolButton(this);
    LocalButton->setText("Restore offsets and tooling data from backups made to this computer");
    LocalButton->setToolTip("Restore offsets and tooling from this computer");
    FloppyButton = new QToolButton(this);
    FloppyButton->setText("Restore offsets and tooling data from the original setup media.");
    FloppyButton->setToolTip("Press this button if you wish to restore from somewhere other than the default "
                             "directory on your PC.");
    // A button group is exclusive by default, so checking one source unchecks the other.
    auto* group = new QButtonGroup(this);
    for (QToolButton* b : {LocalButton, FloppyButton}) {
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(b);
        layout->addWidget(b);
    }
    LocalButton->setChecked(true);
    layout->addWidget(new QLabel("Select the correct file for your machine:", this));
    lblDirectory = new QLabel(this);
    layout->addWidget(lblDirectory);
    FileListBox = new QListWidget(this);
    FileListBox->setSortingEnabled(true);
    layout->addWidget(FileListBox, 1);
    ShowAll = new QCheckBox("Show All", this);
    layout->addWidget(ShowAll);
    auto* note =
        new QLabel("NB, Press cancel or hit 'ESC' if you do not want to restore any information - default "
                   "values will be used instead.",
                   this);
    note->setWordWrap(true);
    layout->addWidget(note);
    QPushButton* ok = nullptr;
    layout->addLayout(OkCancelRow(this, &ok));

    BackupDir = OffsetBackup::BackupFolder();
    connect(LocalButton, &QToolButton::clicked, this, [this] { LocalClicked(); });
    connect(FloppyButton, &QToolButton::clicked, this, [this] { FloppyClicked(); });
    connect(ShowAll, &QCheckBox::clicked, this, [this](bool on) { ShowList(on); });
    connect(ok, &QPushButton::clicked, this, [this] { OKClicked(); });
    connect(FileListBox, &QListWidget::itemDoubleClicked, this, [this] { OKClicked(); });
}

void TRestoreOffsetsDlg::SetSerialNumber(const std::string& Value) {
    // An empty number stays empty and doesn't go through SafeSerialNumber.
    FSerialNo = Value.empty() ? std::string() : SafeSerialNumber(Value);
}

void TRestoreOffsetsDlg::ShowList(bool All) {
    const OffsetBackup::TBackupListing listing =
        OffsetBackup::ListBackups(BackupDir, MachineName, FSerialNo, All);
    const QSignalBlocker block(ShowAll);
    // The listing may answer with a different setting from the one asked for, so the box shows
    // what was really listed.
    ShowAll->setChecked(listing.ShowAll);
    FileListBox->clear();
    if (listing.Names.empty()) {
        FileListBox->addItem(kNoFiles);
        FileListBox->setCurrentRow(0);
        return;
    }
    // The sorted box places each name itself. The preselected entry is then looked up by its exact
    // text, which needs listing.Selected to be a valid index into Names.
    for (const std::string& name : listing.Names)
        FileListBox->addItem(QString::fromStdString(name));
    // The list box sorts as the listing does, so the index carries over.
    const QList<QListWidgetItem*> found =
        FileListBox->findItems(QString::fromStdString(listing.Names[listing.Selected]), Qt::MatchExactly);
    if (!found.isEmpty()) FileListBox->setCurrentItem(found.first());
}

void TRestoreOffsetsDlg::UpdateDirectoryLabel() {
    lblDirectory->setText(BackupDir.empty() ? QString()
                                            : QString::fromStdString("Contents of : " + BackupDir));
}

// Drops any folder browsed to earlier. The button is checked here as well because showEvent calls
// this without a click.
void TRestoreOffsetsDlg::LocalClicked() {
    LocalButton->setChecked(true);
    BackupDir = OffsetBackup::BackupFolder();
    ShowList(false);
    UpdateDirectoryLabel();
}

void TRestoreOffsetsDlg::FloppyClicked() {
    FloppyButton->setChecked(true);
    // The browser works on a copy, so cancelling leaves BackupDir and the present list as they
    // were, although this button stays checked.
    std::string folder = BackupDir;
    if (ShowBrowser(this, "", "Select directory to check", false, folder) && !folder.empty()) {
        BackupDir = folder;
        ShowList(false);
    }
    UpdateDirectoryLabel();
}

void TRestoreOffsetsDlg::OKClicked() {
    QListWidgetItem* item = FileListBox->currentItem();
    // No selection is treated like the placeholder: the dialog is rejected with an empty
    // SelectedFile.
    const std::string name = item != nullptr ? item->text().toStdString() : std::string(kNoFiles);
    if (name.find("****") != std::string::npos) {
        SelectedFile.clear();
        reject();
        return;
    }
    // Names are listed upper-cased: the real file is found under the one case rule.
    SelectedFile = OffsetBackup::ResolveBackup(BackupDir, name);
    // If no file is resolved, the path is built from the listed name, adding a slash only where
    // needed: "/backup" and "A.INI" give "/backup/A.INI". An empty folder leaves the bare name.
    if (SelectedFile.empty())
        SelectedFile = BackupDir + (BackupDir.empty() || BackupDir.back() == '/' ? "" : "/") + name;
    accept();
}

void TRestoreOffsetsDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs at each showing, so a reused dialog returns to the default folder with a fresh list.
    LocalClicked();
}
