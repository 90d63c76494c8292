// The small modal windows of the tool and offset editor: the work-offset value pop-up with its
// centre-finding buttons, the value pop-up, the cutter-type pop-up, the library tool selector and
// the "Offset Datum Position" dialog.
#pragma once

#include <QDialog>
#include <string>

#include "core/data_types.h"

class QComboBox;
class QHBoxLayout;
class QPushButton;
class QLabel;
class QListWidget;
class QToolButton;
class QWidget;
class TSpinSliderEdit;
class TKStringGrid;
class TToolOffsets;

// A value edit of three decimals between Min and Max (millimetres).
TSpinSliderEdit* NewValueEdit(QWidget* parent, double Min, double Max);
// The "OK" and "Cancel" row of a dialog; OK accepts unless Ok is given, which then receives the
// button for the caller to connect.
QHBoxLayout* OkCancelRow(QDialog* dialog, QPushButton** Ok = nullptr);

// Scales every visible column after the first in proportion to its width so that together they
// fill the grid's client width less the first column's width less 7 pixels.
void FillColumnsAfterFirst(TKStringGrid& Grid);

// The character a key of the editor's grids types into a value pop-up ("0".."9", "+", "-", "."),
// or 0 for a key that opens none.
char ValueKeyChar(const std::string& KeyText);

// The amount the work-offset pop-up's button passes for the axis (0 X, 1 Y, 2 Z); Button 0 the
// centre, 1 the second ("Minus"), 2 the third ("Plus").
double WorkOffsetButtonShift(int32_t Axis, int32_t Button, double Shift);

// Shared by the borderless pop-ups: Escape cancels, a click on the background accepts, and the
// key that opened the pop-up is typed again into its value edit.
class TPickerPopup : public QDialog {
public:
    explicit TPickerPopup(QWidget* parent);
    // The character that opened the pop-up (0 for none).
    char KeyDown = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void RetypeKey(QWidget* Target);
};

class TWorkOffsetSelect : public TPickerPopup {
public:
    explicit TWorkOffsetSelect(QWidget* parent = nullptr);
    TSpinSliderEdit* Value = nullptr;
    TSpinSliderEdit* ToolRadEdit = nullptr;
    QWidget* Panels[3] = {};
    QToolButton* Buttons[3][3] = {};
    EDatumNotify OnDatumNotify;
    int32_t AxisType = 0;
    void SetInch(bool Inch);
    void DatumButton(int32_t Button);

protected:
    void showEvent(QShowEvent* event) override;
};

class TValueSelect : public TPickerPopup {
public:
    explicit TValueSelect(QWidget* parent = nullptr);
    TSpinSliderEdit* Value = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TCutterSelect : public TPickerPopup {
public:
    explicit TCutterSelect(QWidget* parent = nullptr);
    QComboBox* CutterSelect = nullptr;
    QLabel* toolImage = nullptr;
    int32_t InitialType = 1;

protected:
    void showEvent(QShowEvent* event) override;
};

class TToolLibSelector : public QDialog {
public:
    explicit TToolLibSelector(QWidget* parent = nullptr);
    QListWidget* ToolList = nullptr;
    QLabel* toolImage = nullptr;
    QLabel* DiamValue = nullptr;
    QLabel* ZoffsetValue = nullptr;
    QLabel* LengthValue = nullptr;
    QLabel* FluteValue = nullptr;
    TToolOffsets* LibraryOffsets = nullptr;
    TUnits Units = Metric;
    // The chosen library position (1-based), 0 without one.
    int32_t Chosen() const;
    void ShowDetails(int Index);

protected:
    void showEvent(QShowEvent* event) override;
    // F1 (also the help button) opens the library's help.
    void keyPressEvent(QKeyEvent* event) override;
};

class TOffsetOffset : public QDialog {
public:
    explicit TOffsetOffset(QWidget* parent = nullptr);
    TSpinSliderEdit* SlipSize = nullptr;
    QLabel* AmountLabel = nullptr;
    QToolButton* MinusButtons[3] = {};
    QToolButton* PlusButtons[3] = {};
    // The direction pictures beside the buttons (a click clicks the button) and the green markers
    // beside the button that is down: [axis][0 minus, 1 plus].
    QToolButton* Pictures[3][2] = {};
    QLabel* Markers[3][2] = {};
    QWidget* Panels[3] = {};
    int32_t Axis = 0;
    // The signed amount in millimetres after OK.
    double Offset = 0;
    void OKClicked();
    void PlaceMarkers();

protected:
    void showEvent(QShowEvent* event) override;
};
