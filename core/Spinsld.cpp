/*
 * Turns text, arrow clicks and slider drags into a limited number and shows it again as text. The
 * text is the working state: the getters parse it, while the stored value changes only through the
 * setters and Confirm, which then rewrite the text. A drag passes from the button strip to Move,
 * which repeats UpClick or DownClick. Each change of the text ends in Change, which calls OnChange
 * at once or after a pause. The edit widget redirects the logic's text, read-only and beep hooks
 * to Qt, so the same rules also run without a window.
 */
#include "core/Spinsld.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/GeneralUtils.h"
#include "core/LocaleNumbers.h"
#include "platform/app/Timer.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Glyphs.h"
#include "platform/ui/KeyEvents.h"

// ---- TSpinSliderLogic -----------------------------------------------------------------------------

namespace {

constexpr double MmPerInch = 25.4;

bool ReadsAsZero(const std::string& text) {
    return text.empty() || text == "-" || text == "+";
}

// The remainder of value / increment towards zero. Decimal steps such as 0.1 are not exact in
// binary, so a quotient within a few parts in 10^9 of a whole number counts as on the grid; without
// that, 0.3 / 0.1 gives 2.99999... and the arrow would "snap" 0.3 to itself for ever.
double RemainderTowardZero(double value, double increment) {
    // Worked example: 0.35 / 0.1 truncates to 3 and leaves 0.05, whereas 0.3 / 0.1 is pulled to
    // exactly 3 and leaves practically nothing.
    double quotient = value / increment;
    const double nearest = std::round(quotient);
    if (std::fabs(quotient - nearest) <= 1e-9 * std::max(1.0, std::fabs(quotient))) quotient = nearest;
    return value - increment * static_cast<double>(vcl::Trunc(quotient));
}

int32_t RoundToInt(double value) {
    const int64_t rounded = vcl::Round(value);
    // Clamped while still 64 bits wide, so a step up from the largest int32_t stays there instead
    // of wrapping to a negative number.
    return static_cast<int32_t>(std::clamp<int64_t>(rounded, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

TSpinSliderLogic::TSpinSliderLogic() : FChangeDelayTimer(std::make_unique<vcl::TTimer>(this)) {
    FChangeDelayTimer->SetEnabled(false);
    FChangeDelayTimer->OnTimer = [this](void*) { ChangeDelayTimedOut(); };
}

TSpinSliderLogic::~TSpinSliderLogic() {
    // Stopped first, so that no timeout runs while the members are being destroyed.
    FChangeDelayTimer->SetEnabled(false);
}

void TSpinSliderLogic::SetText(const std::string& text) {
    // Equal text must not count as a change, or rewriting a normalised value would restart the
    // delay and notify again.
    if (text == FText) return;
    FText = text;
    Change();
}

// Reading can write: a number beyond a limit replaces the text, which may run OnChange before this
// returns. A handler that calls GetValue again then finds the limit itself, so the nesting stops.
// Text that is no integer yields the minimum but stays as typed until Confirm.
int32_t TSpinSliderLogic::GetValue() {
    const std::string text = Text();
    if (ReadsAsZero(text)) return 0;
    int32_t value = 0;
    if (!vcl::TryStrToInt(text, value)) return FMinValue;
    if (value > FMaxValue) {
        SetText(std::to_string(FMaxValue));
        return FMaxValue;
    }
    // The lower limit holds like the upper one, so a window never reads a value below it.
    if (value < FMinValue) {
        SetText(std::to_string(FMinValue));
        return FMinValue;
    }
    return value;
}

double TSpinSliderLogic::GetValueFloat() {
    const std::string text = Text();
    if (ReadsAsZero(text)) return 0;
    // The cleaned text has "." as its separator, which is what the number conversion reads.
    const std::string cleaned = vcl::Trim(StrToValidNumber(text));
    double value = 0;
    if (!vcl::TryStrToFloat(cleaned, value)) return FMinValueFloat;
    // The limits are in millimetres, so inches are converted before the comparison: 1.5 becomes
    // 38.1.
    if (FInchMode) value *= MmPerInch;
    if (value > FMaxValueFloat) {
        // The limit goes back into the unit on display. With a maximum of 100 mm, inch mode shows
        // about 3.937, written by FloatToStr and not by the format pattern.
        const double shown = FInchMode ? FMaxValueFloat / MmPerInch : FMaxValueFloat;
        SetText(WithDecimalSeparator(vcl::FloatToStr(shown)));
        return FMaxValueFloat;
    }
    // Unlike the upper limit, this one leaves the text alone, so a number can be typed digit by
    // digit while it is still too small.
    if (value < FMinValueFloat) return FMinValueFloat;
    return value;
}

void TSpinSliderLogic::SetValue(int32_t value) {
    FValue = CheckValue(value);
    UpdateEdit();
}

// FValueFloat keeps the full precision, but GetValueFloat parses the text and so returns only the
// digits the pattern shows.
void TSpinSliderLogic::SetValueFloat(double value) {
    FValueFloat = CheckValueFloat(value);
    UpdateEdit();
}

int32_t TSpinSliderLogic::CheckValue(int32_t value) const {
    if (FMinValue == FMaxValue) return value;
    // std::clamp needs its lower bound first, so the limits are sorted and a swapped pair still
    // works.
    return std::clamp(value, std::min(FMinValue, FMaxValue), std::max(FMinValue, FMaxValue));
}

double TSpinSliderLogic::CheckValueFloat(double value) const {
    if (FMinValueFloat == FMaxValueFloat) return value;
    return std::clamp(value, std::min(FMinValueFloat, FMaxValueFloat),
                      std::max(FMinValueFloat, FMaxValueFloat));
}

// Writes the stored value, not the typed one; text that has not been confirmed is replaced.
void TSpinSliderLogic::UpdateEdit() {
    if (FNumberType == ntInteger) {
        SetText(std::to_string(FValue));
        return;
    }
    const double shown = FInchMode ? FValueFloat / MmPerInch : FValueFloat;
    SetText(WithDecimalSeparator(vcl::FormatFloat(FFormatString, shown)));
}

void TSpinSliderLogic::SetFormatString(const std::string& format) {
    FFormatString = format;
    // Goes through the setter to check the stored value against the current limits and redraw it.
    // In integer mode the text comes from FValue, so the pattern has no visible effect.
    SetValueFloat(FValueFloat);
}

void TSpinSliderLogic::SetInchMode(bool inch) {
    // Runs before the early return, so the pattern is reset even if the mode stays the same. On a
    // real switch the text is written twice: 25.4 mm first appears as 25.400 in the old unit, then
    // as 1.00000 after the flag changes.
    SetFormatString(inch ? "0.00000" : "0.000");
    if (inch == FInchMode) return;
    FInchMode = inch;
    UpdateEdit();
}

void TSpinSliderLogic::SetCalculator(bool calculator) {
    FCalculator = calculator;
    CalculatorChanged(calculator);
}

void TSpinSliderLogic::SetSliderSpeed(int32_t speed) {
    FSliderSpeed = speed;
    SliderEnabledChanged(speed != 0);
}

bool TSpinSliderLogic::IsValidChar(char32_t key) const {
    // Control characters such as Backspace must pass for editing to work; Return is left out
    // because it confirms and is no input.
    const bool control = key < 32 && key != vclui::KeyReturn;
    const bool digit = key >= U'0' && key <= U'9';
    bool valid = control || digit || key == U'+' || key == U'-';
    if (FNumberType == ntFloat) valid = valid || key == U',' || key == U'.';
    // With the editor disabled, printable characters and Backspace are refused, while the
    // remaining control characters still pass.
    if (!FEditorEnabled && valid && (key >= 32 || key == vclui::KeyBackspace)) valid = false;
    return valid;
}

void TSpinSliderLogic::Confirm() {
    if (FNumberType == ntInteger)
        FValue = GetValue();
    else
        FValueFloat = GetValueFloat();
    UpdateEdit();
}

// Steps up to the next multiple of the increment, then by whole increments. With an increment of
// 5, 7 has remainder 2 and goes to 7 - 2 + 5 = 10; -7 has remainder -2 and goes to -5, since
// dropping the remainder already moves a negative value up. The setter applies the limits
// afterwards.
void TSpinSliderLogic::UpClick(void*) {
    if (ReadOnly()) {
        Beep();
        return;
    }
    if (FNumberType == ntInteger) {
        const double v = GetValue();
        const double r = RemainderTowardZero(v, FIncrement);
        if (std::fabs(r) > std::fabs(FIncrement / 10) && v < FMaxValue)
            SetValue(RoundToInt(v >= 0 ? v - r + FIncrement : v - r));
        else
            SetValue(RoundToInt(v + FIncrement));
        return;
    }
    const double v = GetValueFloat();
    const double r = RemainderTowardZero(v, FIncrement);
    // A remainder of up to a tenth of the increment counts as on the grid: with an increment of 5,
    // 10.3 goes to 15.3 and not to 15.
    if (std::fabs(r) > std::fabs(FIncrement / 10) && v < FMaxValueFloat)
        SetValueFloat(v >= 0 ? v - r + FIncrement : v - r);
    else
        SetValueFloat(v + FIncrement);
}

// Mirror image of UpClick: with an increment of 5, 7 drops its remainder and goes to 5, while -7
// goes to -7 + 2 - 5 = -10.
void TSpinSliderLogic::DownClick(void*) {
    if (ReadOnly()) {
        Beep();
        return;
    }
    if (FNumberType == ntInteger) {
        const double v = GetValue();
        const double r = RemainderTowardZero(v, FIncrement);
        if (std::fabs(r) > std::fabs(FIncrement / 10) && v > FMinValue)
            SetValue(RoundToInt(v >= 0 ? v - r : v - r - FIncrement));
        else
            SetValue(RoundToInt(v - FIncrement));
        return;
    }
    const double v = GetValueFloat();
    const double r = RemainderTowardZero(v, FIncrement);
    if (std::fabs(r) > std::fabs(FIncrement / 10) && v > FMinValueFloat)
        SetValueFloat(v >= 0 ? v - r : v - r - FIncrement);
    else
        SetValueFloat(v - FIncrement);
}

void TSpinSliderLogic::Move(TSliderDrag& drag, int32_t y) {
    if (!drag.Pressed) return;
    if (ReadOnly()) {
        Beep();
        return;
    }
    // Zero would otherwise reach the division below.
    if (FSliderSpeed == 0) FSliderSpeed = 1;
    // Screen y grows downwards, so dragging up gives a positive distance and raises the value.
    const int32_t moved = drag.PressedY - y;
    // At speed 3, two pixels make 6 steps; at speed -4, ten pixels make 10 / 4 = 2 steps.
    const int32_t steps = FSliderSpeed > 0 ? moved * FSliderSpeed : moved / -FSliderSpeed;
    // PressedY stays put here, so a slow drag adds up pixels until they make a full step.
    if (steps == 0) return;
    for (int32_t i = 0; i < std::abs(steps); ++i)
        if (steps > 0)
            UpClick(this);
        else
            DownClick(this);
    // The next move counts from here; otherwise the same distance would be stepped again.
    drag.PressedY = y;
}

void TSpinSliderLogic::CalcClick(int32_t x, int32_t y) {
    if (!OnCalcClick) return;
    // The handler edits a local copy, which is written back in one go and so causes at most one
    // change of the text.
    std::string text = Text();
    OnCalcClick(this, x, y, text);
    SetText(text);
}

void TSpinSliderLogic::Change() {
    StartChangeDelay();
}

void TSpinSliderLogic::StartChangeDelay() {
    // Switching the timer off and on again restarts the wait, so a burst of changes ends in a
    // single OnChange.
    FChangeDelayTimer->SetEnabled(false);
    if (fChangeDelayTime <= 0) {
        ChangeDelayTimedOut();
        return;
    }
    FChangeDelayTimer->SetInterval(static_cast<uint32_t>(fChangeDelayTime));
    FChangeDelayTimer->SetEnabled(true);
}

void TSpinSliderLogic::ChangeDelayTimedOut() {
    // Makes the timer fire once. It comes before OnChange so that a handler changing the text can
    // start a new delay that is not cancelled here.
    FChangeDelayTimer->SetEnabled(false);
    if (OnChange) OnChange(this);
}

// ---- TSpinSliderButton ----------------------------------------------------------------------------

TSpinSliderButton::TSpinSliderButton(QWidget* parent) : vclui::TSpinButton(parent, "SPNUP", "SPNDWN") {
    FSliderButton = new QToolButton(this);
    FSliderButton->setFocusPolicy(Qt::NoFocus);
    FSliderButton->setAutoRaise(false);
    FSliderButton->setCursor(Qt::SplitVCursor);
    WatchButton(FSliderButton);
    setMinimumSize(15, 15);
    resize(15, 15);
    AdjustButtons(width(), height());
}

TSpinSliderButton::~TSpinSliderButton() = default;

bool TSpinSliderButton::SliderEnabled() const {
    return FSliderButton->isEnabled();
}

void TSpinSliderButton::SetSliderEnabled(bool enabled) {
    FSliderButton->setEnabled(enabled);
    if (enabled)
        FSliderButton->setCursor(Qt::SplitVCursor);
    else
        FSliderButton->unsetCursor();
}

void TSpinSliderButton::AdjustButtons(int width, int height) {
    // There is nothing to lay out until the constructor has created the bar.
    if (FSliderButton == nullptr) return;
    width = std::max(width, 15);
    height = std::max(height, 15);
    const int half = height / 2;
    UpButton()->setGeometry(0, 0, width, half);
    // At height 17 each arrow gets 8 pixels and the bar 3, starting at y 8. It therefore covers
    // the top two rows of the down arrow, which is why it is raised above both arrows.
    FSliderButton->setGeometry(1, half, width, height - 2 * half + 2);
    DownButton()->setGeometry(0, height - half, width, half);
    FSliderButton->raise();
}

void TSpinSliderButton::BtnMouseDown(QWidget* sender, Qt::MouseButton button, QPoint pos) {
    if (button != Qt::LeftButton) return;
    vclui::TSpinButton::BtnMouseDown(sender, button, pos);
    // The arrows are handled by the base class; only a press on the bar starts a drag.
    if (sender != FSliderButton) return;
    FSlider.Pressed = true;
    FSlider.PressedY = pos.y();
    if (OnMouseDown) OnMouseDown(FSliderButton, button, QApplication::keyboardModifiers(), pos.x(), pos.y());
}

void TSpinSliderButton::BtnMouseUp(QWidget*, Qt::MouseButton button, QPoint) {
    // The sender is not checked: a left release reported for whichever button ends the drag.
    if (button == Qt::LeftButton) FSlider.Pressed = false;
}

void TSpinSliderButton::BtnMouseMove(QWidget* sender, Qt::MouseButtons, QPoint pos) {
    if (!FSlider.Pressed) return;
    FSlider.MouseY = pos.y();
    if (OnMouseMove) OnMouseMove(sender, QApplication::keyboardModifiers(), pos.x(), pos.y());
}

// ---- TSpinSliderEdit ------------------------------------------------------------------------------

TSpinSliderEdit::TSpinSliderEdit(QWidget* parent) : QLineEdit(QStringLiteral("0"), parent) {
    setAcceptDrops(false);
    FButton = new TSpinSliderButton(this);
    FButton->resize(18, 17);
    FButton->SetFocusControl(this);
    FButton->OnUpClick = [this](QObject* sender) { UpClick(sender); };
    FButton->OnDownClick = [this](QObject* sender) { DownClick(sender); };
    // The strip only records the drag; the edit owns the value, so it does the stepping and moves
    // PressedY along in the strip's own record.
    FButton->OnMouseMove = [this](QObject*, Qt::KeyboardModifiers, int32_t, int32_t y) {
        Move(FButton->Slider(), y);
    };
    FButton->SetSliderEnabled(SliderSpeed() != 0);
    // Connected after the initial "0" is set, so construction causes no change notification.
    connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
    if (Calculator()) CreateCalcButton();
    setMinimumHeight(GetMinHeight());
    PlaceButtons();
}

TSpinSliderEdit::~TSpinSliderEdit() {
    // The text of a dying edit changes no more; no notification may reach a half-destroyed window.
    disconnect(this, &QLineEdit::textChanged, this, nullptr);
    // Deleted while the event filter and the pointer it tests still exist, not later along with
    // the remaining child widgets.
    delete FCalcButton.data();
}

std::string TSpinSliderEdit::Text() const {
    return text().toStdString();
}

void TSpinSliderEdit::SetText(const std::string& text) {
    setText(QString::fromStdString(text));
}

void TSpinSliderEdit::Beep() {
    vclui::MessageBeep();
}

int32_t TSpinSliderEdit::GetMinHeight() const {
    return vclui::EditMinHeight(*this);
}

void TSpinSliderEdit::SliderEnabledChanged(bool enabled) {
    FButton->SetSliderEnabled(enabled);
}

void TSpinSliderEdit::CalculatorChanged(bool calculator) {
    if (calculator) {
        CreateCalcButton();
    } else {
        // Unwatched first: the filter must not see the button while it is being destroyed.
        if (FCalcButton) FCalcButton->removeEventFilter(this);
        // Deleting the button also clears the QPointer, so PlaceButtons sees no calculator and
        // gives its space back to the text.
        delete FCalcButton.data();
        PlaceButtons();
    }
}

void TSpinSliderEdit::CreateCalcButton() {
    if (FCalcButton) return;
    FCalcButton = new QToolButton(this);
    FCalcButton->setFocusPolicy(Qt::NoFocus);
    FCalcButton->setAutoRaise(false);
    const QPixmap glyph = vclui::GlyphResource("CALC");
    FCalcButton->setIcon(QIcon(glyph));
    FCalcButton->setIconSize(glyph.size());
    FCalcButton->resize(20, height());
    FCalcButton->installEventFilter(this);
    // A child created after its parent became visible stays hidden until it is shown explicitly.
    FCalcButton->show();
    PlaceButtons();
}

bool TSpinSliderEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && FCalcButton && watched == FCalcButton.get()) {
        const auto* e = static_cast<QMouseEvent*>(event);
        // Global minus local mouse position is the button's top-left corner on the screen,
        // wherever the pointer was released.
        const QPoint corner = (e->globalPosition() - e->position()).toPoint();
        CalcClick(corner.x(), corner.y());
    }
    return QLineEdit::eventFilter(watched, event);
}

void TSpinSliderEdit::keyPressEvent(QKeyEvent* event) {
    const int qtKey = event->key();
    if (qtKey == Qt::Key_Up) UpClick(this);
    if (qtKey == Qt::Key_Down) DownClick(this);
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) Confirm();
    // Paste and cut are no single characters, so IsValidChar would not stop them.
    if (vclui::IsPasteOrCutKey(*event) && (!EditorEnabled() || isReadOnly())) {
        event->accept();
        return;
    }
    const char32_t key = vclui::EditFilterCharOf(*event);
    if (key != 0 && !IsValidChar(key)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
    // QLineEdit leaves these keys unhandled; accepting them keeps a step from also reaching the
    // parent widget.
    if (qtKey == Qt::Key_Up || qtKey == Qt::Key_Down) event->accept();
}

void TSpinSliderEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (AutoSelect) vclui::SelectAllOnEntry(*this);
}

void TSpinSliderEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Other focus changes leave half-typed text as it is, without reading or normalising it.
    if (vclui::LeavesControl(event->reason())) Confirm();
}

