// The "VR Machine" window's machine effects as a user meets them in a run: its sounds through the
// platform's sound service (heard by a recording sink), switched by the "Sound" option, and the
// collision colours of the datum plate's clamps when the tool runs into one.
#include "control/main_form3_2.h"
#include "control/tests/support/MainWindowTesting.h"

#include "control/base.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/win/Sound.h"
#include "sim3d/MorvisLink.h"
#include "sim3d/tests/support/FrameProbe.h"

#include <QFile>
#include <QToolButton>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using cvtest::WaitFor;

namespace {

// What the window asks the sound service for, in order.
struct TSoundLog {
    struct TCall {
        std::string Name, Module;
        uint32_t Flags;
    };
    std::vector<TCall> Calls;
    TSoundLog() {
        win::SetSoundSink([this](const std::string& name, const std::string& module, uint32_t flags) {
            Calls.push_back({name, module, flags});
            return true;
        });
    }
    ~TSoundLog() { win::SetSoundSink({}); }
    // The sounds played (stops left out), a repeat of the one before counted once.
    std::vector<std::string> Played() const {
        std::vector<std::string> names;
        for (const TCall& c : Calls)
            if (!c.Name.empty() && (names.empty() || names.back() != c.Name)) names.push_back(c.Name);
        return names;
    }
    int Plays(const std::string& name) const {
        return int(std::count_if(Calls.begin(), Calls.end(), [&](const TCall& c) { return c.Name == name; }));
    }
};

class VRMachineEffects : public cvtest::MainWindowTest {
protected:
    TMorvisLink* link = nullptr;
    QWidget* window = nullptr;

    // "VR Machine" pressed, the machine homed with the panel's "Home All", the work holder (when
    // given) and the datum on the billet's corner chosen from the Simulation menu.
    void OpenHomedWithAutoDatum(const char* workHolder = nullptr) {
        Cmd("VR_Output")->trigger();
        link = dynamic_cast<TMorvisLink*>(BaseForm->TheMachine.get());
        ASSERT_TRUE(link && link->View);
        window = form->findChild<QWidget*>("MorvisContain");
        ASSERT_NE(window, nullptr);
        QWidget* viewer = cvtest::MainViewer(*link->View);
        ASSERT_TRUE(viewer && WaitFor([&] { return viewer->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer->window()));
        ASSERT_TRUE(HomeAllFromPanel());
        if (workHolder)
            ASSERT_TRUE(cvtest::ClickMenus(form->menuBar(), {"Simulation", "Work Holder", workHolder}));
        ASSERT_TRUE(cvtest::ClickMenus(form->menuBar(), {"Simulation", "Auto Datum"}));
        QApplication::processEvents();
    }
    // Start, with tick called on every pass of the view's waits, until the program's end has
    // stopped the cycle.
    void Run(const std::string& program, const std::function<void()>& tick = {}) {
        ASSERT_TRUE(form->OpenCorrectFile(program));
        bool finished = false;
        BaseForm->OnFinish() = [&](void* Sender) {
            finished = true;
            form->InputFinished(Sender);
        };
        if (tick) cvtest::WatchViewWaits(*link->View, tick);
        ASSERT_TRUE(Click("startbutton"));
        const bool ended = WaitFor([&] { return finished && BaseForm->FCycleState == csStopped; }, 60000);
        cvtest::WatchViewWaits(*link->View, nullptr);
        BaseForm->OnFinish() = [this](void* Sender) { form->InputFinished(Sender); };
        ASSERT_TRUE(ended) << "cycle state " << int(BaseForm->FCycleState);
    }
    QToolButton* SoundsButton() { return window->findChild<QToolButton*>("SoundsBtn"); }
};

} // namespace

// On the ATC router a run that cuts, changes the tool and stops the spindle. The "Sound" option starts
// off; switched on from the menu, the axes' loop, the cutting loop, the changer's one-shot sounds and
// the carousel's loop come in the order of the run, and the run ends in silence. Released with the
// toolbar's "Play Sounds" button, the next run plays nothing.
TEST_F(VRMachineEffects, TheSoundOptionPlaysTheRunsSoundsInOrder) {
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Do you want to enter Auto mode and run the program ?", vcl::mrYes);
    SetShippedKey("Default Settings", "Active Machine", "ROUTER 4100 ATC");
    ASSERT_NO_FATAL_FAILURE(StandInControllerProgram("ROUTER 4100 ATC", "router"));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenHomedWithAutoDatum());
    const std::string program = WriteProgram("SOUNDS.FNC", "G21 G90\n"
                                                           "M3 S12000\n"
                                                           "G0 X10 Y10 Z5\n"
                                                           "G1 Z-1 F600\n"
                                                           "G1 X40\n"
                                                           "G0 Z5\n"
                                                           "T2 M6\n"
                                                           "G0 X20 Y20 Z5\n"
                                                           "M5\n"
                                                           "M30\n");
    TSoundLog log;
    QToolButton* sounds = SoundsButton();
    ASSERT_NE(sounds, nullptr);
    ASSERT_FALSE(sounds->isChecked()); // the option starts off
    ASSERT_TRUE(cvtest::ClickMenus(form->menuBar(), {"Simulation", "Options", "Sound"}));
    ASSERT_TRUE(WaitFor([&] { return sounds->isChecked(); }, 5000)) << "the toolbar button follows the menu";
    log.Calls.clear();
    ASSERT_NO_FATAL_FAILURE(Run(program));
    cvtest::SaveScreenshot(*window, "vrmachine_sounds_after_run");
    const std::vector<std::string> played = log.Played();
    std::string heard;
    for (const std::string& s : played)
        heard += s + " ";
    // Each sound's place in what was heard: the first and the last time.
    const auto first = [&](const char* name) {
        return std::find(played.begin(), played.end(), name) - played.begin();
    };
    const auto last = [&](const char* name) {
        return played.rend() - std::find(played.rbegin(), played.rend(), name) - 1;
    };
    for (const char* name : {"AXISMOVE", "CUTTING", "TCMOVEIN", "TURRETROT", "TCMOVEOUT"})
        ASSERT_LT(first(name), ptrdiff_t(played.size())) << name << " never heard: " << heard;
    EXPECT_LT(first("AXISMOVE"), first("CUTTING")) << heard;
    EXPECT_LT(last("CUTTING"), first("TCMOVEIN")) << "the cut before the change: " << heard;
    EXPECT_LT(first("TCMOVEIN"), first("TURRETROT")) << heard;
    EXPECT_LT(last("TURRETROT"), last("TCMOVEOUT")) << heard;
    EXPECT_LT(last("TCMOVEOUT"), last("AXISMOVE")) << "the move after the change: " << heard;
    EXPECT_EQ(log.Plays("AXISSTART") + log.Plays("AXISEND"), 0) << heard;
    // Loops and one-shots with the flags of the system call, from the view's own sound folder.
    for (const auto& c : log.Calls) {
        if (c.Name.empty()) continue;
        const bool once = c.Name == "TCMOVEIN" || c.Name == "TCMOVEOUT";
        EXPECT_EQ(c.Flags, once ? 0x42005u : 0x4001Du) << c.Name;
        EXPECT_TRUE(QFile::exists(QString::fromStdString(c.Module + "/" + c.Name + ".wav"))) << c.Module;
    }
    ASSERT_FALSE(log.Calls.empty());
    EXPECT_EQ(log.Calls.back().Name, "") << "the run ends in silence";

