// The auto datum position: which corner or the centre of the billet's top or bottom face the datum
// goes to, with an optional shift.
#pragma once

#include "sim3d/MorvisTypes.h"

#include <QDialog>
#include <QRadioButton>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;

enum TDatumPos { adBackLeft, adBackRight, adFrontRight, adFrontLeft, adCenter };

struct TDatumPosShift {
    TDatumPos DatumPos = adFrontLeft;
    TPoint3D DatumShift;
    bool UpperPos = true;
    bool UseShift = false;
};

// A 13 x 13 radio button whose window is clipped to an ellipse; its Tag is a TDatumPos.
class TRoundRadio : public QRadioButton {
public:
    TRoundRadio(TDatumPos tag, QWidget* parent);
    TDatumPos Tag;
};

class TAutoDatumPosFrom : public QDialog {
public:
    explicit TAutoDatumPosFrom(QWidget* owner = nullptr);

    const TDatumPosShift& DatumPosShift() const { return FValue; }
    void SetDatumPosShift(const TDatumPosShift& value);
    // Shows the dialog; Cancel puts back the value it had before. True on OK.
    bool Execute();

    // Takes the controls into the value and draws the picture again.
    void Redraw();
    // Where a radio of the picture sits (its centre), on the top or bottom face.
    static QPoint RadioCentre(TDatumPos pos, bool upper);

    TRoundRadio* Radios[5];
    QCheckBox* TopCheck;
    QCheckBox* UseShiftCheck;
    QLineEdit* XEdit;
    QLineEdit* YEdit;
    QLineEdit* ZEdit;
    QLabel* Picture;

private:
    void DrawPicture();
    TDatumPosShift FValue;
    bool FFilling = false;
};
