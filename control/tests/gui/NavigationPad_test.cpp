// The navigation pad under the "VR Machine" view, driven with the pointer as a user does: hovering
// each of its three buttons, pressing, dragging and releasing on them with each mouse button, and the
// wheel over the view. The camera must move the way each button's drag and the wheel say, and stop on
// release.
#include "control/main_form3_2.h"
#include "control/tests/support/MainWindowTesting.h"

#include "control/base.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "sim3d/MorvisLink.h"
#include "sim3d/tests/support/FrameProbe.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/QTest>

#include <cmath>
#include <gtest/gtest.h>
#include <string>

using cvtest::TCameraPose;
using cvtest::WaitFor;

namespace {

double Dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// How far the camera went between two poses, and how much its direction turned (1 - cosine).
double Moved(const TCameraPose& a, const TCameraPose& b) {
    const double d[3] = {b.P[0] - a.P[0], b.P[1] - a.P[1], b.P[2] - a.P[2]};
    return std::sqrt(Dot(d, d));
}
double Turned(const TCameraPose& a, const TCameraPose& b) {
    return 1 - Dot(a.D, b.D);
}

class NavigationPad : public cvtest::MainWindowTest {
protected:
    TMorvisLink* link = nullptr;
    QWidget* pad = nullptr;
    QWidget* viewer = nullptr;

    void OpenVRMachine() {
        Start();
        Cmd("VR_Output")->trigger();
        ASSERT_EQ(BaseForm->MachineKind, mlSimulated);
        link = dynamic_cast<TMorvisLink*>(BaseForm->TheMachine.get());
        ASSERT_TRUE(link && link->View);
        pad = cvtest::NavigationPanel(*link->View);
        viewer = cvtest::MainViewer(*link->View);
        ASSERT_TRUE(pad && viewer);
        ASSERT_TRUE(WaitFor([&] { return pad->isVisible() && viewer->isVisible(); }));
    }
    TCameraPose Pose() const { return cvtest::CameraPose(*link->View); }
    QPoint Centre(int button) const { return cvtest::NavButtonRect(*link->View, button).center(); }

    // Presses the left button on a pad button, drags by (dx, dy) and holds it until the camera has
    // changed, then lets go; returns the pose before the press and after the release.
    std::pair<TCameraPose, TCameraPose> Drag(int button, int dx, int dy) {
        const QPoint c = Centre(button);
        QTest::mouseMove(pad, c);
        const TCameraPose before = Pose();
        QTest::mousePress(pad, Qt::LeftButton, {}, c);
        EXPECT_TRUE(WaitFor([&] { return cvtest::WalkerRunning(*link->View); })) << "button " << button;
        for (int i = 1; i <= 5; ++i)
            QTest::mouseMove(pad, c + QPoint(dx * i / 5, dy * i / 5));
        EXPECT_TRUE(WaitFor([&] {
            const TCameraPose now = Pose();
            return Moved(before, now) > 1 || Turned(before, now) > 1e-4;
        })) << "button "
            << button;
        QTest::mouseRelease(pad, Qt::LeftButton, {}, c + QPoint(dx, dy));
        EXPECT_FALSE(cvtest::WalkerRunning(*link->View)) << "button " << button;
        const TCameraPose after = Pose();
        // Stopped on the release: the camera stays where it is.
        WaitFor([] { return false; }, 200);
        EXPECT_LT(Moved(after, Pose()), 1e-3);
        EXPECT_LT(Turned(after, Pose()), 1e-9);
        return {before, after};
    }
};

// The camera's horizontal right, seen along its direction.
void RightOf(const TCameraPose& p, double r[3]) {
    const double h = std::hypot(p.D[0], p.D[2]);
    r[0] = -p.D[2] / h, r[1] = 0, r[2] = p.D[0] / h;
}

} // namespace

