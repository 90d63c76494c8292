/*
 * Draws and runs a rotary knob with a level bar at its left and the value as text below. Mouse
 * events go through the drag and double-click methods to SetValue, which works out value and
 * pointer angle, refreshes the display and starts a timer that reports the change. Normally the
 * value moves between minimum and maximum; in incremental mode IncCounter picks one of ten fixed
 * steps from a table. SetMin, SetMax and SetUnits leave the pointer and text alone until the next
 * SetValue.
 */
#include "control/OldGLKnobForm.h"

#include "platform/app/Timer.h"
#include "platform/rtl/NumberText.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWidth = 69, kHeight = 70;
// The level bar at the left: green back two thirds of its height, red back above it.
constexpr int kBarLeft = 2, kBarWidth = 8, kBarTop = 4, kBarHeight = 48;
constexpr int kGreenBack = kBarHeight * 2 / 3, kRedBack = kBarHeight - kGreenBack;

// The steps are uneven, so in incremental mode the pointer follows the table position, not the
// value. Ten entries match IncCounter's range of 0 to 9.
const std::array<double, 10> kMetric = {0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 1, 2, 5, 10};
const std::array<double, 10> kMetricFine = {0.01, 0.05, 0.1, 0.2, 0.3, 0.5, 1, 2, 5, 10};
const std::array<double, 10> kInch = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1};
const std::array<double, 10> kInchFine = {0.0005, 0.001, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1};

} // namespace

const std::array<double, 10>& TGLKnob::IncrementTable(TUnits Units, bool Fine) {
    if (Units == Inch) return Fine ? kInchFine : kInch;
    return Fine ? kMetricFine : kMetric;
}

TGLKnob::TGLKnob(QWidget* Host) : QWidget(Host) {
    setFixedSize(kWidth, kHeight);
    move(0, 0);
    ChangeTimer = std::make_unique<vcl::TTimer>(this);
    ChangeTimer->SetEnabled(false);
    ChangeTimer->SetInterval(ChangeDelay);
    ChangeTimer->OnTimer = [this](void*) {
        ChangeTimer->SetEnabled(false);
        if (FOnChange) FOnChange(this);
    };
    // The defaults, without a change report: nobody has turned the knob yet.
    FValue = 100;
    FAngle = 45 - FFactor * (FValue - FMinValue);
    UpdateText();
    UpdateBar();
}

TGLKnob::~TGLKnob() {
    if (FCursorChanged) unsetCursor();
}

// Table steps such as 0.2 need FloatFormat, as they would otherwise be rounded to 0 here.
void TGLKnob::SetValue(double Value) {
    if (!FloatFormat) Value = std::round(Value);
    // std::clamp needs an upper bound not below the lower one, which may not hold between a SetMin
    // and its SetMax; the inner max covers that.
    if (!FIncMode) Value = std::clamp(Value, FMinValue, std::max(FMinValue, FMaxValue));
    // The pointer runs from 45 degrees at the minimum to -225 at the maximum. With a range of 0 to
    // 150 FFactor is 1.8, so 100 gives 45 - 180 = -135; in incremental mode step 2 gives 45 - 60 =
    // -15.
    FAngle = FIncMode ? 45 - IncCounter * FFactor : 45 - FFactor * (Value - FMinValue);
    if (Value != FValue) {
        FValue = Value;
        // Off and on again restarts the delay, so a drag is reported once it pauses, not at every
        // pixel.
        ChangeTimer->SetEnabled(false);
        ChangeTimer->SetEnabled(true);
    }
    UpdateText();
    UpdateBar();
    update();
}

void TGLKnob::UpdateText() {
    FAtMinimum = FValue <= FMinValue;
    std::string text;
    if (!FloatFormat)
        text = vcl::FormatFloat("#,##0", FValue);
    else
        text = vcl::FormatFloat(FUnits == Inch ? "0.0000" : "0.000", FValue);
    if (ShowPercent) text += " %";
    FText = QString::fromStdString(text);
}

// Green fills over the first two thirds and red over the last. On a bar from 0 to 150, 75 gives 32
// * 0.5 * 1.5 = 24 green pixels, while 125 gives all 32 and 16 * 0.1667 * 3 = 8 red ones. A zero
// span leaves the bar empty.
void TGLKnob::UpdateBar() {
    const double span = FBarMax - FBarMin;
    const double fraction = span != 0 ? std::round(FValue * 100) / 100 / span : 0;
    FGreenHeight = static_cast<int>(kGreenBack * fraction * 1.5);
    if (FGreenHeight < kGreenBack) {
        FRedHeight = 0;
    } else {
        FGreenHeight = kGreenBack;
        FRedHeight = std::min(kRedBack, static_cast<int>(kRedBack * (fraction - 0.66666) * 3));
    }
    FGreenHeight = std::max(0, FGreenHeight);
}

// Also resets the bar's lower end, so a different SetBarMin must come after it. Equal ends keep
// the old FFactor instead of dividing by zero.
void TGLKnob::SetMin(double Value) {
    FMinValue = Value;
    FBarMin = Value;
    if (FMaxValue != FMinValue) FFactor = 270.0 / (FMaxValue - FMinValue);
}

void TGLKnob::SetMax(double Value) {
    FMaxValue = Value;
    FBarMax = Value;
    if (FMaxValue != FMinValue) FFactor = 270.0 / (FMaxValue - FMinValue);
}

void TGLKnob::SetBarMin(double Value) {
    FBarMin = Value;
    UpdateBar();
}

