// TSpinSliderEdit: the numeric entry field: an integer or real value with up and down arrows, a slider
// bar between them that steps the value while dragged, an inch display of millimetre values, an
// optional calculator button and a change notification that can wait until typing pauses.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/SpinButton.h"

namespace vcl {
class TTimer;
}

enum TNumberType { ntInteger, ntFloat };

class TSpinSliderLogic;

// The calculator button was released: X, Y is the screen position of its top-left corner;
// CurrentText holds the edit's text, and what the handler leaves in it becomes the edit's text.
using EOnCalcClick =
    std::function<void(TSpinSliderLogic* Sender, int32_t X, int32_t Y, std::string& CurrentText)>;

// A slider drag: held with the left button since PressedY, last seen at MouseY (slider co-ordinates).
struct TSliderDrag {
    bool Pressed = false;
    int32_t PressedY = 0;
    int32_t MouseY = 0;
};

// The value rules of TSpinSliderEdit without a window: the text is held here unless a widget
// redirects Text/SetText to itself. Limits, increment and values are in the internal unit
// (millimetres for lengths, also in inch mode).
class TSpinSliderLogic {
public:
    using TNotifyEvent = std::function<void(TSpinSliderLogic* Sender)>;

    TSpinSliderLogic();
    virtual ~TSpinSliderLogic();
    TSpinSliderLogic(const TSpinSliderLogic&) = delete;
    TSpinSliderLogic& operator=(const TSpinSliderLogic&) = delete;

    // The text shown; every change of it restarts the change delay.
    virtual std::string Text() const { return FText; }
    virtual void SetText(const std::string& text);
    virtual bool ReadOnly() const { return FReadOnly; }
    virtual void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
    virtual void Beep() {}

    // Integer limits; equal limits mean none for SetValue, while the getter applies them always.
    int32_t MinValue() const { return FMinValue; }
    void SetMinValue(int32_t value) { FMinValue = value; }
    int32_t MaxValue() const { return FMaxValue; }
    void SetMaxValue(int32_t value) { FMaxValue = value; }
    double MinValueFloat() const { return FMinValueFloat; }
    void SetMinValueFloat(double value) { FMinValueFloat = value; }
    double MaxValueFloat() const { return FMaxValueFloat; }
    void SetMaxValueFloat(double value) { FMaxValueFloat = value; }
    double Increment() const { return FIncrement; }
    void SetIncrement(double value) { FIncrement = value; }
    // False: nothing can be typed, pasted or cut (arrows and slider still step).
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool enabled) { FEditorEnabled = enabled; }
    // Arrow steps per pixel when positive, pixels per step when negative; 0 disables the slider.
    int32_t SliderSpeed() const { return FSliderSpeed; }
    void SetSliderSpeed(int32_t speed);
    // "0" digit places and "." the decimal point; shown with the process's decimal separator.
    const std::string& FormatString() const { return FFormatString; }
    void SetFormatString(const std::string& format);
    TNumberType NumberType() const { return FNumberType; }
    void SetNumberType(TNumberType type) { FNumberType = type; }
    // Shows and takes inches while the value stays in millimetres; sets FormatString to "0.00000"
    // (inch) or "0.000" on every call, so set another pattern afterwards.
    bool InchMode() const { return FInchMode; }
    void SetInchMode(bool inch);
    bool Calculator() const { return FCalculator; }
    void SetCalculator(bool calculator);
    // Milliseconds from the last change of the text to OnChange; 0 or less: at once.
    int32_t ChangeDelayTime() const { return fChangeDelayTime; }
    void SetChangeDelayTime(int32_t milliseconds) { fChangeDelayTime = milliseconds; }

    // The text read as an integer: empty, "-" and "+" give 0, no integer gives MinValue, and a value
    // beyond a limit gives the limit and shows it.
    int32_t GetValue();
    int32_t Value() { return GetValue(); }
    void SetValue(int32_t value);
    // The text read as a real in the internal unit: empty, "-" and "+" give 0, no number gives
    // MinValueFloat; above the limit gives the limit and shows it, below gives the limit.
    double GetValueFloat();
    double ValueFloat() { return GetValueFloat(); }
    void SetValueFloat(double value);
    int32_t CheckValue(int32_t value) const;
    double CheckValueFloat(double value) const;

    virtual bool IsValidChar(char32_t key) const;
    // Enter and leaving the control: the text is read back and shown normalised.
    void Confirm();
    virtual void UpClick(void* Sender = nullptr);
    virtual void DownClick(void* Sender = nullptr);
    // A mouse move over the held slider.
    void Move(TSliderDrag& drag, int32_t y);
    // The calculator button was released with its top-left corner at (x, y) on the screen.
    void CalcClick(int32_t x, int32_t y);

    TNotifyEvent OnChange;
    EOnCalcClick OnCalcClick;

    const vcl::TTimer& ChangeDelayTimer() const { return *FChangeDelayTimer; }