void TSpinSliderEdit::contextMenuEvent(QContextMenuEvent* event) {
    std::unique_ptr<QMenu> menu(vclui::EditContextMenu(*this, EditorEnabled() && !isReadOnly()));
    // exec blocks until the menu closes, so the unique_ptr may then delete it.
    menu->exec(event->globalPos());
}

void TSpinSliderEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceButtons();
}

void TSpinSliderEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) setMinimumHeight(GetMinHeight());
}

void TSpinSliderEdit::PlaceButtons() {
    // The strip sits at the right inside the edit's frame, the calculator button just left of it.
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    const int buttonHeight = std::max(height() - 2 * frame, 1);
    const int stripWidth = FButton->width();
    // For a width of 100, a frame of 2 and a strip of 18, the strip starts at 79 and a 20 pixel
    // calculator button at 59.
    const int stripLeft = width() - stripWidth - frame - 1;
    FButton->setGeometry(stripLeft, frame, stripWidth, buttonHeight);
    if (FCalcButton) {
        const int calcWidth = FCalcButton->width();
        FCalcButton->setGeometry(stripLeft - calcWidth, frame, calcWidth, buttonHeight);
    }
    SetEditRect();
}

void TSpinSliderEdit::SetEditRect() {
    const int stripWidth = FButton->width();
    // Reserves room on the right so text never runs beneath the buttons: 20 pixels for an 18 pixel
    // strip alone, 38 with a 20 pixel calculator button.
    const int right = FCalcButton ? stripWidth + FCalcButton->width() : stripWidth + 2;
    setTextMargins(0, 0, right, 0);
}
