// Tool changes in the view: the host's tool data corrected, pockets added, turret turns, the
// changer's paths run in order, changes without animation, and Stop ending a change.
#include "sim3d/MorvisFrame.h"

#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/rtl/TextFile.h"
#include "platform/scene/Movement.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "sim3d/MachineLibrary.h"
#include "sim3d/ObjectUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A machine with X and Y axes, a holder on Z and an eight-pocket turret in a changer with four paths.
std::string ChangerMachine(const char* changerTag, int speed) {
    std::string paths;
    for (int p = 0; p < 4; ++p)
        paths += "    item\n      Nodes = <\n        item\n          X = " + std::to_string(p * 10) +
                 "\n          Speed = " + std::to_string(speed) +
                 "\n        end\n        item\n          X = " + std::to_string(p * 10 + 10) +
                 "\n          Speed = " + std::to_string(speed) + "\n        end>\n    end\n";
    std::string pockets;
    for (int i = 1; i <= 8; ++i)
        pockets += "      object Pocket" + std::to_string(i) +
                   ": TGLDummyCube\n        Position.X = 50\n      end\n";
    return "object R: TGLCube\n  object XAxis: TGLCube\n    TagFloat = 0.1\n  end\n"
           "  object YAxis: TGLCube\n    TagFloat = 0.2\n  end\n  object ZAxis: TGLCube\n    TagFloat = "
           "0.32\n    Position.Y = 200\n"
           "    object Holder: TGLDummyCube\n      TagFloat = 0.03\n    end\n  end\n"
           "  object Changer: TGLDummyCube\n    TagFloat = " +
           std::string(changerTag) + "\n  Movement = <\n" + paths.substr(0, paths.size() - 1) +
           ">\n    object Turret: TGLDummyCube\n      TagFloat = 0.06\n" + pockets + "    end\n  end\nend\n";
}

struct Rig {
    cvtest::ScriptedDialogs dialogs;
    TMorvisFrame f;
    int32_t current = 1;
    std::vector<std::string> stops;

    explicit Rig(const char* changerTag = "0.051", int speed = 2000) {
        vcl::SetWaitScale(0.2);
        const fs::path src = cvtest::MakeTempDir("src");
        EXPECT_TRUE(vcl::WriteFileAtomic((src / "Machine.txt").string(), ChangerMachine(changerTag, speed)));
        const std::string lib = (cvtest::MakeTempDir("lib") / "Changer.dll").string();
        std::string error;
        EXPECT_TRUE(BuildMachineLibrary(src.string(), lib, &error)) << error;
        f.OnCurrentTool = [this](void*, int32_t& t) { t = current; };
        f.OnNeedTool = [](void*, int32_t index, TxCutterType& type, double& d, double& l, double&, double& fl,
                          double&) {
            type = ctxSlot;
            d = index == 7 ? 0 : 2 + index, l = 40, fl = 15;
        };
        f.OnForceStop = [this](void*, const std::string& m) { stops.push_back(m); };
        f.SetMachineDLL(lib);
        EXPECT_NE(f.Machines, nullptr);
        EXPECT_TRUE(f.LoadTooling(0));
    }
    gls::TGLBaseSceneObject* Pocket(int n) { return f.Turret->Children(n - 1); }
};

} // namespace

TEST(MorvisFrameTools, HostToolDataIsCorrected) {
    TMorvisFrame f;
    double length = 4, flute = 30;
    f.OnNeedTool = [&](void*, int32_t, TxCutterType& t, double& d, double& l, double&, double& fl, double&) {
        t = ctxBall, d = 6, l = length, fl = flute;
    };
    TToolInfo info;
    f.NeedTool(1, info);
    EXPECT_EQ(info.Length, 10);
    EXPECT_EQ(info.FluteLen, 9);
    EXPECT_EQ(info.ToolType, ctBall);
    length = 50, flute = 0.5;
    f.NeedTool(1, info);
    EXPECT_EQ(info.FluteLen, 5);
}

