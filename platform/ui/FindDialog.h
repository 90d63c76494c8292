// TFindDialog: the standard find dialog, shown without blocking: a find text, "Find Next" and
// "Cancel", and, where the search takes it, the "Direction" choice of "Up" and "Down". Its find text
// and direction stay between searches; OnFind runs on every "Find Next".
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vclui {

class TFindDialog : public QDialog {
public:
    explicit TFindDialog(QWidget* owner = nullptr);

    std::string FindText() const;
    void SetFindText(const std::string& Text);
    // The direction choice is hidden unless shown here (the dialog's "hide up/down" option).
    void SetDirectionShown(bool Shown);
    // True while "Down" is chosen (the default).
    bool Down() const;
    void SetDown(bool Value);
    // Shows the dialog (non-modal) and focuses the find text.
    void Execute();
    // "Find Next" pressed.
    std::function<void(void* Sender)> OnFind;

    QLineEdit* FindEdit;
    QPushButton* FindNext;
    QGroupBox* Direction;
    QRadioButton* UpButton;
    QRadioButton* DownButton;
};

} // namespace vclui
