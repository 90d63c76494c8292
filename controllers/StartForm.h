// The "Machine Connection Problem" dialogs: TStartForm for serial and USB links and TStartFormTrio
// for the Ethernet link, each with its check list and one "OK" button.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TConnectionProblemDlg : public QDialog {
public:
    TConnectionProblemDlg(const std::vector<std::string>& Lines, QWidget* owner);

    QLabel* Caption = nullptr;      // "Could not connect to Machine !"
    QPlainTextEdit* Memo = nullptr; // the check list
    QPushButton* OKBtn = nullptr;

    // Shows the dialog modally through the dialog service (a responder may answer it); mrOk.
    int ShowModal();
    // The check list as one text.
    std::string Text() const;
};

class TStartForm : public TConnectionProblemDlg {
public:
    explicit TStartForm(QWidget* owner = nullptr);
    static const std::vector<std::string>& Lines();
};

class TStartFormTrio : public TConnectionProblemDlg {
public:
    explicit TStartFormTrio(QWidget* owner = nullptr);
    static const std::vector<std::string>& Lines();
};

// Shows one of them modally; without windows the dialog service alone answers it.
void ShowConnectionProblem(bool Trio);

namespace vcl {
struct TDialogRequest;
}
// Shows an information dialog whose only way out is OK modally through the dialog service, which
// records it as Request (a responder may answer it); mrOk.
int ShowOkDialogModal(QDialog& Dialog, const vcl::TDialogRequest& Request);
