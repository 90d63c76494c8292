// TSelectMachine: the machine choice from the listed and the legacy machines, with a picture of the
// chosen machine's family and the offsets backup.
#pragma once

#include "platform/rtl/StringList.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

class TSelectMachine : public QDialog {
public:
    explicit TSelectMachine(QWidget* Owner);

    // The main window's lists (not owned) and the index: 0..99 listed, 100 and above legacy.
    vcl::TStringList* MachineNameList = nullptr;
    vcl::TStringList* LegacyMachineList = nullptr;
    vcl::TStringList* MachineDirList = nullptr;
    int32_t CurrentMachineIndex = 0;
    // The program's name as the caption logic needs it ("CUTVANE6" shows the Trio controller).
    std::string ExeName;
    // "Backup Current Offsets".
    std::function<void()> OnBackupOffsets;

    void FormShow();
    void ListClick();
    void LegacyButtClick();
    void HelpChooseClick();
    // Hides every machine picture, then shows those whose hint holds the machine name.
    void FindPicture(const std::string& MachineName);
    // The machine pictures shown now (their hints).
    std::vector<std::string> VisiblePictures() const;
    void SetBackedUp(bool BackedUp);

    QListWidget* List = nullptr;
    QPushButton* LegacyButt = nullptr;
    QPushButton* BackupButt = nullptr;
    QPushButton* HelpChooseButt = nullptr;
    QLabel* imgNextMove = nullptr;
    QLabel* imgKeenpace = nullptr;
    QLabel* imgTrio = nullptr;
    QLabel* Tick = nullptr;
    QLabel* Cross = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowMachineList();
    void ShowLegacyList();
    std::vector<QLabel*> pictures_; // the last one is "legacy"
    QLabel* legacy_ = nullptr;
};
