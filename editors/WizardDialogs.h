// The block wizard's two small dialogs: the header wizard, which turns author, date, machine,
// description, units and billet size into the opening lines of a program, and the notice for a code
// the wizard does not build.
#pragma once

#include "core/data_types.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QDateEdit;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class THeaderForm : public QDialog {
public:
    static constexpr int32_t HelpContext = 860;

    explicit THeaderForm(QWidget* owner = nullptr);

    void SetUnits(TUnits Value) { FUnits = Value; }
    TUnits Units() const { return FUnits; }
    void SetMachineName(const std::string& Value) { FMachineName = Value; }
    void SetAuthorName(const std::string& Value) { FAuthorName = Value; }
    void SetBilletSize(const TXYZ_Position& Value) { FBilletSize = Value; }

    // Fills the fields from the values given; the date is today.
    void Initialise();
    // The units chosen: the unit labels follow and the billet texts are filled again.
    void UnitGroupClick();
    // Builds OutString and closes with OK.
    void OKBtnClick();
    // Presses F1, which opens the form's help.
    void HelpBtnClick();

    // The header text built by OK, lines separated by carriage returns.
    std::string OutString;

    QLineEdit* Author = nullptr;
    QLineEdit* Description = nullptr;
    QDateEdit* DateTime = nullptr;
    QRadioButton* MetricButton = nullptr;
    QRadioButton* InchButton = nullptr;
    QLineEdit* XBillet = nullptr;
    QLineEdit* YBillet = nullptr;
    QLineEdit* ZBillet = nullptr;
    QLabel* mm1 = nullptr;
    QLabel* mm2 = nullptr;
    QLabel* mm3 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TUnits FUnits = Metric;
    std::string FMachineName;
    std::string FAuthorName;
    TXYZ_Position FBilletSize{};
};

class TWizNoSuportForm : public QDialog {
public:
    static constexpr const char* Text1 =
        "The %s Code you have selected to edit, %s is not currently supported by the Wizard.";
    static constexpr const char* Text2 = "Click Close to continue or Help for %s.";

    explicit TWizNoSuportForm(QWidget* owner = nullptr);

    // The code the notice is about: caption "<code> Not Supported" and the message.
    void SetCode(int32_t N, const std::string& Token);
    void SetGcode(int32_t N) { SetCode(N, "G"); }
    void SetMcode(int32_t N) { SetCode(N, "M"); }

    std::string Token;
    int32_t Number = 0;
    QLabel* LabelNS = nullptr;
    QPushButton* CloseBtn = nullptr; // closes with OK
    QPushButton* HelpBtn = nullptr;  // closes with Cancel: the caller opens the code's help
};
