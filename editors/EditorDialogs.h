// The small dialogs of the editor commands: "Change " (TGlobal_changer) for the value alteration,
// "Request" (TGet_token_form) for a token or a line number, and "Line Numbering" (TLine_numbering).
// Each is shown through the dialog service, so that tests answer them.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TRSpinEdit;

// What an alteration run takes from the "Change " dialog.
struct TAlterRequest {
    bool Confirm = false;
    int32_t Percentage = 100;
    double Shift = 0;
    double Reference = 0;
    bool Above = false, Below = false, At = false;
};

class TGlobal_changer : public QDialog {
public:
    TGlobal_changer(QWidget* owner, int32_t HelpContext, const std::string& Group1,
                    const std::string& Group2);
    // Shown modally through the dialog service; true and Request filled on OK. A scripted answer's
    // Value holds "confirm percentage shift reference above below at" (blank separated).
    bool Execute(TAlterRequest& Request);

    QCheckBox* ConfirmBox;
    QRadioButton* Mode1;
    QRadioButton* Mode2;
    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    QSpinBox* Percentage;
    TRSpinEdit* Shift;
    TRSpinEdit* Reference;
    QCheckBox* AboveBox;
    QCheckBox* BelowBox;
    QCheckBox* AtBox;

private:
    void ModeChanged();
    int32_t FHelpContext;
};

class TGet_token_form : public QDialog {
public:
    // ForNumber shows the number box instead of the token field.
    TGet_token_form(QWidget* owner, const std::string& Description, int32_t HelpContext,
                    bool ForNumber = false);
    // Shown modally through the dialog service (an input request: Text the description, Value the
    // preset); true on OK.
    bool Execute();

    QLabel* Description;
    QLineEdit* Token;
    QSpinBox* number;
    QPushButton* OKBtn;

private:
    int32_t FHelpContext;
    bool FForNumber;
};

class TLine_numbering : public QDialog {
public:
    explicit TLine_numbering(QWidget* owner);
    // Shown modally through the dialog service; a scripted answer's Value holds
    // "token start increment width remove" (blank separated).
    bool Execute();

    QSpinBox* StartNumber;
    QSpinBox* Increment;
    QSpinBox* MinLength;
    QLineEdit* NumberToken;
    QCheckBox* RemoveNumbering;
    QPushButton* OKBtn;

private:
    void StartChanged();
};
