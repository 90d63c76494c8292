// TWrongMachDlg ("Machine mis-match error"): the connected controller reports another machine type
// than the one selected.
#pragma once

#include <QDialog>

#include <string>

class QLabel;

class TWrongMachDlg : public QDialog {
public:
    explicit TWrongMachDlg(QWidget* owner = nullptr);

    QLabel* RealMach = nullptr;     // the connected machine
    QLabel* SoftwareMach = nullptr; // the machine selected in the program

    // Modal through the dialog service; mrOk.
    int ShowModal();
};

// Shows the dialog; without windows the dialog service alone answers it.
void ShowWrongMachine(const std::string& RealMachine, const std::string& SoftwareMachine);