TEST_F(NavigationPad, HoveringPressingAndDraggingEachButtonMovesTheCameraAsItSays) {
    cvtest::ScriptedDialogs dialogs;
    ASSERT_NO_FATAL_FAILURE(OpenVRMachine());
    QWidget* window = form->findChild<QWidget*>("MorvisContain");
    ASSERT_NE(window, nullptr);
    // The pad must be on the screen for the pointer to reach it.
    const QRect screen = pad->screen()->geometry();
    ASSERT_TRUE(screen.contains(pad->mapToGlobal(Centre(2))))
        << "pad at " << pad->mapToGlobal(QPoint(0, 0)).x() << "," << pad->mapToGlobal(QPoint(0, 0)).y();

    // Hovering: the pointer crosses the view onto the pad and over each button; the pad's hint
    // becomes the button's.
    const char* const hints[3] = {"Move, Forwards, Backwards, Left, Right", "Rotate, Up, Down, Left, Right",
                                  "Move, Up, Down, Left, Right"};
    const TCameraPose still = Pose();
    QTest::mouseMove(viewer, viewer->rect().center());
    QTest::mouseMove(viewer, QPoint(viewer->width() / 2, viewer->height() - 2));
    for (int b = 0; b < 3; ++b) {
        const QRect r = cvtest::NavButtonRect(*link->View, b);
        for (const QPoint p : {r.topLeft() + QPoint(2, 2), r.center(), r.bottomRight() - QPoint(2, 2)})
            QTest::mouseMove(pad, p);
        EXPECT_TRUE(WaitFor([&] { return pad->toolTip().toStdString() == hints[b]; }))
            << "button " << b << ": " << pad->toolTip().toStdString();
    }
    // The hover check of the view runs over the pad, too.
    WaitFor([] { return false; }, 300);
    QTest::mouseMove(pad, QPoint(2, 2));
    QTest::mouseMove(viewer, viewer->rect().center());
    WaitFor([] { return false; }, 300);
    EXPECT_LT(Moved(still, Pose()), 1e-3);

    // The right and middle buttons make no button of the pad active, nor does the left one beside
    // the buttons: pressing, dragging and releasing them leaves the camera alone.
    for (int b = 0; b < 4; ++b)
        for (const Qt::MouseButton m : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            if ((b < 3) == (m == Qt::LeftButton)) continue;
            const QPoint c = b < 3 ? Centre(b) : QPoint(3, 3);
            QTest::mousePress(pad, m, {}, c);
            WaitFor([] { return false; }, 100);
            QTest::mouseMove(pad, c + QPoint(20, -20));
            WaitFor([] { return false; }, 100);
            QTest::mouseRelease(pad, m, {}, c + QPoint(20, -20));
            EXPECT_FALSE(cvtest::WalkerRunning(*link->View));
            EXPECT_LT(Moved(still, Pose()), 1e-3) << "button " << b << " mouse " << int(m);
            EXPECT_LT(Turned(still, Pose()), 1e-9) << "button " << b << " mouse " << int(m);
        }

    double right[3];
    // Rotate: dragging right turns the view to the right, dragging down tilts it down; the camera
    // stays where it is.
    {
        const auto [a, b] = Drag(1, 40, 0);
        RightOf(a, right);
        EXPECT_GT(Dot(b.D, right), 0);
        EXPECT_LT(Moved(a, b), 1e-3);
        const auto [c, d] = Drag(1, 0, 40);
        EXPECT_LT(d.D[1], c.D[1]);
        EXPECT_LT(Moved(c, d), 1e-3);
    }
    // Pan/Zoom walks: dragging up goes forwards, dragging right steps to the left; the view keeps
    // its direction.
    {
        const auto [a, b] = Drag(0, 0, -40);
        const double step[3] = {b.P[0] - a.P[0], b.P[1] - a.P[1], b.P[2] - a.P[2]};
        EXPECT_GT(Dot(step, a.D), 0);
        EXPECT_LT(Turned(a, b), 1e-6);
        const auto [c, d] = Drag(0, 40, 0);
        RightOf(c, right);
        const double side[3] = {d.P[0] - c.P[0], d.P[1] - c.P[1], d.P[2] - c.P[2]};
        EXPECT_LT(Dot(side, right), 0);
        EXPECT_NEAR(d.P[1], c.P[1], 1e-3);
    }
    // Pan up/down/left/right: dragging up lifts the camera, dragging right moves it to the left.
    {
        const auto [a, b] = Drag(2, 0, -40);
        EXPECT_GT(b.P[1], a.P[1]);
        EXPECT_LT(Turned(a, b), 1e-6);
        const auto [c, d] = Drag(2, 40, 0);
        RightOf(c, right);
        const double side[3] = {d.P[0] - c.P[0], d.P[1] - c.P[1], d.P[2] - c.P[2]};
        EXPECT_LT(Dot(side, right), 0);
    }

    // The wheel over the VR view walks along the view: a notch forwards a tenth of a metre ahead,
    // a notch back as far back; the direction stays.
    const QPoint at = viewer->rect().center();
    QTest::mouseMove(viewer, at);
    QWindow* top = viewer->window()->windowHandle();
    ASSERT_NE(top, nullptr);
    for (const int delta : {120, -120, 240}) {
        const TCameraPose before = Pose();
        const QPointF global = viewer->mapToGlobal(QPointF(at));
        QWheelEvent wheel(top->mapFromGlobal(global), global, QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(top, &wheel);
        const TCameraPose after = Pose();
        const double step[3] = {after.P[0] - before.P[0], after.P[1] - before.P[1], after.P[2] - before.P[2]};
        EXPECT_NEAR(Dot(step, before.D), 100.0 * delta / 120, 1) << "wheel " << delta;
        EXPECT_LT(Turned(before, after), 1e-9) << "wheel " << delta;
    }

    EXPECT_TRUE(cvtest::SaveScreenshot(*window, "vrmachine_navigation_pad"));
    Cmd("VR_Output")->trigger();
    EXPECT_EQ(form->findChild<QWidget*>("MorvisContain"), nullptr);
}
