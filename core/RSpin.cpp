/*
 * Keeps a numeric text inside optional limits and steps it by an increment, first as plain rules
 * and then as a Qt line edit that applies them. The text itself is the state: a value is parsed
 * from it on demand and written back through the virtual SetText, so the same rules serve both
 * classes. In the widget, button clicks and arrow keys go through UpClick or DownClick to
 * SetValue, and the resulting textChanged signal raises OnChange. Typed keys are filtered first,
 * while limits are applied on stepping and on leaving.
 */
#include "core/RSpin.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>

#include <algorithm>
#include <memory>

#include "core/GeneralUtils.h"
#include "core/LocaleNumbers.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/Controls.h"
#include "platform/ui/KeyEvents.h"

// ---- TRSpinEditLogic ------------------------------------------------------------------------------

void TRSpinEditLogic::SetText(const std::string& text) {
    if (text == FText) return;
    FText = text;
    Change();
}

void TRSpinEditLogic::Change() {
    if (OnChange) OnChange(this);
}

long double TRSpinEditLogic::GetValue() const {
    long double value = 0;
    // Half-typed text such as "-" counts as no number here, so a step starts from the minimum:
    // with limits 5 to 10 and increment 1, up gives 6.
    return TryStrToFloatLocal(Text(), value) ? value : FMinValue;
}

void TRSpinEditLogic::SetValue(long double value) {
    SetText(WithDecimalSeparator(vcl::FloatToStr(static_cast<double>(CheckValue(value)))));
}

long double TRSpinEditLogic::CheckValue(long double value) const {
    if (FMinValue == FMaxValue) return value;
    // std::clamp requires the minimum not to exceed the maximum, so set both limits before a value
    // is checked.
    return std::clamp(value, FMinValue, FMaxValue);
}

void TRSpinEditLogic::UpClick(void*) {
    if (ReadOnly()) {
        Beep();
        return;
    }
    // SetValue applies the limits: 9.5 plus 1 with limits 0 to 10 shows 10.
    SetValue(GetValue() + FIncrement);
}

void TRSpinEditLogic::DownClick(void*) {
    if (ReadOnly()) {
        Beep();
        return;
    }
    SetValue(GetValue() - FIncrement);
}

bool TRSpinEditLogic::IsValidChar(char32_t key) const {
    // Return is not counted as a control character, so it is refused in both modes.
    const bool control = key < 32 && key != vclui::KeyReturn;
    if (!FEditorEnabled) return control && key != vclui::KeyBackspace;
    const char32_t separator = static_cast<char32_t>(GetDecimalSeperator().front());
    return control || key == U'+' || key == U'-' || (key >= U'0' && key <= U'9') || key == separator;
}

void TRSpinEditLogic::DoExit() {
    const long double value = GetValue();
    // Text already within the limits is not rewritten, which keeps the user's own formatting, such
    // as trailing zeros.
    if (CheckValue(value) != value) SetValue(value);
}

// ---- TRSpinEdit -----------------------------------------------------------------------------------

TRSpinEdit::TRSpinEdit(QWidget* parent) : QLineEdit(QStringLiteral("0"), parent) {
    setAcceptDrops(false);
    FButton = new vclui::TSpinButton(this);
    FButton->resize(15, 17);
    FButton->SetFocusControl(this);
    FButton->OnUpClick = [this](QObject* sender) { UpClick(sender); };
    FButton->OnDownClick = [this](QObject* sender) { DownClick(sender); };
    // Connected after the base class has received "0", so the initial text raises no change.
    connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
    setMinimumHeight(GetMinHeight());
    PlaceButton();
}

TRSpinEdit::~TRSpinEdit() = default;

std::string TRSpinEdit::Text() const {
    return text().toStdString();
}

void TRSpinEdit::SetText(const std::string& text) {
    setText(QString::fromStdString(text));
}

void TRSpinEdit::Beep() {
    vclui::MessageBeep();
}

int32_t TRSpinEdit::GetMinHeight() const {
    return vclui::EditMinHeight(*this);
}

void TRSpinEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up) UpClick(this);
    if (event->key() == Qt::Key_Down) DownClick(this);
    if (vclui::IsPasteOrCutKey(*event) && (!EditorEnabled() || isReadOnly())) {
        event->accept();
        return;
    }
    const char32_t key = vclui::EditFilterCharOf(*event);
    if (key != 0 && !IsValidChar(key)) {
        Beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
    // QLineEdit ignores the vertical arrows; accepting them here keeps a step from also reaching
    // the parent widget.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) event->accept();
}

void TRSpinEdit::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    Change();
}

void TRSpinEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (AutoSelect) vclui::SelectAllOnEntry(*this);
}

void TRSpinEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (vclui::LeavesControl(event->reason())) DoExit();
}

void TRSpinEdit::contextMenuEvent(QContextMenuEvent* event) {
    std::unique_ptr<QMenu> menu(vclui::EditContextMenu(*this, EditorEnabled() && !isReadOnly()));
    menu->exec(event->globalPos());
}

void TRSpinEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceButton();
}

void TRSpinEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) setMinimumHeight(GetMinHeight());
}

void TRSpinEdit::PlaceButton() {
    // The pair sits at the right inside the edit's frame.
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    const int buttonWidth = FButton->width();
    // With width 100, button 15 and frame 2, the button starts at 82; the text margin of 17 then
    // keeps digits from running beneath it.
    FButton->setGeometry(width() - buttonWidth - frame - 1, frame, buttonWidth,
                         std::max(height() - 2 * frame, 1));
    setTextMargins(0, 0, buttonWidth + 2, 0);
}
