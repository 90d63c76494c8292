// TMcodeManual: the modal "Enter an M code" dialog that asks for one M code number.
#pragma once

#include <QDialog>

#include <cstdint>

class QLineEdit;
class QPushButton;

class TMcodeManual : public QDialog {
public:
    explicit TMcodeManual(QWidget* parent = nullptr);

    // The code to execute after OK; -1 when there is none.
    int32_t mcode = -1;

    // "Do It": the entry cleaned to a number; an empty entry or one that is not a whole number
    // leaves mcode at -1.
    void DoItClick();

    QLineEdit* McodeText = nullptr;
    QPushButton* DoIt = nullptr;
    QPushButton* Cancel = nullptr;
};

// Shows the dialog over Parent; the code entered, or -1 when cancelled or none was entered.
int32_t AskManualMCode(QWidget* Parent);
