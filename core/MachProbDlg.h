// TMachProbDlg: the "Machine Error" box in which the control core shows machine and input errors,
// with the details behind a "Details >" button.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QShowEvent;

class TMachProbDlg : public QDialog {
public:
    explicit TMachProbDlg(QWidget* owner = nullptr);

    QWidget* DetailPanel; // hidden until Details is down
    QLabel* DetailsLabel; // the details, centred and word-wrapped
    QWidget* Panel3;      // the button row
    QPushButton* Details; // "Details >", a toggle
    QWidget* BackPanel;   // the picture and the message
    QLabel* Image;        // the error picture
    QLabel* MainError;    // the message, centred
    QPushButton* OKBtn;   // "OK", modal result OK

    // The details panel is visible while Details is down.
    void DetailsClick();
    // Makes the details panel tall enough for every line of the details text.
    void FormShow();

    // Shows the box modally through the dialog service (a responder may answer it: a message of type
    // error, captioned as the box, with the message and the details as its text). Returns the modal
    // result.
    int ShowModal();

    // The details panel's designed height.
    static constexpr int kDetailPanelHeight = 41;

protected:
    void showEvent(QShowEvent* event) override;
};

// The box the control core shows its errors in; set by its creator, null otherwise.
extern TMachProbDlg* MachProbDlg;
