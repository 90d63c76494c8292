// TMachineDiskForm: writing a machine disk (a cabinet of one machine's definition, offsets,
// materials and controller programs) to a drive, or choosing one on a drive to read.
#pragma once

#include "core/cabfiles.h"
#include "platform/rtl/StringList.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// True for a name that may become a file name here: not empty, no separator, no drive colon, not
// "." or "..".
bool IsBareFileName(const std::string& Name);

class TMachineDiskForm : public QDialog {
public:
    explicit TMachineDiskForm(QWidget* Owner);

    std::string FMachName;
    bool FReadMode = false;
    std::function<void(void* Sender)> FOnCreateDisk;
    vcl::TStringList FileList; // create mode: the files offered
    TCABFile CABFile;

    void FormShow();
    // Read mode: the drive's "*.MACH" files, or the one disabled "NO FILES FOUND".
    void RefreshClick();
    void SelectAllClick();
    void SelectOneClick();
    // The main button: writes the disk (create mode) or takes the ticked cabinet (read mode).
    void CreateButtClick();
    char Drive() const;

    QLineEdit* NameEdit = nullptr;
    QComboBox* DriveCombo = nullptr;
    QListWidget* FileCheckList = nullptr;
    QPushButton* CreateButt = nullptr;
    QPushButton* SelectAllButt = nullptr;
    QPushButton* SelectOneButt = nullptr;
    QLabel* Warning = nullptr;
    QLabel* DriveLabel = nullptr;
    QLabel* ListLabel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ItemChanged(QListWidgetItem* item);
    bool WriteDisk();
    bool updating_ = false;
};
