/*
 * Holds the rules of a numeric edit field and the Qt widget that shows it. TRealEditLogic keeps
 * the value in millimetres, turns it into text in the chosen unit and reads that text back, while
 * TRealEdit redirects Text and SetText to the real line edit and feeds key, focus and paste events
 * into the logic. The held value changes only when a getter, setter or limit runs, so typing alone
 * leaves it at its former value. User changes set a modified mark, and leaving the field, Enter or
 * Ctrl+V then raises OnChange.
 */
#include "core/RealEdit2.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>

#include <cmath>

#include "core/GeneralUtils.h"
#include "core/LocaleNumbers.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/KeyEvents.h"

// ---- Label placement ------------------------------------------------------------------------------

TLabelPlace PlaceLabel(TLabelPos position, int32_t editLeft, int32_t editTop, int32_t editWidth,
                       int32_t editHeight, int32_t labelWidth, int32_t labelHeight, int32_t captionWidth,
                       int32_t margin) {
    // Worked example: an edit at top 100 and height 21, a label 13 high and a margin of 4 give
    // above 83, below 125, middle 104 and bottom 108.
    const int32_t above = editTop - labelHeight - margin;
    const int32_t below = editTop + editHeight + margin;
    const int32_t middle = editTop + (editHeight - labelHeight) / 2;
    const int32_t bottom = editTop + editHeight - labelHeight;
    // This offset leaves room for the whole caption, so its text ends one margin before the edit;
    // beforeEdit moves left by the margin alone.
    const int32_t beforeCaption = editLeft - captionWidth - margin;
    const int32_t beforeEdit = editLeft - margin;
    const int32_t after = editLeft + editWidth + margin;
    const int32_t centred = editLeft + (editWidth - labelWidth) / 2;
    switch (position) {
    case lpLeftTop:
        return {beforeCaption, editTop};
    case lpLeftCenter:
        return {beforeCaption, middle};
    case lpLeftBottom:
        return {beforeCaption, bottom};
    case lpTopLeft:
        return {editLeft, above};
    case lpBottomLeft:
        return {editLeft, below};
    case lpLeftTopLeft:
        return {beforeEdit, editTop};
    case lpLeftCenterLeft:
        return {beforeEdit, middle};
    case lpLeftBottomLeft:
        return {beforeEdit, bottom};
    case lpTopCenter:
        return {centred, above};
    case lpBottomCenter:
        return {centred, below};
    case lpRightTop:
        return {after, editTop};
    case lpRightCenter:
        return {after, middle};
    case lpRighBottom:
        return {after, bottom};
    }
    // Reached only for a value outside the enumeration, which is placed like lpTopLeft.
    return {editLeft, above};
}

// ---- TRealEditLogic -------------------------------------------------------------------------------

namespace {

constexpr long double MmPerInch = 25.4L;

// Only the first character counts, and front() needs the separator string to be non-empty.
char Separator() {
    return GetDecimalSeperator().front();
}

} // namespace

TRealEditLogic::TRealEditLogic() = default;
TRealEditLogic::~TRealEditLogic() = default;

void TRealEditLogic::UserEdit(const std::string& text) {
    SetText(text);
    FModified = true;
}

void TRealEditLogic::Change() {
    if (OnChange) OnChange(this);
}

// Text that can't be read is replaced by "0". The result is the value as typed, before the limits
// act: with a maximum of 10, the text "12" returns 12, but the field then shows 10 and the next
// call returns 10.
long double TRealEditLogic::GetRValue() {
    long double number = 0;
    if (!TryStrToFloatLocal(Text(), number)) {
        number = 0;
        SetText("0");
    }
    FRValueStored = number;
    long double value = number;
    if (FMetric || FIgnoreImperialConversion) {
        if (FMetricMeter) value *= 1000;
    } else {
        // Feet go through inches: 2 feet become 2 * 25.4 * 12 = 609.6 mm.
        value *= MmPerInch;
        if (FImperialFeet) value *= 12;
    }
    FValue = value;
    ApplyLimits();
    return value;
}

