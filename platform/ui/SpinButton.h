// The arrow buttons of the number-entry controls: TTimerSpeedButton, a speed button that repeats its
// click while it is held down, and TSpinButton, an up/down pair of them that hands the focus to the
// edit it serves.
#pragma once

#include <QPixmap>
#include <QToolButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

namespace vcl {
class TTimer;
}

namespace vclui {

// Speed button that repeats while held: the first repeat 400 ms after the press, then one every
// 100 ms while it stays down under the mouse (moving off pauses, moving back resumes); the release
// over the button adds the usual click. It never takes the keyboard focus itself.
class TTimerSpeedButton : public QToolButton {
    Q_OBJECT
public:
    // The state set: the focus rectangle is shown; pressing starts the repeat.
    enum TTimeBtnStateFlag : uint8_t { tbFocusRect = 0x01, tbAllowTimer = 0x02 };
    using TTimeBtnState = uint8_t;

    static constexpr uint32_t FirstRepeatDelay = 400;
    static constexpr uint32_t RepeatInterval = 100;

    explicit TTimerSpeedButton(QWidget* parent = nullptr);
    ~TTimerSpeedButton() override;

    TTimeBtnState TimeBtnState() const { return FTimeBtnState; }
    void SetTimeBtnState(TTimeBtnState state);

    // The repeat timer; none before the first press that may repeat.
    const vcl::TTimer* RepeatTimer() const { return FRepeatTimer.get(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void TimerExpired();

    std::unique_ptr<vcl::TTimer> FRepeatTimer;
    TTimeBtnState FTimeBtnState = 0;
};

// A pair of repeating arrow buttons, the up half on top. Pressing a half focuses the focus control
// (the edit the pair serves); keys on the focused pair: Space clicks the focused half, Up and Down
// focus and click their half. Default size 20 x 25, never narrower than 15.
class TSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit TSpinButton(QWidget* parent = nullptr);
    ~TSpinButton() override;

    std::function<void(QObject* Sender)> OnUpClick;
    std::function<void(QObject* Sender)> OnDownClick;

    QWidget* FocusControl() const { return FFocusControl; }
    void SetFocusControl(QWidget* control) { FFocusControl = control; }

    // A glyph may hold NumGlyphs pictures side by side (normal, disabled, down, ...); the first one is
    // shown. An empty glyph brings back the built-in arrow.
    void SetUpGlyph(const QPixmap& glyph);
    void SetDownGlyph(const QPixmap& glyph);
    void SetUpNumGlyphs(int count);
    void SetDownNumGlyphs(int count);

    // A tab stop takes the focus from the keyboard and when a half is pressed without a focus control.
    bool TabStop() const;
    void SetTabStop(bool tabStop);

    TTimerSpeedButton* UpButton() const { return FUpButton; }
    TTimerSpeedButton* DownButton() const { return FDownButton; }
    TTimerSpeedButton* FocusedButton() const { return FFocusedButton; }
    void SetFocusBtn(TTimerSpeedButton* button);

protected:
    // For pairs with other built-in arrows; the arrows' resource names.
    TSpinButton(QWidget* parent, const char* upGlyph, const char* downGlyph);

    // Places the buttons for the given size.
    virtual void AdjustButtons(int width, int height);
    // Mouse events of the buttons (and of any other child passed to WatchButton).
    virtual void BtnMouseDown(QWidget* sender, Qt::MouseButton button, QPoint pos);
    virtual void BtnMouseUp(QWidget* sender, Qt::MouseButton button, QPoint pos);
    virtual void BtnMouseMove(QWidget* sender, Qt::MouseButtons buttons, QPoint pos);
    void WatchButton(QWidget* button);

    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TTimerSpeedButton* CreateButton(const char* glyphName);
    void BtnClick(TTimerSpeedButton* sender);
    void UpdateGlyph(TTimerSpeedButton* button, const QPixmap& glyph, int numGlyphs, const char* builtIn);

    TTimerSpeedButton* FUpButton = nullptr;
    TTimerSpeedButton* FDownButton = nullptr;
    TTimerSpeedButton* FFocusedButton = nullptr;
    QWidget* FFocusControl = nullptr;
    const char* FUpGlyphName;
    const char* FDownGlyphName;
    QPixmap FUpGlyph;
    QPixmap FDownGlyph;
    int FUpNumGlyphs = 1;
    int FDownNumGlyphs = 1;
};

} // namespace vclui
