// The window "Macro Variables #": shows and edits the user macro variables of a TMacroVarsForm.
#pragma once

#include "core/RSpin.h"

#include <QDialog>

#include <cstdint>
#include <map>

class QPushButton;
class QTabWidget;
class TMacroVarsForm;

// The editor of one variable: a real-number spin edit without limits (any value a program assigns
// is shown as it is) that takes and shows a number with "." as the decimal separator whatever the
// locale, as programs and the settings file write them. The up/down buttons and arrow keys step the
// value by Increment.
class TMacroVarEdit : public TRSpinEdit {
    Q_OBJECT
public:
    explicit TMacroVarEdit(QWidget* parent = nullptr);
    void SetValue(long double value);
    // The value of the text; false when the text is no number.
    bool Value(long double& value) const;

signals:
    // The user changed the text into a number, by typing or by a spin step.
    void ValueEdited(long double value);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Step(long double by);

    long double FValue = 0;
};

// Three pages of editors, "Variables #1 to #33" (#0 shown disabled), "Variables #100 to #149" and
// "Variables #500 to #531", and a bottom panel with a help button and "Close". Editing a field changes
// the variable at once; values a program assigns appear in the fields as they change.
class TMacroVarsWindow : public QDialog {
    Q_OBJECT
public:
    explicit TMacroVarsWindow(TMacroVarsForm& store, QWidget* parent = nullptr);
    // Writes the saved variables to the settings file, as Close does.
    ~TMacroVarsWindow() override;

    TMacroVarEdit* Editor(int32_t index) const;
    QTabWidget* Pages() const { return FPages; }
    QPushButton* HelpButton() const { return FHelp; }
    QPushButton* CloseButton() const { return FClose; }

    // The "Close" button: writes #500..#531 to the settings file and hides the window.
    void CloseClick();
    // The help button: presses and releases F1, which asks for the context help.
    void HelpClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildPage(QWidget* page, int32_t first, int32_t last);
    void Refresh(int32_t index);
    void Edited(int32_t index, long double value);

    TMacroVarsForm& FStore;
    QTabWidget* FPages = nullptr;
    QPushButton* FHelp = nullptr;
    QPushButton* FClose = nullptr;
    std::map<int32_t, TMacroVarEdit*> FEdits;
    int32_t FEditing = -1; // the variable whose editor is being typed in
};