// Inverse of the conversion in GetRValue, but rounded to 6 significant digits, or 4 for metres and
// feet: 1234.5678 mm is shown as 1234.57, and reading the text back gives that shorter number.
std::string TRealEditLogic::FormatShown(long double valueMm) const {
    long double shown = valueMm;
    int precision = 6;
    int digits = 4;
    if (FMetric || FIgnoreImperialConversion) {
        if (FMetricMeter) {
            shown /= 1000;
            precision = 4;
            digits = 2;
        }
    } else {
        shown /= MmPerInch;
        digits = 2;
        if (FImperialFeet) {
            shown /= 12;
            precision = 4;
        }
    }
    // A tiny remainder such as -0.000001 is shown as plain 0, without a sign or an exponent.
    if (std::fabs(shown) < 0.00001L) shown = 0;
    return WithDecimalSeparator(
        vcl::FloatToStrF(static_cast<double>(shown), vcl::ffGeneral, precision, digits));
}

// FValue keeps the unrounded number while the text gets the rounded one, so a unit change straight
// afterwards converts from the full value.
void TRealEditLogic::SetRValue(long double valueMm) {
    SetText(FormatShown(valueMm));
    FValue = valueMm;
    ApplyLimits();
}

// Integers take no unit conversion. Unreadable text counts as 0 but, unlike in GetRValue, stays in
// the field unless a limit replaces it.
int32_t TRealEditLogic::GetIValue() {
    int32_t value = 0;
    if (!vcl::TryStrToInt(Text(), value)) value = 0;
    FValue = value;
    ApplyLimits();
    return value;
}

void TRealEditLogic::SetIValue(int32_t value) {
    if (FValue != value) SetText(std::to_string(value));
    FValue = value;
    ApplyLimits();
}

// The minimum is applied last and wins if the two conflict: with maximum 5 and minimum 10, a value
// of 7 becomes 5 and then 10.
void TRealEditLogic::ApplyLimits() {
    SetMax(FMax);
    SetMin(FMin);
}

// Writes the fields directly because SetRValue and SetIValue call ApplyLimits, and conflicting
// limits would then send the value back and forth without end.
void TRealEditLogic::BecomeLimit(long double limit) {
    FValue = limit;
    if (FEditType == etInt)
        SetText(std::to_string(vcl::Round(static_cast<double>(limit))));
    else
        SetText(FormatShown(limit));
}

// Compares with FValue, the number last read or set, not with text typed since. For integers the
// limit itself is rounded first.
void TRealEditLogic::SetMax(long double value) {
    FMax = FEditType == etInt ? vcl::Round(static_cast<double>(value)) : value;
    if (FValue > FMax && FMax != 0) BecomeLimit(FMax);
}

void TRealEditLogic::SetMin(long double value) {
    FMin = FEditType == etInt ? vcl::Round(static_cast<double>(value)) : value;
    if (FValue < FMin && FMin != 0) BecomeLimit(FMin);
}

// A pair with min above max is ignored, and the old limits are enforced instead. Zero is a real
// bound in this check: SetMaxMin(100, 0) turns a held -5 into 0 at once.
void TRealEditLogic::SetMaxMin(long double max, long double min) {
    if (min <= max) {
        FMax = max;
        FMin = min;
    }
    if (FValue > FMax)
        BecomeLimit(FMax);
    else if (FValue < FMin)
        BecomeLimit(FMin);
}

void TRealEditLogic::SetEditType(TEditType type) {
    FEditType = type;
    if (type != etInt) return;
    std::string text = Text();
    if (const auto at = text.find(Separator()); at != std::string::npos) {
        text.erase(at, 1);
        SetText(text);
    }
}

// Switching this on strips a minus already in the text, and IsValid refuses new ones from then on.
void TRealEditLogic::SetPosOnly(bool posOnly) {
    FPosOnly = posOnly;
    if (!posOnly) return;
    std::string text = Text();
    if (const auto at = text.find('-'); at != std::string::npos) {
        text.erase(at, 1);
        SetText(text);
    }
}

