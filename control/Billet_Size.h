// TB_Size: the default billet size dialog (sizes and position in the main window's units).
#pragma once

#include "core/data_types.h"

#include <QDialog>

#include <array>

class QLineEdit;

class TB_Size : public QDialog {
public:
    // Owner and the units the edits show.
    TB_Size(QWidget* Owner, TUnits Units);

    TUnits LocalUnits;
    // Millimetres.
    double Xv = 0, Yv = 0, Zv = 0, Xpv = 0, Ypv = 0;

    // Puts the values into the edits (the show does it too).
    void FormShow();
    // OK: every edit that was changed and holds a number takes its value; an unchanged edit keeps
    // its value exactly, so a round trip through the inch display never moves it.
    void OKBtnClick();

    QLineEdit* X = nullptr;
    QLineEdit* Y = nullptr;
    QLineEdit* Z = nullptr;
    QLineEdit* Xp = nullptr;
    QLineEdit* Yp = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::array<QString, 5> shown_;
};
