/*
 * Two arrow buttons step a value: a click, a held press or a key ends in the pair's OnUpClick or
 * OnDownClick. Mouse events reach the pair's eventFilter before the button itself, so a left press
 * first settles the focus and then starts the button's repeat timer. Timer steps, the final
 * release and key clicks all emit clicked, which CreateButton connects to BtnClick. One half at a
 * time is FFocusedButton, and its tbFocusRect flag follows the keyboard focus of the pair, because
 * the buttons themselves take none.
 */
#include "platform/ui/SpinButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

#include "platform/app/Timer.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Glyphs.h"

namespace vclui {

// ---- TTimerSpeedButton ----------------------------------------------------------------------------

TTimerSpeedButton::TTimerSpeedButton(QWidget* parent) : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

TTimerSpeedButton::~TTimerSpeedButton() = default;

void TTimerSpeedButton::SetTimeBtnState(TTimeBtnState state) {
    if (state == FTimeBtnState) return;
    FTimeBtnState = state;
    update();
}

// The base handler runs first because it sets the down state tested next; a press that leaves the
// button up starts no timer.
void TTimerSpeedButton::mousePressEvent(QMouseEvent* event) {
    QToolButton::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || (FTimeBtnState & tbAllowTimer) == 0 || !isDown()) return;
    if (!FRepeatTimer) {
        FRepeatTimer = std::make_unique<vcl::TTimer>(this);
        FRepeatTimer->SetEnabled(false);
        FRepeatTimer->OnTimer = [this](void*) { TimerExpired(); };
    }
    // Each press sets the long delay again, since TimerExpired leaves the interval at 100. With
    // quick handlers, a hold of 650 ms steps at 400, 500 and 600 ms, and the release adds a fourth
    // click.
    FRepeatTimer->SetInterval(FirstRepeatDelay);
    FRepeatTimer->SetEnabled(true);
}

void TTimerSpeedButton::mouseReleaseEvent(QMouseEvent* event) {
    // The release may click, and the click handler may free this button.
    QPointer<TTimerSpeedButton> self(this);
    QToolButton::mouseReleaseEvent(event);
    // The test of self has to come first: once the button is freed, FRepeatTimer can't be read
    // either.
    if (self && FRepeatTimer) FRepeatTimer->SetEnabled(false);
}

void TTimerSpeedButton::TimerExpired() {
    // The timer keeps running while the mouse is off the button, so the first expiry after it
    // returns steps again.
    FRepeatTimer->SetInterval(RepeatInterval);
    // Down is false while the held mouse is off the button, so the steps pause there.
    if (!isDown()) return;
    // Stopped during the click, so a slow handler or one with its own event loop isn't entered
    // again by the next expiry.
    FRepeatTimer->SetEnabled(false);
    QPointer<TTimerSpeedButton> self(this);
    // The signal is emitted directly because click() would leave the button up, and the test below
    // would then end the repeat.
    emit clicked(false);
    if (self && isDown()) FRepeatTimer->SetEnabled(true);
}

void TTimerSpeedButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    if ((FTimeBtnState & tbFocusRect) == 0) return;
    QRect r = rect().adjusted(3, 3, -3, -3);
    if (isDown()) r.translate(1, 1);
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = r;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

// ---- TSpinButton ----------------------------------------------------------------------------------

TSpinButton::TSpinButton(QWidget* parent) : TSpinButton(parent, "RSpinUp", "RSpinDown") {}

// The half with the focus starts as the upper one, so FFocusedButton is never null once
// construction ends. AdjustButtons is called explicitly because resizing a hidden widget delivers
// no resize event yet; during construction the call reaches this class's version, not an override.
TSpinButton::TSpinButton(QWidget* parent, const char* upGlyph, const char* downGlyph)
    : QWidget(parent), FUpGlyphName(upGlyph), FDownGlyphName(downGlyph) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetTabStop(false);
    FUpButton = CreateButton(upGlyph);
    FDownButton = CreateButton(downGlyph);
    FFocusedButton = FUpButton;
    setMinimumWidth(15);
    resize(20, 25);
    AdjustButtons(width(), height());
}

TSpinButton::~TSpinButton() = default;

TTimerSpeedButton* TSpinButton::CreateButton(const char* glyphName) {
    auto* button = new TTimerSpeedButton(this);
    button->SetTimeBtnState(TTimerSpeedButton::tbAllowTimer);
    UpdateGlyph(button, QPixmap(), 1, glyphName);
    connect(button, &QAbstractButton::clicked, this, [this, button] { BtnClick(button); });
    WatchButton(button);
    return button;
}

void TSpinButton::WatchButton(QWidget* button) {
    button->installEventFilter(this);
}

// A null glyph shows the built-in arrow uncut, whatever the count. Otherwise the leftmost picture
// is cut out: a glyph 48 wide with a count of 3 shows columns 0 to 15.
void TSpinButton::UpdateGlyph(TTimerSpeedButton* button, const QPixmap& glyph, int numGlyphs,
                              const char* builtIn) {
    QPixmap shown = glyph.isNull() ? GlyphResource(builtIn) : glyph;
    if (!glyph.isNull() && numGlyphs > 1) shown = glyph.copy(0, 0, glyph.width() / numGlyphs, glyph.height());
    button->setIcon(QIcon(shown));
    button->setIconSize(shown.size());
}