TEST(MorvisFrameTools, LoadingBuildsTheHolderToolAndEveryPocket) {
    Rig r;
    ASSERT_NE(r.f.ToolVR, nullptr);
    EXPECT_EQ(r.f.ToolVR->Parent(), r.f.ToolHolder);
    EXPECT_EQ(r.f.FToolNo, 1);
    EXPECT_EQ(r.Pocket(1)->Count(), 0); // tool 1 is in the holder
    for (int n = 2; n <= 8; ++n)
        EXPECT_EQ(r.Pocket(n)->Count(), 1) << n;
    EXPECT_NE(r.f.Tool3D2D->FindChild("ToolAxes2D3D"), nullptr);
    EXPECT_FLOAT_EQ(ObjectModule->ToolData.Diameter, 3);
}

TEST(MorvisFrameTools, TurretTurnsByPocketsAndWraps) {
    Rig r;
    struct Case {
        int to, from;
        float turn;
    } cases[] = {{3, 1, 90}, {1, 8, 45}, {5, 1, 180}, {1, 3, -90}};
    for (const auto& c : cases) {
        for (bool animated : {false, true}) {
            r.f.Turret->SetTurnAngle(0);
            r.f.RotateTurret(c.to, c.from, animated);
            EXPECT_NEAR(r.f.Turret->TurnAngle(), c.turn == 180 ? 180 : c.turn, 1e-3) << c.to << " " << c.from;
        }
    }
    r.f.Turret->SetTurnAngle(170);
    r.f.RotateTurret(3, 1, true); // 170 + 90 wraps to -100
    EXPECT_NEAR(r.f.Turret->TurnAngle(), -100, 1e-3);

    r.f.AddTools(10);
    ASSERT_EQ(r.f.Turret->Count(), 10);
    EXPECT_FLOAT_EQ(r.Pocket(10)->Position().X, r.Pocket(1)->Position().X);
    r.f.Turret->SetTurnAngle(0);
    r.f.RotateTurret(2, 1, false);
    EXPECT_NEAR(r.f.Turret->TurnAngle(), 36, 1e-3);
}

TEST(MorvisFrameTools, AllInChangerRunsItsPathsInOrderAndEnds) {
    Rig r;
    auto* old = r.f.ToolVR;
    auto* m = r.f.FindPart(r.f.Machines, ptToolChanger)->FindBehaviour<gls::TGLMovement>();
    const float before = r.f.Turret->TurnAngle(); // loading turned it from no tool to tool 1
    r.f.SetTool(3);
    EXPECT_FALSE(r.f.ChangingTool);
    EXPECT_EQ(r.f.FToolNo, 3);
    EXPECT_EQ(m->ActivePathIndex(), 3);
    EXPECT_FLOAT_EQ(r.f.ToolChanger->Position().X, 40); // end of the last path
    EXPECT_NEAR(r.f.Turret->TurnAngle() - before, 90, 1e-3);
    EXPECT_EQ(old->Parent(), r.Pocket(1));
    EXPECT_EQ(r.f.ToolVR->Parent(), r.f.ToolHolder);
    EXPECT_EQ(r.Pocket(3)->Count(), 0);
    EXPECT_FLOAT_EQ(ObjectModule->ToolData.Diameter, 5);
    EXPECT_TRUE(r.stops.empty());
}

TEST(MorvisFrameTools, TurboAndThe3DViewChangeWithoutAnimation) {
    for (int mode = 0; mode < 2; ++mode) {
        Rig r;
        if (mode == 0)
            r.f.TurboMode = r.f.ProgramRunning = true;
        else
            r.f.VisualMode = m3D;
        auto* m = r.f.FindPart(r.f.Machines, ptToolChanger)->FindBehaviour<gls::TGLMovement>();
        r.f.SetTool(4);
        EXPECT_EQ(r.f.FToolNo, 4);
        EXPECT_EQ(m->ActivePathIndex(), 0); // the changer never travelled
        EXPECT_FLOAT_EQ(r.f.ToolChanger->Position().X, 0);
        EXPECT_EQ(r.f.ToolVR->Parent(), r.f.ToolHolder);
    }
}

TEST(MorvisFrameTools, UnknownToolStopsTheProgramOutsideTheVRView) {
    Rig r;
    r.f.VisualMode = m3D;
    r.f.SetTool(7); // diameter 0
    ASSERT_EQ(r.stops.size(), 1u);
    EXPECT_EQ(r.stops[0],
              "Tool 7 is unassigned or incorrectly defined (ie Diameter=0),\r unable to continue.");
    r.f.SetTool(7); // the same tool again: still unknown
    EXPECT_EQ(r.stops.size(), 2u);
    r.f.VisualMode = mVr;
    r.f.SetTool(7);
    EXPECT_EQ(r.stops.size(), 2u);
}

