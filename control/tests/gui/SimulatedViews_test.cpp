// The views of the "2D-3D Sim." window and the "VR Machine" window as a user meets them after the
// sample run: the billet framed in the 3D and 2D views, the read-out live during the run, a cut
// pocket told from the uncut top, "Zoom All 2D" after a window zoom, and the position buttons.
#include "control/main_form3_2.h"
#include "control/tests/support/MainWindowTesting.h"

#include "control/base.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "sim3d/Draw2D3D.h"
#include "sim3d/MorvisLink.h"
#include "sim3d/tests/support/FrameProbe.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using cvtest::WaitFor;

namespace {

namespace fs = std::filesystem;

// How far apart two colours are: the largest difference of a channel.
int ColourDistance(QRgb a, QRgb b) {
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// A turn of the wheel over a widget, as the window system hands it to the window.
void Wheel(QWidget* over, QPoint at, int delta) {
    QTest::mouseMove(over, at);
    QWindow* top = over->window()->windowHandle();
    const QPointF global = over->mapToGlobal(QPointF(at));
    QWheelEvent wheel(top->mapFromGlobal(global), global, QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(top, &wheel);
    QApplication::processEvents();
}

class SimulatedViews : public cvtest::MainWindowTest {
protected:
    QWidget* viewer = nullptr;
    IViewMotion* view = nullptr;

    QImage Shot(const std::string& name) {
        QImage image;
        QWidget* top = viewer->window();
        EXPECT_TRUE(cvtest::SaveScreenshot(*top, name, &image));
        // The viewer's own pixels, as a person sees them in the window.
        return image.copy(QRect(viewer->mapTo(top, QPoint(0, 0)), viewer->size()));
    }
    // The billet's box in the viewer lies inside the viewer, and is not a speck.
    void ExpectBilletFramed(const char* when) {
        const QRectF inside(0, 0, viewer->width(), viewer->height());
        const QRectF box = cvtest::BilletScreenBox(*view);
        EXPECT_FALSE(box.isEmpty()) << when;
        EXPECT_TRUE(inside.contains(box))
            << when << ": billet at " << box.left() << "," << box.top() << " to " << box.right() << ","
            << box.bottom() << " in " << viewer->width() << " x " << viewer->height();
        EXPECT_GT(box.width() * box.height(), 0.01 * inside.width() * inside.height()) << when;
    }
    // The view's window shown, its viewer at hand.
    void Show(IViewMotion* v) {
        ASSERT_NE(v, nullptr);
        view = v;
        viewer = cvtest::MainViewer(*view);
        ASSERT_TRUE(viewer && WaitFor([&] { return viewer->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer->window()));
        WaitFor([] { return false; }, 300);
    }
    // Start, calling tick every few milliseconds, until the program's end has stopped the cycle.
    void Run(const std::function<void()>& tick = {}) {
        bool finished = false;
        BaseForm->OnFinish() = [&](void* Sender) {
            finished = true;
            form->InputFinished(Sender);
        };
        QTimer watch;
        if (tick) QObject::connect(&watch, &QTimer::timeout, tick);
        watch.start(5);
        ASSERT_TRUE(Click("startbutton"));
        ASSERT_TRUE(WaitFor([&] { return finished && BaseForm->FCycleState == csStopped; }, 120000));
        watch.stop();
        BaseForm->OnFinish() = [this](void* Sender) { form->InputFinished(Sender); };
        WaitFor([] { return false; }, 300);
    }
    QToolButton* Button(const char* name) { return viewer->window()->findChild<QToolButton*>(name); }
    void ClickButton(const char* name) {
        QToolButton* b = Button(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
        QTest::mouseMove(b, b->rect().center());
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        QApplication::processEvents();
    }
    std::string Panel(int i) {
        QWidget* bar = viewer->window()->findChild<QWidget*>("CNCStatusBar");
        if (!bar) return {};
        const auto labels = bar->findChildren<QLabel*>();
        return i < labels.size() ? labels[i]->text().toStdString() : std::string();
    }
    fs::path OpenSampleProgram() {
        const fs::path program = work / "BRACKET.FNC";
        fs::copy_file(cvtest::ShippedDataDir() / "samples" / "BRACKET.FNC", program,
                      fs::copy_options::overwrite_existing);
        EXPECT_TRUE(form->OpenCorrectFile(program.string()));
        return program;
    }
};

} // namespace

TEST_F(SimulatedViews, TwoDThreeDSimFramesTheBilletReadsLiveAndShowsThePocket) {
    cvtest::ScriptedDialogs dialogs;
    Start();
    OpenSampleProgram();
    Cmd("sim2d3d_Output")->trigger();
    auto* output = dynamic_cast<T2D3DOutput*>(BaseForm->Outputs[oDraw2D3D].get());
    ASSERT_NE(output, nullptr);
    ASSERT_NO_FATAL_FAILURE(Show(output->View.get()));
    Shot("draw2d3d_3d_first_show");
    ExpectBilletFramed("3D view on first show");

    // The read-out follows the run: some block shows a position away from 0.000 and an M code.
    bool movedX = false, movedY = false, sawM = false;
    ASSERT_NO_FATAL_FAILURE(Run([&] {
        if (BaseForm->FCycleState != csRunning) return;
        movedX |= Panel(0).find("0.000") == std::string::npos && Panel(0).find("X") != std::string::npos;
        movedY |= Panel(1).find("0.000") == std::string::npos && Panel(1).find("Y") != std::string::npos;
        sawM |= Panel(7).find("M : 0") == std::string::npos && Panel(7).find("M") != std::string::npos;
    }));
    EXPECT_TRUE(movedX) << Panel(0);
    EXPECT_TRUE(movedY) << Panel(1);
    EXPECT_TRUE(sawM) << Panel(7);
    // The program ends at X0 Y0 Z20 with M30.
    EXPECT_EQ(Panel(2), " Z : 20.000");
    EXPECT_EQ(Panel(7), " M : 30");

    Shot("draw2d3d_3d_after_run");
    ExpectBilletFramed("3D view after the run");
    // The wheel and the right-button drag bring the camera nearer the billet, still looking at it.
    const QRectF far = cvtest::BilletScreenBox(*view);
    Wheel(viewer, viewer->rect().center(), 120);
    ASSERT_TRUE(WaitFor([&] { return cvtest::BilletScreenBox(*view).width() > far.width() * 1.05; }));
    const QPoint from(viewer->width() / 2, viewer->height() - 20);
    for (int drag = 0; drag < 3; ++drag) {
        QTest::mousePress(viewer, Qt::RightButton, {}, from);
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(viewer, from - QPoint(0, i * 12));
        QTest::mouseRelease(viewer, Qt::RightButton, {}, from - QPoint(0, 120));
    }
    const QRectF near = cvtest::BilletScreenBox(*view);
    EXPECT_GT(near.width(), far.width() * 3);
    EXPECT_TRUE(near.contains(QPointF(viewer->width() / 2.0, viewer->height() / 2.0)));
    WaitFor([] { return false; }, 300);
    const QImage cut = Shot("draw2d3d_3d_near");
    // The pocket ring is 1 mm deep: along its wall the pixels differ clearly from the untouched top
    // beside it.
    const auto pixel = [&](double x, double y) {
        const QPointF p = cvtest::BilletTopOnScreen(*view, x, y);
        return cut.pixel(int(p.x()), int(p.y()));
    };
    const QRgb top = pixel(35, 25);
    EXPECT_LT(ColourDistance(top, pixel(37, 26)), 12) << "the top is one colour";
    // Over the ring and its island, sampled every quarter millimetre of the billet: the level floor
    // shades as the top does, but its walls must stand out; beyond the part the top is untouched.
    int differing = 0, samples = 0, outside = 0;
    for (double y = 7; y <= 38; y += 0.25)
        for (double x = 17; x <= 53; x += 0.25, ++samples) {
            differing += ColourDistance(top, pixel(x, y)) > 30;
            outside += ColourDistance(top, pixel(x + 25, y + 38)) > 30;
        }
    EXPECT_GT(differing, samples / 20)
        << differing << " of " << samples << ", top colour " << std::hex << top;
    EXPECT_LT(outside, samples / 100) << "uncut top";

    // The 2D view shows the whole part.
    ClickButton("Btn2D");
    WaitFor([] { return false; }, 300);
    Shot("draw2d3d_2d");
    ExpectBilletFramed("2D view");
    // A window zoom over the part's front left, then "Zoom All 2D" shows all of it again.
    const QPointF a = cvtest::BilletTopOnScreen(*view, 5, 30), b = cvtest::BilletTopOnScreen(*view, 40, 5);
    QTest::mousePress(viewer, Qt::LeftButton, {}, a.toPoint());
    for (int i = 1; i <= 8; ++i)
        QTest::mouseMove(viewer, (a + (b - a) * i / 8).toPoint());
    QTest::mouseRelease(viewer, Qt::LeftButton, {}, b.toPoint());
    ASSERT_TRUE(WaitFor([&] { return Button("TBZoomAll2D")->isEnabled(); }));
    Shot("draw2d3d_2d_zoomed");
    EXPECT_FALSE(QRectF(0, 0, viewer->width(), viewer->height()).contains(cvtest::BilletScreenBox(*view)));
    ClickButton("TBZoomAll2D");
    WaitFor([] { return false; }, 300);
    Shot("draw2d3d_2d_zoom_all");
    ExpectBilletFramed("2D view after Zoom All 2D");
    // The wheel scales the drawing about the middle of the view; back all the way is the whole part.
    const QRectF whole = cvtest::BilletScreenBox(*view);
    Wheel(viewer, viewer->rect().center(), 240);
    const QRectF wheeled = cvtest::BilletScreenBox(*view);
    EXPECT_NEAR(wheeled.width(), whole.width() * 1.5625, 2);
    EXPECT_NEAR(wheeled.center().x(), viewer->width() / 2.0, 2);
    EXPECT_TRUE(Button("TBZoomAll2D")->isEnabled());
    Wheel(viewer, viewer->rect().center(), -480);
    ExpectBilletFramed("2D view wheeled back");
    EXPECT_NEAR(cvtest::BilletScreenBox(*view).width(), whole.width(), 1);
    EXPECT_FALSE(Button("TBZoomAll2D")->isEnabled());

    // Back in 3D the near camera returns; a program with a billet of its own is framed afresh.
    ClickButton("Btn3D");
    ASSERT_TRUE(form->OpenCorrectFile(WriteProgram("NEWBILLET.FNC", "[BILLET X120 Y90 Z15]\n"
                                                                    "G21 G90\nG0 X10 Y10 Z5\nM30\n")));
    ASSERT_NO_FATAL_FAILURE(Run());
    Shot("draw2d3d_3d_new_billet");
    ExpectBilletFramed("3D view after a new billet");

    Cmd("sim2d3d_Output")->trigger();
    EXPECT_EQ(form->findChild<QWidget*>("Draw2D3DContain"), nullptr);
}

TEST_F(SimulatedViews, VRMachineStartsAtItsStartCameraAndItsPositionButtonsRecallWhatTheyStored) {
    cvtest::ScriptedDialogs dialogs;
    Start();
    Cmd("VR_Output")->trigger();
    auto* link = dynamic_cast<TMorvisLink*>(BaseForm->TheMachine.get());
    ASSERT_NE(link, nullptr);
    ASSERT_NO_FATAL_FAILURE(Show(link->View.get()));
    Shot("vrmachine_start");
    // The start camera: in the middle of the room's front, at eye height, looking along the room.
    const cvtest::TCameraPose start = cvtest::CameraPose(*view);
    EXPECT_NEAR(start.P[0], 0, 1e-3);
    EXPECT_NEAR(start.P[1], 1250, 1e-3);
    EXPECT_NEAR(start.P[2], 1900, 1e-3);
    EXPECT_NEAR(start.D[2], -1, 1e-6);
    EXPECT_EQ(Button("PosBtn1")->toolTip().toStdString(), "Start");

    const auto same = [](const cvtest::TCameraPose& a, const cvtest::TCameraPose& b) {
        double d = 0;
        for (int i = 0; i < 3; ++i)
            d += std::fabs(a.P[i] - b.P[i]) + std::fabs(a.D[i] - b.D[i]);
        return d < 1e-2;
    };
    // Walk forwards with the wheel and store that camera on the empty second position.
    Wheel(viewer, viewer->rect().center(), 600);
    const cvtest::TCameraPose stored = cvtest::CameraPose(*view);
    ASSERT_FALSE(same(stored, start));
    ClickButton("PosBtn2");
    EXPECT_TRUE(same(stored, cvtest::CameraPose(*view)));
    // Walk on, then each button brings back its own camera.
    Wheel(viewer, viewer->rect().center(), 360);
    ASSERT_FALSE(same(stored, cvtest::CameraPose(*view)));
    ClickButton("PosBtn2");
    EXPECT_TRUE(same(stored, cvtest::CameraPose(*view)));
    ClickButton("PosBtn1");
    EXPECT_TRUE(same(start, cvtest::CameraPose(*view)));
    ClickButton("PosBtn2");
    EXPECT_TRUE(same(stored, cvtest::CameraPose(*view)));
    Shot("vrmachine_position_2");

    Cmd("VR_Output")->trigger();
    EXPECT_EQ(form->findChild<QWidget*>("MorvisContain"), nullptr);
}

TEST_F(SimulatedViews, ARapidMoveIntoTheBilletShowsItInTheCollisionColour) {
    cvtest::ScriptedDialogs dialogs;
    Start();
    ASSERT_TRUE(form->OpenCorrectFile(WriteProgram("RAPID.FNC", "G21 G90 G17\nT1 M6\nG0 X30 Y30 Z5\n"
                                                                "G0 Z-3\nG0 Z5\nG0 X50\nM30\n")));
    Cmd("VR_Output")->trigger();
    auto* link = dynamic_cast<TMorvisLink*>(BaseForm->TheMachine.get());
    ASSERT_NE(link, nullptr);
    ASSERT_NO_FATAL_FAILURE(Show(link->View.get()));
    link->PositionCheck(nullptr);
    link->OverrideHome();
    link->SetMode(modeAuto);
    link->View->SetAutoDatum(true);
    link->GetAutoDatumPos(nullptr);
    const QColor own = cvtest::BilletColour(*view);
    ASSERT_NE(own, QColor(255, 0, 0));

    // While the tool is in the billet the billet is red, the collision colour of the billet setup;
    // out again, the billet has its own colour back.
    bool red = false;
    QImage during;
    ASSERT_NO_FATAL_FAILURE(Run([&] {
        if (red || cvtest::BilletColour(*view) != QColor(255, 0, 0)) return;
        red = true;
        during = Shot("vrmachine_rapid_collision");
    }));
    ASSERT_TRUE(red);
    EXPECT_EQ(cvtest::BilletColour(*view), own);
    // The screenshot shows it: red pixels on the billet's top.
    const QPointF p = cvtest::BilletTopOnScreen(*view, 70, 60);
    const QRgb seen = during.pixel(p.toPoint());
    EXPECT_GT(qRed(seen), 2 * std::max(qGreen(seen), qBlue(seen)) + 20) << std::hex << seen;
    const QImage after = Shot("vrmachine_rapid_collision_after");
    const QRgb back = after.pixel(p.toPoint());
    EXPECT_LT(qRed(back), 2 * std::max(qGreen(back), qBlue(back)) + 20) << std::hex << back;

    Cmd("VR_Output")->trigger();
    EXPECT_EQ(form->findChild<QWidget*>("MorvisContain"), nullptr);
}
