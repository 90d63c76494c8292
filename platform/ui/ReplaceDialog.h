// TReplaceDialog: the standard replace dialog, shown without blocking: a find text, a replace text,
// "Find Next", "Replace", "Replace All" and "Cancel". OnFind runs on "Find Next", OnReplace on
// "Replace" and "Replace All" (ReplaceAll says which).
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLineEdit;
class QPushButton;

namespace vclui {

class TReplaceDialog : public QDialog {
public:
    explicit TReplaceDialog(QWidget* owner = nullptr);

    std::string FindText() const;
    void SetFindText(const std::string& Text);
    std::string ReplaceText() const;
    void SetReplaceText(const std::string& Text);
    // True while OnReplace runs for "Replace All".
    bool ReplaceAll() const { return FReplaceAll; }
    // Shows the dialog (non-modal) and focuses the find text.
    void Execute();

    std::function<void(void* Sender)> OnFind;
    std::function<void(void* Sender)> OnReplace;

    QLineEdit* FindEdit;
    QLineEdit* ReplaceEdit;
    QPushButton* FindNext;
    QPushButton* Replace;
    QPushButton* ReplaceAllButton;

private:
    void RaiseReplace(bool All);
    bool FReplaceAll = false;
};

} // namespace vclui
