// The base under the billet: none, an MDF board or a T-slot table, as the machine's work area allows.
#pragma once

#include "sim3d/MorvisTypes.h"

#include <QDialog>

class QLineEdit;
class QRadioButton;

class TBaseTypeF : public QDialog {
public:
    explicit TBaseTypeF(QWidget* owner = nullptr);

    TWorkArea WorkArea = waNone;
    TBaseType BaseType = btNone;
    float BaseHeight = 10;

    // Shows the dialog centred on the main window; OK takes the selected base and height.
    int ShowModal(const QWidget* mainWindow = nullptr);
    // Whether the work area offers each base type (None, MDF, T-Slot).
    static bool Offers(TWorkArea area, TBaseType type);

    QRadioButton* Radios[3];
    QLineEdit* HeightEdit;

private:
    void Select(int index);
};