void TGLKnob::SetBarMax(double Value) {
    FBarMax = Value;
    UpdateBar();
}

void TGLKnob::SetIncrement(double Value) {
    FIncrement = Value;
}

void TGLKnob::SetUnits(TUnits Units) {
    FUnits = Units;
    if (FIncMode) FMaxValue = Table().back();
}

void TGLKnob::SetIncMode(bool On) {
    FIncMode = On;
    if (!On) return;
    IncCounter = 2;
    SetMin(0);
    SetMax(9); // the counter's range: 30 degrees a step
    // Must follow SetMax, which has just put the bar's end at 9: the bar shows the size of the
    // step, not its position.
    FBarMax = Table().back();
    FIncrement = 1;
    SetValue(Table()[static_cast<size_t>(IncCounter)]);
}

// A flag of its own rather than Qt's setEnabled: a disabled widget gets no mouse events, and
// DragStart could not show the forbidden cursor.
void TGLKnob::SetKnobEnabled(bool On) {
    FEnabled = On;
    update();
}

// ---- Dragging ------------------------------------------------------------------------------------

void TGLKnob::DragStart(int Y) {
    FDragging = true;
    FLastY = Y;
    setCursor(FEnabled ? Qt::SizeVerCursor : Qt::ForbiddenCursor);
    FCursorChanged = true;
}

void TGLKnob::DragTo(int Y) {
    if (!FDragging || !FEnabled) return;
    // Screen Y grows downwards, so a rising mouse gives a positive number: from 200 to 190 with an
    // increment of 1 adds 10.
    const int up = FLastY - Y;
    if (!FIncMode) {
        if (up == 0) return;
        FLastY = Y;
        SetValue(FValue + up * FIncrement);
        return;
    }
    // Smaller movements add up until they make a step.
    if (std::abs(up) < IncrementStepPixels) return;
    // One step per call, however far the mouse went.
    FLastY = Y;
    IncCounter = std::clamp(IncCounter + (up > 0 ? 1 : -1), 0, 9);
    SetValue(Table()[static_cast<size_t>(IncCounter)]);
}

void TGLKnob::DragEnd() {
    FDragging = false;
    unsetCursor();
    FCursorChanged = false;
}

void TGLKnob::DoubleClick() {
    if (!FEnabled) return;
    if (FIncMode) {
        IncCounter = 2;
        SetValue(Table()[static_cast<size_t>(IncCounter)]);
    } else {
        SetValue(FDblClickValue);
    }
}

void TGLKnob::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) DragStart(static_cast<int>(event->position().y()));
}

void TGLKnob::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) DragTo(static_cast<int>(event->position().y()));
}

void TGLKnob::mouseReleaseEvent(QMouseEvent*) {
    DragEnd();
}

// The second press of a double click arrives here and not in mousePressEvent, so it starts no
// drag.
void TGLKnob::mouseDoubleClickEvent(QMouseEvent*) {
    DoubleClick();
}

// ---- Painting ------------------------------------------------------------------------------------

void TGLKnob::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Level bar.
    const int greenTop = kBarTop + kRedBack;
    p.fillRect(kBarLeft, greenTop, kBarWidth, kGreenBack, QColor(0, 80, 0));
    p.fillRect(kBarLeft, kBarTop, kBarWidth, kRedBack, QColor(90, 0, 0));
    p.fillRect(kBarLeft, greenTop + kGreenBack - FGreenHeight, kBarWidth, FGreenHeight, QColor(0, 220, 0));
    p.fillRect(kBarLeft, greenTop - FRedHeight, kBarWidth, FRedHeight, QColor(230, 0, 0));

    // Knob.
    const QRectF face(16, 2, 50, 50);
    if (!FEnabled) {
        p.setBrush(QColor(150, 150, 150));
        p.setPen(QPen(QColor(100, 100, 100), 1));
        p.drawEllipse(face);
        p.setPen(QPen(QColor(90, 90, 90), 3));
        p.drawLine(face.topLeft() + QPointF(12, 12), face.bottomRight() - QPointF(12, 12));
    } else {
        QRadialGradient shade(face.center() - QPointF(8, 8), 34);
        shade.setColorAt(0, QColor(235, 235, 235));
        shade.setColorAt(1, QColor(80, 80, 90));
        p.setBrush(shade);
        p.setPen(QPen(QColor(40, 40, 40), 1));
        p.drawEllipse(face);
        // The pointer stands at the lower left at the minimum and turns clockwise over the top to the
        // lower right at the maximum (screen angles grow clockwise).
        const double radians = qDegreesToRadians(180.0 - FAngle);
        // At the minimum the screen angle is 180 - 45 = 135 degrees, left and down; at the maximum
        // it is 405, the same as 45, right and down.
        const QPointF c = face.center();
        const QPointF tip(c.x() + 20 * std::cos(radians), c.y() + 20 * std::sin(radians));
        p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c, tip);
    }

    // Value text.
    const QRect textRect(12, 54, 56, 15);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(textRect, FAtMinimum ? QColor(Qt::red) : palette().color(QPalette::Base));
    p.setPen(FAtMinimum ? QColor(Qt::white) : palette().color(QPalette::Text));
    // The outline reaches one pixel past the given width and height, hence the smaller rectangle.
    p.drawRect(textRect.adjusted(0, 0, -1, -1));
    QFont f = font();
    f.setPointSize(7);
    p.setFont(f);
    p.drawText(textRect, Qt::AlignCenter, FText);
}
