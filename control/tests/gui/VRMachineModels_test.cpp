// Each kind of shipped machine in the "VR Machine" view, as a user opens it after choosing the machine:
// the view shows that machine's own model (a gantry router for the routers, the bench mill for the
// bench machines), its parts drawn inside the view, and a picture of each is left for people to see.
#include "control/main_form3_2.h"
#include "control/tests/support/MainWindowTesting.h"

#include "control/base.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "sim3d/MorvisLink.h"
#include "sim3d/tests/support/FrameProbe.h"

#include <QImage>

#include <QtTest/QTest>
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <map>
#include <string>

using cvtest::WaitFor;

namespace {

class VRMachineModels : public cvtest::MainWindowTest {};

// How far a pixel's colour is from another's.
int ColourDistance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

} // namespace

TEST_F(VRMachineModels, EachMachineShowsItsOwnModel) {
    struct Case {
        const char* machine;
        const char* file;
        std::vector<const char*> parts; // parts of the model that must be in the picture
    };
    const Case cases[] = {
        {"WRENBENCH", "wrenbench", {"Base"}},
        {"ROUTER 4100 ATC", "router_4100_atc", {"Table"}},
        {"ROUTER 7700 PRO", "router_7700_pro", {"Table"}},
        {"PANELROUTER", "panelrouter", {"Table"}},
    };
    std::map<std::string, QImage> shots;
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        if (!first) { // each machine on a fresh installation
            TearDown();
            SetUp();
        }
        first = false;
        ASSERT_NO_FATAL_FAILURE(StandInControllerProgram(c.machine, c.file));
        cvtest::ScriptedDialogs dialogs;
        SetShippedKey("Default Settings", "Active Machine", c.machine);
        ASSERT_NO_FATAL_FAILURE(Start());
        Cmd("VR_Output")->trigger();
        ASSERT_EQ(BaseForm->MachineKind, mlSimulated);
        auto* link = dynamic_cast<TMorvisLink*>(BaseForm->TheMachine.get());
        ASSERT_TRUE(link && link->View);
        QWidget* viewer = cvtest::MainViewer(*link->View);
        ASSERT_NE(viewer, nullptr);
        ASSERT_TRUE(WaitFor([&] { return viewer->isVisible(); }));
        QWidget* window = form->findChild<QWidget*>("MorvisContain");
        ASSERT_NE(window, nullptr);
        // Let the view draw its first frames.
        WaitFor([] { return false; }, 500);
        QImage shot;
        ASSERT_TRUE(cvtest::SaveScreenshot(*viewer, std::string("vrmachine_model_") + c.file, &shot));
        cvtest::SaveScreenshot(*window, std::string("vrmachine_window_") + c.file);
        ASSERT_FALSE(shot.isNull());
        for (const char* part : c.parts) {
            QPoint p;
            ASSERT_TRUE(cvtest::PartOnViewer(*link->View, part, p)) << part;
            EXPECT_TRUE(viewer->rect().contains(p)) << part << " at " << p.x() << "," << p.y();
        }
        shots[c.file] = shot.scaled(320, 240);
        // Closing the view the way the user opened it.
        Cmd("VR_Output")->trigger();
        EXPECT_EQ(form->findChild<QWidget*>("MorvisContain"), nullptr);
    }
    // The machines look different from each other: a router is not the bench mill, nor one router
    // another.
    for (auto a = shots.begin(); a != shots.end(); ++a)
        for (auto b = std::next(a); b != shots.end(); ++b) {
            int differing = 0;
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x)
                    differing += ColourDistance(a->second.pixel(x, y), b->second.pixel(x, y)) > 60;
            EXPECT_GT(differing, 320 * 240 / 100) << a->first << " and " << b->first;
        }
}