// Rebuilds the text from FValue, so callers must change the unit flag first: a held 25.4 mm goes
// from "25.4" to "1" when inches are chosen.
void TRealEditLogic::ShowValueAgain() {
    if (FEditType == etInt)
        SetIValue(static_cast<int32_t>(vcl::Round(static_cast<double>(FValue))));
    else
        SetRValue(FValue);
}

void TRealEditLogic::SetMetric(bool metric) {
    if (metric == FMetric) return;
    FMetric = metric;
    // Set before the text is rewritten, since the line edit cuts text longer than its current
    // limit.
    SetMaxLength(metric ? 8 : 10);
    ShowValueAgain();
}

void TRealEditLogic::SetImperialFeet(bool feet) {
    // The feet flag can change only in imperial mode, so call SetMetric(false) first; a call made
    // in metric mode is dropped, not remembered. SetMetricMeter mirrors this.
    if (FMetric || feet == FImperialFeet) return;
    FImperialFeet = feet;
    ShowValueAgain();
}

void TRealEditLogic::SetMetricMeter(bool meter) {
    if (!FMetric || meter == FMetricMeter) return;
    FMetricMeter = meter;
    ShowValueAgain();
}

bool TRealEditLogic::IsValid(char32_t key) {
    const std::string text = Text();
    const char separator = Separator();
    // An integer field counts as already having its separator, which makes the check below refuse
    // another.
    FDecimal = FEditType == etInt || text.find(separator) != std::string::npos;
    FMinus = text.find('-') != std::string::npos;
    if (key == vclui::KeyBackspace) return true;
    const bool digit = key >= U'0' && key <= U'9';
    const bool isSeparator = key == static_cast<char32_t>(separator);
    if (!digit && !isSeparator && key != U'-') return false;
    if (isSeparator && FDecimal) return false;
    // With a minus present, another passes only at position 0. That lets the user select all of
    // "-5" and type a minus over it, as CaretPos reports the start of a selection.
    if (key == U'-' && ((FMinus && CaretPos() != 0) || FPosOnly)) return false;
    return true;
}

void TRealEditLogic::CheckOnExit() {
    if (!Text().empty()) return;
    SetText("0");
    Change();
}

// The modified mark is never cleared, so after one user edit each later exit raises OnChange
// again, and handlers must tolerate repeats.
void TRealEditLogic::DoExit() {
    if (OnExit)
        OnExit(this);
    else
        CheckOnExit();
    if (FModified) Change();
}

void TRealEditLogic::KeyUp(uint16_t key) {
    if (!FModified || key != vclui::VK_RETURN) return;
    const std::string text = Text();
    const std::string separator(1, Separator());
    if (text == "-" && !FPosOnly) return;
    // A half-typed number such as "5." isn't committed, so the user can go on typing after Enter.
    if (FEditType == etReal && (text == separator || text.ends_with(separator))) return;
    Change();
}

void TRealEditLogic::Pasted() {
    if (FModified) Change();
}

// ---- TRealEdit ------------------------------------------------------------------------------------