    QTest::mouseMove(sounds, sounds->rect().center());
    QTest::mouseClick(sounds, Qt::LeftButton, {}, sounds->rect().center());
    ASSERT_FALSE(sounds->isChecked());
    log.Calls.clear();
    ASSERT_NO_FATAL_FAILURE(Run(WriteProgram("CUT.FNC", "G21 G90\nM3 S12000\nG0 X10 Y10 Z5\nG1 Z-1 F600\n"
                                                        "G1 X20\nG0 Z5\nM30\n")));
    EXPECT_EQ(log.Played(), std::vector<std::string>{}) << "sounds off again";

    Cmd("VR_Output")->trigger();
    EXPECT_EQ(form->findChild<QWidget*>("MorvisContain"), nullptr);
}

// On the bench mill with the billet held on the datum plate: a run that drives the tool down into one
// of the plate's clamps draws that clamp red while the tool is in it, leaves the other clamp its
// brass, and gives the clamp its brass back when the tool has left. (From the start camera across
// the room a clamp is a few pixels: the colour it is drawn in is read from the scene.)
TEST_F(VRMachineEffects, AClampTheToolRunsIntoShowsRedWhileTheToolIsInIt) {
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Do you want to enter Auto mode and run the program ?", vcl::mrYes);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenHomedWithAutoDatum("Datum Plate Bottom Left"));
    IViewMotion& view = *link->View;
    const QColor brass = cvtest::PartColour(view, "MightyBites2");
    ASSERT_EQ(cvtest::PartColour(view, "MightyBites1"), brass);
    const auto red = [](QColor c) { return c.red() > 2 * std::max(c.green(), c.blue()) + 20; };
    ASSERT_FALSE(red(brass));
    double x = 0, y = 0, z = 0;
    // The clamp nearer the billet's corner lies inside the bench mill's travel.
    ASSERT_TRUE(cvtest::PartFromBilletCorner(view, "MightyBites2", x, y, z));
    char text[256];
    std::snprintf(text, sizeof text, "G21 G90\nG0 X%.3f Y%.3f Z%.3f\nG1 Z%.3f F300\nG0 Z%.3f\nM30\n", x, y,
                  z + 30, z, z + 30);
    bool seen = false;
    QColor other;
    ASSERT_NO_FATAL_FAILURE(Run(WriteProgram("CLAMP.FNC", text), [&] {
        if (seen || !red(cvtest::PartColour(view, "MightyBites2"))) return;
        seen = true;
        other = cvtest::PartColour(view, "MightyBites1");
        cvtest::SaveScreenshot(*cvtest::MainViewer(view), "vrmachine_clamp_collision");
    }));
    ASSERT_TRUE(seen) << "the clamp never turned red";
    EXPECT_EQ(other, brass) << "the clamp the tool did not touch";
    EXPECT_EQ(cvtest::PartColour(view, "MightyBites2"), brass) << "brass again after the tool left";
    cvtest::SaveScreenshot(*cvtest::MainViewer(view), "vrmachine_clamp_after");

    Cmd("VR_Output")->trigger();
    EXPECT_EQ(form->findChild<QWidget*>("MorvisContain"), nullptr);
}