void TSpinButton::SetUpGlyph(const QPixmap& glyph) {
    FUpGlyph = glyph;
    UpdateGlyph(FUpButton, FUpGlyph, FUpNumGlyphs, FUpGlyphName);
}

void TSpinButton::SetDownGlyph(const QPixmap& glyph) {
    FDownGlyph = glyph;
    UpdateGlyph(FDownButton, FDownGlyph, FDownNumGlyphs, FDownGlyphName);
}

// The count is held to 1..4, which also keeps the division in UpdateGlyph from a zero. The stored
// glyph is cut again, so glyph and count may be set in either order.
void TSpinButton::SetUpNumGlyphs(int count) {
    FUpNumGlyphs = std::clamp(count, 1, 4);
    UpdateGlyph(FUpButton, FUpGlyph, FUpNumGlyphs, FUpGlyphName);
}

void TSpinButton::SetDownNumGlyphs(int count) {
    FDownNumGlyphs = std::clamp(count, 1, 4);
    UpdateGlyph(FDownButton, FDownGlyph, FDownNumGlyphs, FDownGlyphName);
}

bool TSpinButton::TabStop() const {
    return IsTabStop(*this);
}

void TSpinButton::SetTabStop(bool tabStop) {
    vclui::SetTabStop(*this, tabStop);
}

// The halves overlap by one row, so their borders share a line. At height 25, half is 12: the
// upper button covers rows 0 to 11 and the lower one rows 11 to 24.
void TSpinButton::AdjustButtons(int width, int height) {
    const int half = height / 2;
    FUpButton->setGeometry(0, 0, width, half);
    FDownButton->setGeometry(0, half - 1, width, height - half + 1);
}

// Does nothing when the pair is no tab stop or can't take the focus. The masks change just the
// rectangle flag and so keep tbAllowTimer, without which the half would stop repeating.
void TSpinButton::SetFocusBtn(TTimerSpeedButton* button) {
    if (!TabStop() || !CanFocus(*this) || button == FFocusedButton) return;
    FFocusedButton->SetTimeBtnState(FFocusedButton->TimeBtnState() & ~TTimerSpeedButton::tbFocusRect);
    FFocusedButton = button;
    // Without the focus the new half is only remembered; focusInEvent draws its rectangle later.
    if (hasFocus()) {
        FFocusedButton->SetTimeBtnState(FFocusedButton->TimeBtnState() | TTimerSpeedButton::tbFocusRect);
        update();
    }
}

void TSpinButton::BtnMouseDown(QWidget* sender, Qt::MouseButton button, QPoint) {
    if (button != Qt::LeftButton) return;
    // The half is chosen before the focus moves, so focusInEvent marks the pressed one. The cast
    // gives null for a watched child of another kind, which then leaves the choice alone.
    if (auto* arrow = qobject_cast<TTimerSpeedButton*>(sender); arrow == FUpButton || arrow == FDownButton)
        SetFocusBtn(arrow);
    if (FFocusControl != nullptr && IsTabStop(*FFocusControl) && CanFocus(*FFocusControl) &&
        !FFocusControl->hasFocus())
        FFocusControl->setFocus(Qt::MouseFocusReason);
    else if (TabStop() && !hasFocus() && CanFocus(*this))
        setFocus(Qt::MouseFocusReason);
}

void TSpinButton::BtnMouseUp(QWidget*, Qt::MouseButton, QPoint) {}

void TSpinButton::BtnMouseMove(QWidget*, Qt::MouseButtons, QPoint) {}

// Handlers get the pair as Sender, not the half that was clicked.
void TSpinButton::BtnClick(TTimerSpeedButton* sender) {
    if (sender == FUpButton && OnUpClick) OnUpClick(this);
    if (sender == FDownButton && OnDownClick) OnDownClick(this);
}

void TSpinButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    AdjustButtons(width(), height());
}

// Up and Down choose their half before clicking it, so the rectangle is already there when the
// handler runs. Other keys go to the base and return early, leaving it to decide whether the event
// is accepted.
void TSpinButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
        FFocusedButton->click();
        break;
    case Qt::Key_Up:
        SetFocusBtn(FUpButton);
        FUpButton->click();
        break;
    case Qt::Key_Down:
        SetFocusBtn(FDownButton);
        FDownButton->click();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TSpinButton::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    FFocusedButton->SetTimeBtnState(FFocusedButton->TimeBtnState() | TTimerSpeedButton::tbFocusRect);
}

void TSpinButton::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    FFocusedButton->SetTimeBtnState(FFocusedButton->TimeBtnState() & ~TTimerSpeedButton::tbFocusRect);
}

bool TSpinButton::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget->parentWidget() == this) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // The second press of a fast pair arrives as a double click, so it counts as a press too.
        case QEvent::MouseButtonDblClick: {
            auto* e = static_cast<QMouseEvent*>(event);
            BtnMouseDown(widget, e->button(), e->position().toPoint());
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            BtnMouseUp(widget, e->button(), e->position().toPoint());
            break;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            BtnMouseMove(widget, e->buttons(), e->position().toPoint());
            break;
        }
        default:
            break;
        }
    }
    // The base answers false, so the button still handles the event after the pair has seen it.
    return QWidget::eventFilter(watched, event);
}

} // namespace vclui