TRealEdit::TRealEdit(QWidget* parent) : QLineEdit(QStringLiteral("0"), parent) {
    // A dropped text would not pass through the key filter.
    setAcceptDrops(false);
    // Qt emits textEdited for user edits but not for setText, so values written by the program
    // don't set the mark.
    connect(this, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    UpdateColours();
}

TRealEdit::~TRealEdit() {
    // The label belongs to the edit's parent and would outlive the edit. The QPointer is null if
    // the parent has already deleted it.
    delete FLabel.data();
}

std::string TRealEdit::Text() const {
    return text().toStdString();
}

void TRealEdit::SetText(const std::string& text) {
    setText(QString::fromStdString(text));
}

int32_t TRealEdit::CaretPos() const {
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

void TRealEdit::SetMaxLength(int32_t length) {
    TRealEditLogic::SetMaxLength(length);
    // Zero or less means no limit of our own, which is QLineEdit's default of 32767.
    setMaxLength(length > 0 ? length : 32767);
}

void TRealEdit::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        const int key = event->key();
        if (key == Qt::Key_C || key == Qt::Key_X || key == Qt::Key_V) {
            const QString before = text();
            if (key == Qt::Key_C) copy();
            if (key == Qt::Key_X) cut();
            if (key == Qt::Key_V) {
                paste();
                // Must come before Pasted, which raises OnChange only for a modified text.
                if (text() != before) MarkModified();
                Pasted();
            } else if (text() != before) {
                MarkModified();
            }
            event->accept();
            return;
        }
    }
    const char32_t key = vclui::EditFilterCharOf(*event);
    if (key != 0 && !IsValid(key)) {
        // Accepting the refused key stops Qt from passing it on to the parent widget.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TRealEdit::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    KeyUp(vclui::VirtualKeyOf(*event));
}

void TRealEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (vclui::LeavesControl(event->reason())) DoExit();
}

void TRealEdit::SetLabelCaption(const std::string& caption) {
    FLabelCaption = caption;
    if (!FLabel) {
        FLabel = new QLabel(parentWidget());
        FLabel->setBuddy(this);
        FLabel->setFont(parentWidget() != nullptr ? parentWidget()->font() : font());
    }
    FLabel->setText(QString::fromStdString(caption));
    FLabel->adjustSize();
    PlaceTheLabel();
}

void TRealEdit::SetLabelPosition(TLabelPos position) {
    FLabelPosition = position;
    PlaceTheLabel();
}

void TRealEdit::SetLabelMargin(int32_t margin) {
    FLabelMargin = margin;
    PlaceTheLabel();
}

void TRealEdit::PlaceTheLabel() {
    if (!FLabel) return;
    const int32_t captionWidth = FLabel->fontMetrics().horizontalAdvance(FLabel->text());
    const TLabelPlace place = PlaceLabel(FLabelPosition, x(), y(), width(), height(), FLabel->width(),
                                         FLabel->height(), captionWidth, FLabelMargin);
    FLabel->move(place.Left, place.Top);
    // A label without a parent would open as a window of its own, so it stays hidden.
    FLabel->setVisible(FLabel->parentWidget() != nullptr && isVisible());
    FLabel->setEnabled(isEnabled());
    UpdateColours();
}

void TRealEdit::UpdateColours() {
    // Grey marks a field that is enabled but read-only; a disabled one gets the normal colours
    // here.
    const bool greyed = isEnabled() && isReadOnly();
    QPalette edit = palette();
    edit.setColor(QPalette::Text, vclui::ColorToQColor(greyed ? vclui::clGray : vclui::clBlack));
    setPalette(edit);
    if (!FLabel) return;
    QPalette label = FLabel->palette();
    label.setColor(QPalette::WindowText,
                   vclui::ColorToQColor(greyed ? vclui::clBtnShadow : vclui::clWindowText));
    FLabel->setPalette(label);
}

void TRealEdit::moveEvent(QMoveEvent* event) {
    // The label is a sibling, not a child, so Qt doesn't move it along with the edit.
    QLineEdit::moveEvent(event);
    if (FLabel && FLabel->parentWidget() != nullptr) PlaceTheLabel();
}

void TRealEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    if (FLabel && FLabel->parentWidget() != nullptr) PlaceTheLabel();
}

void TRealEdit::showEvent(QShowEvent* event) {
    QLineEdit::showEvent(event);
    PlaceTheLabel();
}

void TRealEdit::hideEvent(QHideEvent* event) {
    QLineEdit::hideEvent(event);
    if (FLabel) FLabel->hide();
}

void TRealEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    // UpdateColours sets the palette, which itself causes a change event; reacting only to these
    // two types avoids a loop.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ReadOnlyChange) {
        UpdateColours();
        PlaceTheLabel();
    }
}
