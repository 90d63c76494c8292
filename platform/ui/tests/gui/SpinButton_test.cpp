#include "platform/ui/SpinButton.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/ui/Glyphs.h"

namespace {

using namespace vclui;

// Processes events until done() holds or a generous wall-clock limit passes.
bool WaitUntil(const std::function<bool()>& done, int limitMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done() && std::chrono::steady_clock::now() < end)
        vcl::DelayKeepCursor(10);
    return done();
}

// Other test programs on the display may take the activation away: focus the widget of an active window.
bool GiveFocus(QWidget& widget) {
    return WaitUntil([&] {
        if (widget.hasFocus()) return true;
        widget.window()->activateWindow();
        widget.setFocus(Qt::OtherFocusReason);
        return widget.hasFocus();
    });
}

bool HasInk(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return true;
    return false;
}

TEST(Glyphs, NamedGlyphsAreDrawnAndUnknownNamesGiveNone) {
    for (const char* name : {"SPNUP", "SPNDWN", "RSpinUp", "RSpinDown", "CALC"}) {
        const QPixmap glyph = GlyphResource(name);
        ASSERT_FALSE(glyph.isNull()) << name;
        EXPECT_TRUE(HasInk(glyph)) << name;
    }
    // An up arrow is widest at its bottom row, a down arrow at its top row.
    const QImage up = GlyphResource("SPNUP").toImage();
    EXPECT_EQ(qAlpha(up.pixel(0, 0)), 0);
    EXPECT_NE(qAlpha(up.pixel(0, up.height() - 1)), 0);
    const QImage down = GlyphResource("SPNDWN").toImage();
    EXPECT_NE(qAlpha(down.pixel(0, 0)), 0);
    EXPECT_TRUE(GlyphResource("NOSUCH").isNull());
}

class TimerSpeedButton : public ::testing::Test {
protected:
    void SetUp() override {
        button.SetTimeBtnState(TTimerSpeedButton::tbAllowTimer);
        button.resize(30, 30);
        QObject::connect(&button, &QAbstractButton::clicked, [this] { ++clicks; });
        button.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    }

    TTimerSpeedButton button;
    int clicks = 0;
};

TEST_F(TimerSpeedButton, HeldDownItRepeatsFirstAfter400ThenEvery100AndTheReleaseClicks) {
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(15, 15));
    ASSERT_NE(button.RepeatTimer(), nullptr);
    EXPECT_TRUE(button.RepeatTimer()->Enabled());
    EXPECT_EQ(button.RepeatTimer()->Interval(), 400u);
    vcl::DelayKeepCursor(300); // the first repeat cannot come sooner than 400 ms
    EXPECT_EQ(clicks, 0);

    ASSERT_TRUE(WaitUntil([&] { return clicks == 1; }));
    EXPECT_EQ(button.RepeatTimer()->Interval(), 100u);
    ASSERT_TRUE(WaitUntil([&] { return clicks == 3; }));

    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(15, 15));
    const int released = clicks;
    EXPECT_GE(released, 4); // the release over the button adds its click
    EXPECT_FALSE(button.RepeatTimer()->Enabled());
    vcl::DelayKeepCursor(300);
    EXPECT_EQ(clicks, released);
}

TEST_F(TimerSpeedButton, MovingOffThePressedButtonPausesTheRepeat) {
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(15, 15));
    ASSERT_TRUE(WaitUntil([&] { return clicks == 1; }));
    QMouseEvent off(QEvent::MouseMove, QPointF(200, 200), button.mapToGlobal(QPointF(200, 200)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &off);
    ASSERT_FALSE(button.isDown());
    const int paused = clicks;
    vcl::DelayKeepCursor(350);
    EXPECT_EQ(clicks, paused);

    QMouseEvent back(QEvent::MouseMove, QPointF(15, 15), button.mapToGlobal(QPointF(15, 15)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &back);
    ASSERT_TRUE(WaitUntil([&] { return clicks > paused; }));
    // Released off the button: no click, and the repeat ends.
    QApplication::sendEvent(&button, &off);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 200));
    const int after = clicks;
    vcl::DelayKeepCursor(300);
    EXPECT_EQ(clicks, after);
}

TEST(SpinButton, PressingAHalfFocusesTheEditAndKeysStepTheFocusedPair) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    auto* spin = new TSpinButton(&window);
    layout->addWidget(edit);
    layout->addWidget(spin);
    spin->setFixedSize(20, 25);
    int ups = 0;
    int downs = 0;
    spin->OnUpClick = [&](QObject* sender) {
        EXPECT_EQ(sender, spin);
        ++ups;
    };
    spin->OnDownClick = [&](QObject*) { ++downs; };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Halves: the up half on top, the down half from one pixel above its bottom.
    EXPECT_EQ(spin->UpButton()->geometry(), QRect(0, 0, 20, 12));
    EXPECT_EQ(spin->DownButton()->geometry(), QRect(0, 11, 20, 14));

    // With a focus control, a press gives it the focus.
    spin->SetFocusControl(edit);
    ASSERT_TRUE(GiveFocus(*edit));
    edit->clearFocus();
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
    EXPECT_EQ(downs, 1);
    EXPECT_TRUE(edit->hasFocus());

    // Without one, a tab-stop pair takes it itself; the pressed half becomes the focused one.
    spin->SetFocusControl(nullptr);
    spin->SetTabStop(true);
    ASSERT_TRUE(GiveFocus(*edit));
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
    EXPECT_TRUE(spin->hasFocus());
    EXPECT_EQ(spin->FocusedButton(), spin->DownButton());
    EXPECT_TRUE(spin->DownButton()->TimeBtnState() & TTimerSpeedButton::tbFocusRect);

    QTest::keyClick(spin, Qt::Key_Space);
    EXPECT_EQ(downs, 3);
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(spin->FocusedButton(), spin->UpButton());
    EXPECT_FALSE(spin->DownButton()->TimeBtnState() & TTimerSpeedButton::tbFocusRect);
    QTest::keyClick(spin, Qt::Key_Down);
    EXPECT_EQ(downs, 4);

    ASSERT_TRUE(GiveFocus(*edit));
    EXPECT_FALSE(spin->DownButton()->TimeBtnState() & TTimerSpeedButton::tbFocusRect);
}

} // namespace
