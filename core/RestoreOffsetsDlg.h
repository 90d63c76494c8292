// "Restore machine offset and tooling information": picks an offsets backup of the machine, from
// this computer's backup folder or from another folder. It only chooses; the caller loads.
#pragma once

#include <QDialog>
#include <string>

#include "core/OffsetBackup.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QToolButton;

class TRestoreOffsetsDlg : public QDialog {
public:
    explicit TRestoreOffsetsDlg(QWidget* parent = nullptr);

    std::string MachineName;
    const std::string& SerialNo() const { return FSerialNo; }
    void SetSerialNumber(const std::string& Value);
    std::string BackupDir;
    // The chosen backup, resolved to the real file; empty until OK.
    std::string SelectedFile;

    QToolButton* LocalButton = nullptr;
    QToolButton* FloppyButton = nullptr;
    QLabel* lblDirectory = nullptr;
    QListWidget* FileListBox = nullptr;
    QCheckBox* ShowAll = nullptr;

    void ShowList(bool All);
    void LocalClicked();
    void FloppyClicked();
    void OKClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateDirectoryLabel();
    std::string FSerialNo;
};