// A program with a tool change run on the ATC router in the "VR Machine" view: the changer comes in
// from its park under the spindle, the carousel turns to the new tool's pocket, the changer goes back,
// and the run goes on to its end with the new tool in the spindle.
TEST_F(VRMachineModels, TheATCRoutersChangerMovesInARunWithAToolChange) {
    cvtest::ScriptedDialogs dialogs;
    SetShippedKey("Default Settings", "Active Machine", "ROUTER 4100 ATC");
    ASSERT_NO_FATAL_FAILURE(StandInControllerProgram("ROUTER 4100 ATC", "router"));
    ASSERT_NO_FATAL_FAILURE(Start());
    Cmd("VR_Output")->trigger();
    auto* link = dynamic_cast<TMorvisLink*>(BaseForm->TheMachine.get());
    ASSERT_TRUE(link && link->View);
    QWidget* window = form->findChild<QWidget*>("MorvisContain");
    ASSERT_NE(window, nullptr);
    cvtest::TChangerPose pose;
    ASSERT_TRUE(cvtest::ChangerPose(*link->View, pose));
    ASSERT_LT(pose.FromPark, 0.01);
    const double turnBefore = pose.TurretTurn;
    double farthest = 0, turnedMost = 0;
    bool shotTaken = false;
    cvtest::WatchViewWaits(*link->View, [&] {
        cvtest::TChangerPose now;
        if (!cvtest::ChangerPose(*link->View, now)) return;
        farthest = std::max(farthest, now.FromPark);
        turnedMost = std::max(turnedMost, std::abs(now.TurretTurn - turnBefore));
        if (!shotTaken && now.TurretTurn != turnBefore) { // the carousel turning under the spindle
            shotTaken = true;
            cvtest::SaveScreenshot(*window, "vrmachine_router_4100_atc_tool_change");
        }
    });
    // The user homes the machine from the control panel first.
    ASSERT_TRUE(HomeAllFromPanel());
    const std::string program = WriteProgram("CHANGE.FNC", "G21 G90\n"
                                                           "G0 X10 Y10 Z5\n"
                                                           "T3 M6\n"
                                                           "G0 X40 Y30 Z5\n"
                                                           "M30\n");
    ASSERT_TRUE(form->OpenCorrectFile(program));
    dialogs.Message("Do you want to enter Auto mode and run the program ?", vcl::mrYes);
    bool finished = false;
    BaseForm->OnFinish() = [&](void* Sender) {
        finished = true;
        form->InputFinished(Sender);
    };
    ASSERT_TRUE(Click("startbutton"));
    const bool ended = WaitFor([&] { return finished && BaseForm->FCycleState == csStopped; }, 40000);
    BaseForm->OnFinish() = [this](void* Sender) { form->InputFinished(Sender); };
    if (!ended) {
        cvtest::SaveScreenshot(*form, "vrmachine_router_4100_atc_run_not_ended");
        double x = 0, y = 0, z = 0;
        link->GetPos(x, y, z);
        ADD_FAILURE() << "cycle state " << int(BaseForm->FCycleState) << " finished " << finished << " at "
                      << x << "," << y << "," << z << " changer " << farthest << " turned " << turnedMost;
    }
    cvtest::WatchViewWaits(*link->View, nullptr);
    ASSERT_TRUE(cvtest::ChangerPose(*link->View, pose));
    EXPECT_EQ(pose.Tool, 3);
    EXPECT_GT(farthest, 100);                                      // it came in under the spindle
    EXPECT_LT(pose.FromPark, 0.01);                                // and is back in its park
    EXPECT_NEAR(std::abs(pose.TurretTurn - turnBefore), 90, 1e-3); // two of eight pockets on
    EXPECT_TRUE(shotTaken);
    EXPECT_TRUE(cvtest::SaveScreenshot(*window, "vrmachine_router_4100_atc_after_run"));
    Cmd("VR_Output")->trigger();
    EXPECT_EQ(form->findChild<QWidget*>("MorvisContain"), nullptr);
}