TEST(MorvisFrameTools, StopOrEscapeEndsAChangeWithATool) {
    // Slow paths (10 units at 20 per second) and a 180 degree turret turn: the first two cases end the
    // change on its first path, the last while the turret turns with the old tool in its pocket.
    struct Case {
        uint32_t after;
        bool escape;
    } cases[] = {{100, false}, {100, true}, {2000, false}};
    for (const auto& c : cases) {
        Rig r("0.051", 20);
        vcl::TTimer stop;
        stop.SetInterval(c.after);
        stop.OnTimer = [&](void*) {
            stop.SetEnabled(false);
            if (c.escape)
                vcl::SetEscapePressed(true);
            else
                r.f.StopToolChange();
        };
        stop.SetEnabled(true);
        r.f.SetTool(5);
        vcl::SetEscapePressed(false);
        vcl::ClearEscape();
        EXPECT_FALSE(r.f.ChangingTool) << c.after;
        EXPECT_EQ(r.f.FToolNo, 1) << c.after; // stopped before the new tool came out
        ASSERT_NE(r.f.ToolVR, nullptr);
        EXPECT_EQ(r.f.ToolVR->Parent(), r.f.ToolHolder) << c.after;
        r.f.SetTool(5); // a new change can start and runs to its end
        EXPECT_EQ(r.f.FToolNo, 5);
        EXPECT_EQ(r.f.ToolVR->Parent(), r.f.ToolHolder);
    }
}

TEST(MorvisFrameTools, ZAxisComboChangerStopsTheSpindleAndDipsToThePocketInWaitedMoves) {
    Rig r("0.052");
    r.f.Set_Feed(6000); // 10 mm an axis tick
    r.f.DoSpindle(1);
    ASSERT_NE(r.f.ToolVR->Tag, 0);
    auto* old = r.f.ToolVR;
    const float startY = r.f.ZAxis->Position().Y;
    const float drop = r.Pocket(1)->AbsolutePosition().Y - r.f.ToolHolder->AbsolutePosition().Y;
    const float before = r.f.Turret->TurnAngle();
    // Every axis tick of the change: where Z stands, and whether a tool still turns in the holder.
    std::vector<float> heights;
    int turning = 0;
    r.f.OnAnimationStep = [&] {
        heights.push_back(r.f.ZAxis->Position().Y);
        if (r.f.ToolVR && r.f.ToolVR->Tag != 0) ++turning;
    };
    r.f.SetTool(2);
    EXPECT_FALSE(r.f.ChangingTool);
    EXPECT_EQ(r.f.FToolNo, 2);
    EXPECT_EQ(old->Tag, 0);
    EXPECT_FLOAT_EQ(old->TurnAngle(), 0);
    EXPECT_EQ(turning, 0);
    // Down to the pocket and back twice, each move in ticks of the feed (200 mm at 10 a tick).
    ASSERT_GE(heights.size(), 4u * 20u);
    EXPECT_NEAR(*std::min_element(heights.begin(), heights.end()), startY + drop, 1e-3);
    EXPECT_GT(std::count_if(heights.begin(), heights.end(),
                            [&](float y) { return y > startY + drop + 1 && y < startY - 1; }),
              60);
    EXPECT_FLOAT_EQ(r.f.ZAxis->Position().Y, startY);
    EXPECT_EQ(r.f.ToolVR->Parent(), r.f.ToolHolder);
    EXPECT_EQ(old->Parent(), r.Pocket(1));
    EXPECT_NEAR(r.f.Turret->TurnAngle() - before, 45, 1e-3);
}

TEST(MorvisFrameTools, StopDuringAZAxisDipEndsTheChange) {
    Rig r("0.052");
    r.f.Set_Feed(600); // 1 mm an axis tick: the first dip takes 200 ticks
    int ticks = 0;
    r.f.OnAnimationStep = [&] {
        if (++ticks != 20) return;
        r.f.Stop(); // as the machine's Stop does
        r.f.StopToolChange();
    };
    r.f.SetTool(2);
    EXPECT_FALSE(r.f.ChangingTool);
    EXPECT_EQ(r.f.FToolNo, 1);
    EXPECT_EQ(r.f.ToolVR->Parent(), r.f.ToolHolder);
    EXPECT_LT(ticks, 60);
}
