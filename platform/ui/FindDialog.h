// TFindDialog: the standard find dialog, shown without blocking: a find text, "Find Next" and
// "Cancel". Its find text stays between searches; OnFind runs on every "Find Next".
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLineEdit;
class QPushButton;

namespace vclui {

class TFindDialog : public QDialog {
public:
    explicit TFindDialog(QWidget* owner = nullptr);

    std::string FindText() const;
    void SetFindText(const std::string& Text);
    // Shows the dialog (non-modal) and focuses the find text.
    void Execute();
    // "Find Next" pressed.
    std::function<void(void* Sender)> OnFind;

    QLineEdit* FindEdit;
    QPushButton* FindNext;
};

} // namespace vclui
