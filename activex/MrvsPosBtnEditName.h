// The dialog that names a camera position button.
#pragma once

#include <QDialog>

// Keeps the name field and both buttons public for the calling code, while the owner and the size
// to hold stay private.
class QLineEdit;
class QPushButton;

class TMrvsPosBtnEditNameF : public QDialog {
public:
    explicit TMrvsPosBtnEditNameF(QWidget* Owner);
    QLineEdit* EditName = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;
    void EditNameChange();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QWidget* FOwner;
    QSize FSize;
};
