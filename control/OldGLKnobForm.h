// TGLKnob: a rotary override knob painted in code, turned by dragging the mouse up and down, with a
// value text and a two-colour level bar; it reports a new value 120 ms after the last change.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/data_types.h"

namespace vcl {
class TTimer;
}

class TGLKnob : public QWidget {
public:
    // Milliseconds from the last change to the change event.
    static constexpr uint32_t ChangeDelay = 120;
    // Pixels of mouse travel that move an incremental knob one step.
    static constexpr int IncrementStepPixels = 6;

    // Made a child of Host and placed at its top left.
    explicit TGLKnob(QWidget* Host);
    ~TGLKnob() override;

    // Increments of incremental jog, indexed by IncCounter (millimetres or inches).
    static const std::array<double, 10>& IncrementTable(TUnits Units, bool Fine);

    void SetValue(double Value);
    void SetMin(double Value);
    void SetMax(double Value);
    void SetBarMin(double Value);
    void SetBarMax(double Value);
    void SetIncrement(double Value);
    void SetUnits(TUnits Units);
    void SetIncMode(bool On);
    void SetKnobEnabled(bool On);

    double Value() const { return FValue; }
    double MinValue() const { return FMinValue; }
    double MaxValue() const { return FMaxValue; }
    double Increment() const { return FIncrement; }
    bool IncMode() const { return FIncMode; }
    bool KnobEnabled() const { return FEnabled; }
    int32_t Counter() const { return IncCounter; }
    // The knob picture's turn in degrees.
    double Angle() const { return FAngle; }
    // The value text and whether it shows the at-minimum colours (white on red).
    const QString& ValueText() const { return FText; }
    bool AtMinimum() const { return FAtMinimum; }
    // Level bar: the heights of the green and the red front, in pixels.
    int GreenHeight() const { return FGreenHeight; }
    int RedHeight() const { return FRedHeight; }

    // Set directly by the panel window.
    bool ShowPercent = true;
    bool FloatFormat = false; // false: whole numbers
    bool FFineMode = false;
    double FDblClickValue = 100;
    int32_t Tag = 0;
    std::function<void(void* Sender)> FOnChange;

    // The drag of the knob picture, in widget pixels (the mouse handlers call these).
    void DragStart(int Y);
    void DragTo(int Y);
    void DragEnd();
    void DoubleClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void UpdateText();
    void UpdateBar();
    const std::array<double, 10>& Table() const { return IncrementTable(FUnits, FFineMode); }

    double FValue = 100;
    double FMaxValue = 150, FMinValue = 0;
    double FBarMax = 150, FBarMin = 0;
    double FIncrement = 1;
    double FFactor = 270.0 / 150.0;
    bool FEnabled = true;
    TUnits FUnits = Metric;
    bool FIncMode = false;
    int32_t IncCounter = 2;
    bool FDragging = false;
    bool FCursorChanged = false;
    int FLastY = 0;
    double FAngle = 45;
    QString FText;
    bool FAtMinimum = false;
    int FGreenHeight = 0, FRedHeight = 0;
    std::unique_ptr<vcl::TTimer> ChangeTimer;
};