protected:
    // The text changed.
    void Change();
    void UpdateEdit();
    virtual void SliderEnabledChanged(bool) {}
    virtual void CalculatorChanged(bool) {}

private:
    void StartChangeDelay();
    void ChangeDelayTimedOut();

    std::string FText = "0";
    bool FReadOnly = false;

    int32_t FMinValue = 0;
    int32_t FMaxValue = 0;
    double FMinValueFloat = 0;
    double FMaxValueFloat = 100.0;
    double FIncrement = 1.0;
    bool FEditorEnabled = true;
    int32_t FSliderSpeed = 1;
    std::string FFormatString = "0.000";
    TNumberType FNumberType = ntInteger;
    double FValueFloat = 0;
    int32_t FValue = 0;
    bool FInchMode = false;
    bool FCalculator = false;
    int32_t fChangeDelayTime = 0;
    std::unique_ptr<vcl::TTimer> FChangeDelayTimer;
};

// The button strip: up arrow, slider bar, down arrow.
class TSpinSliderButton : public vclui::TSpinButton {
    Q_OBJECT
public:
    explicit TSpinSliderButton(QWidget* parent = nullptr);
    ~TSpinSliderButton() override;

    QToolButton* SliderButton() const { return FSliderButton; }
    bool SliderEnabled() const;
    void SetSliderEnabled(bool enabled);
    TSliderDrag& Slider() { return FSlider; }
    bool SliderPressed() const { return FSlider.Pressed; }
    int32_t SliderPressedY() const { return FSlider.PressedY; }
    int32_t SliderMouseY() const { return FSlider.MouseY; }

    std::function<void(QObject* Sender, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y)> OnMouseMove;
    std::function<void(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X,
                       int32_t Y)>
        OnMouseDown;

protected:
    void AdjustButtons(int width, int height) override;
    void BtnMouseDown(QWidget* sender, Qt::MouseButton button, QPoint pos) override;
    void BtnMouseUp(QWidget* sender, Qt::MouseButton button, QPoint pos) override;
    void BtnMouseMove(QWidget* sender, Qt::MouseButtons buttons, QPoint pos) override;

private:
    QToolButton* FSliderButton = nullptr;
    TSliderDrag FSlider;
};

class TSpinSliderEdit : public QLineEdit, public TSpinSliderLogic {
    Q_OBJECT
public:
    explicit TSpinSliderEdit(QWidget* parent = nullptr);
    ~TSpinSliderEdit() override;

    std::string Text() const override;
    void SetText(const std::string& text) override;
    bool ReadOnly() const override { return isReadOnly(); }
    void SetReadOnly(bool readOnly) override { setReadOnly(readOnly); }
    void Beep() override;

    TSpinSliderButton* Button() const { return FButton; }
    QToolButton* CalcButton() const { return FCalcButton; }
    // Entering the control selects the whole text (unless the left mouse button is down).
    bool AutoSelect = true;
    // A number the owning window keeps with the control.
    int32_t Tag = 0;
    int32_t GetMinHeight() const;

protected:
    void SliderEnabledChanged(bool enabled) override;
    void CalculatorChanged(bool calculator) override;

    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateCalcButton();
    void PlaceButtons();
    void SetEditRect();

    TSpinSliderButton* FButton = nullptr;
    QPointer<QToolButton> FCalcButton;
};
