// The view's machine moving: homing, animated straight moves and arcs on the axis timer, pause and
// resume, Stop ending a wait, and no move starting inside another's wait.
#include "sim3d/MorvisFrame.h"

#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/testing/ScriptedDialogs.h"
#include "sim3d/ObjectUnit.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct Machine {
    cvtest::ScriptedDialogs dialogs;
    TMorvisFrame f;
    Machine() {
        vcl::SetWaitScale(0.05);
        f.OnNeedTool = [](void*, int32_t, TxCutterType& type, double& d, double& l, double&, double& fl,
                          double&) { type = ctxSlot, d = 6, l = 40, fl = 15; };
        f.OnCurrentTool = [](void*, int32_t& t) { t = 1; };
        f.SetMachineDLL((fs::path(CV_DATA_DIR) / "Wrenbench.dll").string());
        EXPECT_TRUE(f.LoadTooling(0));
        f.Set_Feed(6000);
    }
    void Pos(double& x, double& y, double& z) { EXPECT_TRUE(f.GetPos(x, y, z)); }
};

// Runs Action once the axis timer has moved an axis (under load the first tick may come late).
// The caller owns the watching timer and keeps it for the length of the move.
[[nodiscard]] std::unique_ptr<vcl::TTimer> DuringMove(TMorvisFrame& f, std::function<void()> Action) {
    auto t = std::make_unique<vcl::TTimer>(nullptr);
    t->SetInterval(60);
    t->OnTimer = [t = t.get(), Action, &f](void*) {
        bool ticked = false;
        for (const TAxisPos& a : f.AxesMove)
            ticked = ticked || (a.Active && a.Step > 0);
        if (!ticked) return;
        t->SetEnabled(false);
        Action();
    };
    t->SetEnabled(true);
    return t;
}

} // namespace

TEST(MorvisMotion, HomeAndStraightMovesEndOnTheirTarget) {
    Machine m;
    double x, y, z;
    m.f.HomeAxis(6);
    m.Pos(x, y, z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 0);
    EXPECT_TRUE(m.f.Linear(40, 30, -10));
    m.Pos(x, y, z);
    EXPECT_NEAR(x, 40, 1e-3);
    EXPECT_NEAR(y, 30, 1e-3);
    EXPECT_NEAR(z, -10, 1e-3);
    EXPECT_FALSE(m.f.Moving());
    // Nothing to move: nothing moves.
    EXPECT_FALSE(m.f.Linear(40.005, 30, -10));
    m.f.HomeAxis(6);
    m.Pos(x, y, z);
    EXPECT_EQ(x, 0);
}

TEST(MorvisMotion, ArcEndsOnItsEndPoint) {
    Machine m;
    m.f.HomeAxis(6);
    ASSERT_TRUE(m.f.Linear(20, 10, 0));
    // A half circle about (10, 10) from (20, 10) to (0, 10).
    EXPECT_TRUE(m.f.Arc(0, 10, 0, 10, 10, 0, 10, 180, 17));
    double x, y, z;
    m.Pos(x, y, z);
    EXPECT_NEAR(x, 0, 1e-2);
    EXPECT_NEAR(y, 10, 1e-2);
}

TEST(MorvisMotion, PauseHoldsTheMoveAndResumeFinishesIt) {
    Machine m;
    m.f.HomeAxis(6);
    m.f.SetCycleState(TMorvisFrame::vcRunning);
    m.f.Set_Feed(600); // 100 mm at 10 mm/s
    double held = -1;
    auto watch = DuringMove(m.f, [&] {
        m.f.SetCycleState(TMorvisFrame::vcPaused);
        double x, y, z;
        m.f.GetPos(x, y, z);
        vcl::Delay(200);
        double x2;
        m.f.GetPos(x2, y, z);
        held = x2 - x;
        m.f.SetCycleState(TMorvisFrame::vcRunning);
    });
    EXPECT_TRUE(m.f.Linear(100, 0, 0));
    EXPECT_EQ(held, 0);
    double x, y, z;
    m.Pos(x, y, z);
    EXPECT_NEAR(x, 100, 1e-3);
}

TEST(MorvisMotion, StopEndsTheWaitAndNoMoveStartsInsideAnother) {
    Machine m;
    m.f.HomeAxis(6);
    m.f.Set_Feed(600);
    bool inner = true;
    auto watch = DuringMove(m.f, [&] {
        inner = m.f.Linear(0, 50, 0); // refused: a wait is on the stack
        m.f.Stop();
    });
    EXPECT_FALSE(m.f.Linear(100, 0, 0));
    EXPECT_FALSE(inner);
    double x, y, z;
    m.Pos(x, y, z);
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 100);
    EXPECT_EQ(y, 0);
    EXPECT_FALSE(m.f.Moving());
}
