// WRENBENCH running the bracket on its simulated Trio controller with the machine debug window open:
// a feed hold stands the machine still, Start lets it go on, Stop ends the run and empties the queue.
#include "control/tests/support/RealMachineRig.h"
#include "control/tests/support/TrioMachine.h"
#include "controllers/ControllerTrioMotion.h"
#include "controllers/TrioDebug.h"
#include "controllers/TrioThread.h"
#include "core/WorkOffsets.h"
#include "peers/trio/TrioSim.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/devices/TrioLine.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>

#include <array>

namespace {

TfrmTrioDebug* ShownTrioDebug() {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* f = dynamic_cast<TfrmTrioDebug*>(w); f != nullptr && f->isVisible()) return f;
    return nullptr;
}

TEST(TrioRunWindow, FeedHoldAndStopDuringTheBracketWithTheDebugWindowLive) {
    cvtest::RealMachineRig rig("WRENBENCH", 100, -1);
    cvtest::TrioEthernetMachine trio(rig.Model);
    ASSERT_TRUE(trio.Listening());
    peers::TrioSim& sim = trio.Sim;
    TBaseForm::DebugWindowMakers[100] = ShowTrioDebug;
    ASSERT_TRUE(rig.Connect());
    auto* driver = dynamic_cast<TControllerTrioMotion*>(rig.Link()->controller.get());
    ASSERT_NE(driver, nullptr);
    cvtest::LinkErrorLog errors;
    errors.Attach(*rig.Link());
    rig.MakeReady();
    rig.Core->ShowHideDebugMachine();
    TfrmTrioDebug* debug = ShownTrioDebug();
    ASSERT_NE(debug, nullptr);

    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("You are about to run the real machine", vcl::mrYes);
    cvtest::LoadBracket(rig);
    // The run goes on inside the core's own waits, as it does under the window's buttons: the
    // operator's presses come from a timer that watches the controller.
    enum { Running, Held, Resumed, Stopped } step = Running;
    double completed = 0;
    std::array<double, 4> heldAt{};
    uint64_t heldSince = 0;
    bool stoodStill = true, lookaheadHeld = true, lookaheadResumed = true;
    auto lookahead = [&](double Factor) {
        bool all = true;
        for (int a = 0; a <= 2; ++a)
            all = all && sim.AxisParameter(a, "LOOKAHEAD_FACTOR") == Factor;
        return all;
    };
    std::string watchdog;
    std::vector<std::string> errorsBeforeStop;
    vcl::TTimer operatorHand;
    operatorHand.SetInterval(10);
    operatorHand.OnTimer = [&](void*) {
        const uint64_t now = vcl::GetTickCount64();
        switch (step) {
        case Running:
            if (sim.Table(200) < 5) return;
            rig.Core->CyclePause(); // feed hold
            lookaheadHeld = lookahead(0);
            step = Held;
            heldSince = now;
            return;
        case Held:
            if (heldSince != 0 && now - heldSince >= 1000) { // the last move in hand has come to rest
                completed = sim.Table(200);
                heldAt = rig.Model.Position();
                debug->edtWatchdogState->clear();
                heldSince = 0;
                return;
            }
            if (heldSince != 0) return;
            stoodStill = stoodStill && sim.Table(200) == completed && rig.Model.Position() == heldAt;
            if (debug->edtWatchdogState->text().isEmpty()) return; // the window has not read again yet
            watchdog = debug->edtWatchdogState->text().toStdString();
            cvtest::SaveScreenshot(*debug, "trio_debug_feed_hold");
            rig.Core->CycleStart(); // resume
            step = Resumed;
            return;
        case Resumed:
            if (sim.Table(200) <= completed) return;
            lookaheadResumed = lookahead(1);
            errorsBeforeStop = errors.Messages;
            rig.Core->CycleStop();
            step = Stopped;
            return;
        case Stopped:
            return;
        }
    };
    rig.Core->CycleStart();
    ASSERT_TRUE(rig.RunUntil(
        [&] { return step == Stopped ? rig.Core->CycleState() == csStopped : !errors.Messages.empty(); },
        90000))
        << "step " << step << " state " << rig.Core->CycleState();
    operatorHand.SetEnabled(false);
    ASSERT_EQ(step, Stopped) << errors.Messages[0] << " " << errors.Details[0];
    EXPECT_EQ(errorsBeforeStop, std::vector<std::string>{});
    // The hold stood every axis still and nothing completed, while the debug window read the
    // controller on; Start let the run go on.
    EXPECT_TRUE(stoodStill);
    EXPECT_EQ(watchdog, "On");
    EXPECT_GE(completed, 5);

    EXPECT_TRUE(lookaheadHeld);
    EXPECT_TRUE(lookaheadResumed);
    // Stop ended the run before its end: the queue is emptied, the controller's move area starts
    // again at its first row and the machine comes to rest with nothing more written.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Model.Idle(); }, 20000));
    EXPECT_EQ(driver->trioControlThread->QueueLength(), 0u);
    EXPECT_EQ(sim.Table(TrioWriteIndexCell), 0);
    sim.ClearLog();
    const auto stoppedAt = rig.Model.Position();
    rig.RunUntil([] { return false; }, 1200);
    EXPECT_EQ(rig.Model.Position(), stoppedAt);
    for (const std::string& line : sim.Log()) {
        if (!line.starts_with("SETTABLE ")) continue;
        const auto q = dev::trioline::ParseRequest(line);
        EXPECT_LT((*q.Numbers)[0], TrioMoveAreaCell) << "a move row after the stop: " << line;
    }
    EXPECT_NE(ShownTrioDebug(), nullptr) << "the window stays open over the stop";

    rig.Core->ShowHideDebugMachine();
    EXPECT_EQ(ShownTrioDebug(), nullptr);
    rig.Core->ShowRealMachine(false, false);
    TBaseForm::DebugWindowMakers.erase(100);
}

} // namespace
