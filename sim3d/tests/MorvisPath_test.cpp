// The tool path of the view's machine: nodes and their program lines, the merge of equal straight
// nodes, arcs as one selection, the line highlight between the first and last node, move colours,
// and the spindle's tool states.
#include "sim3d/MorvisFrame.h"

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
    TxCutterType Type = ctxSlot;
    explicit Machine(TxCutterType type = ctxSlot) : Type(type) {
        vcl::SetWaitScale(0.05);
        f.OnNeedTool = [this](void*, int32_t, TxCutterType& t, double& d, double& l, double&, double& fl,
                              double&) { t = Type, d = 6, l = 40, fl = 15; };
        f.OnCurrentTool = [](void*, int32_t& t) { t = 1; };
        f.SetMachineDLL((fs::path(CV_DATA_DIR) / "Wrenbench.dll").string());
        EXPECT_TRUE(f.LoadTooling(0));
        f.Set_Feed(6000);
        f.VisualMode = m3D; // moves are placed at once
        f.HomeAxis(6);
    }
    TColourLines& Path() { return *f.FObjectModule->ToolPath; }
    // Runs a straight move of a program line.
    void Line(int32_t LineNumber, double X, double Y, double Z) {
        f.FCurrentLineNumber = LineNumber;
        EXPECT_TRUE(f.Linear(X, Y, Z));
    }
};

std::vector<int32_t> Lines(const TMorvisFrame& f) {
    std::vector<int32_t> r;
    for (const auto& n : f.ToolNodeList)
        r.push_back(n->LineNumber);
    return r;
}

} // namespace

TEST(MorvisPath, NodesCarryTheirLineAndEqualStraightNodesMerge) {
    Machine m;
    m.f.SetCycleState(TMorvisFrame::vcRunning);
    m.Line(1, -10, -10, -5);
    m.Line(2, -20, -10, -5);
    EXPECT_FALSE(m.f.Linear(-20, -10, -5)); // nothing to move: no node either
    ASSERT_EQ(m.Path().Nodes.size(), m.f.ToolNodeList.size());
    EXPECT_EQ(Lines(m.f), (std::vector<int32_t>{-1, 1, 2}));
    // Arc nodes are never merged, and each knows the first and last node of its arc.
    m.f.FCurrentLineNumber = 3;
    m.f.FAxisMoveCmd = mcArcCW;
    m.f.AddToolPathArcNode(paStart);
    m.f.AddToolPathArcNode(paMiddle);
    m.f.AddToolPathArcNode(paEnd);
    ASSERT_EQ(m.f.ToolNodeList.size(), 6u);
    for (size_t i = 3; i < 6; ++i) {
        EXPECT_TRUE(m.f.ToolNodeList[i]->Arc);
        EXPECT_EQ(m.f.ToolNodeList[i]->StartI, 3);
        EXPECT_EQ(m.f.ToolNodeList[i]->EndI, 5);
        EXPECT_EQ(m.f.ToolNodeList[i]->LineNumber, 3);
    }
    // Moves made while no program runs carry no line.
    m.f.SetCycleState(TMorvisFrame::vcStopped);
    m.f.FCurrentLineNumber = 9;
    m.f.Rapid(-30, -10, 0);
    EXPECT_EQ(m.f.ToolNodeList.back()->LineNumber, -1);
    EXPECT_EQ(m.f.ToolNodeList.back()->AxisMove, mcRapid);
    // Rapids are drawn red, feeds green, as the system stores its colours (red in the low byte).
    EXPECT_EQ(m.Path().Nodes.back().Color, (gls::TColorVector{1, 0, 0, 1}));
    EXPECT_EQ(m.Path().Nodes[1].Color, TMorvisFrame::WinColour(0x008000));
    // A new billet mesh clears the path and its records together.
    m.f.FObjectModule->SetupMesh(m.f.FObjectModule->StepSize);
    EXPECT_TRUE(m.f.ToolNodeList.empty());
}

TEST(MorvisPath, TheLineHighlightSkipsTheFirstAndLastNodeAndSelectsAWholeArc) {
    Machine m;
    m.f.HighLite(0); // fewer than three nodes: nothing
    EXPECT_EQ(m.f.ToolPathTag, -1);
    m.f.SetCycleState(TMorvisFrame::vcRunning);
    m.Line(1, -10, -10, -5);
    m.Line(2, -20, -10, -5);
    m.Line(3, -20, -20, -5);
    m.f.FCurrentLineNumber = 4;
    m.f.FAxisMoveCmd = mcArcCCW;
    m.f.AddToolPathArcNode(paStart);
    m.f.AddToolPathArcNode(paMiddle);
    m.f.AddToolPathArcNode(paEnd);
    m.Line(5, -30, -20, -5);
    ASSERT_EQ(Lines(m.f), (std::vector<int32_t>{-1, 1, 2, 3, 4, 4, 4, 5}));

    m.f.HighLite(1); // editor line 1 is program line 2
    EXPECT_EQ(m.f.ToolPathTag, 2);
    EXPECT_TRUE(m.f.ToolNodeList[2]->Selected);
    EXPECT_EQ(m.Path().Nodes[2].Color, m.f.LineColour(mcSelect));
    m.f.HighLite(4); // the last node's line: no change
    EXPECT_EQ(m.f.ToolPathTag, 2);
    m.f.HighLite(-2); // the first node's line -1: no change
    EXPECT_EQ(m.f.ToolPathTag, 2);

    m.f.HighLite(3);
    EXPECT_EQ(m.f.ToolPathTag, 4);
    EXPECT_FALSE(m.f.ToolNodeList[2]->Selected) << "the earlier selection is cleared";
    for (size_t i = 4; i <= 6; ++i) {
        EXPECT_TRUE(m.f.ToolNodeList[i]->Selected);
        EXPECT_EQ(m.Path().Nodes[i].Color, m.f.LineColour(mcSelect));
    }
    m.f.ResetToolPathColours();
    EXPECT_EQ(m.Path().Nodes[5].Color, m.f.LineColour(mcSelect)) << "a selection keeps its colour";
    m.f.HighliteSegment(2);
    EXPECT_EQ(m.Path().Nodes[2].Color, m.f.LineColour(mcHighLite));
    EXPECT_EQ(m.Path().Nodes[1].Color, m.f.LineColour(mcFeed));
}

TEST(MorvisPath, TheSpindleTurnsKnownToolsOnlyAndStoppingSquaresTheTools) {
    {
        Machine m;
        m.f.Set_Speed(1000);
        m.f.DoSpindle(1);
        EXPECT_EQ(m.f.ToolVR->Tag, 9999);
        m.f.ToolEvent();
        const float turned = m.f.ToolVR->TurnAngle();
        EXPECT_NE(turned, 0);
        // Switching drawing on runs one spin step too, so a turbo batch never shows a still tool (the
        // clock stands, so the spindle's own steps do not come in between).
        m.f.Pacing.ClockOnDemand = false;
        m.f.GLCadencer.SetEnabled(false);
        m.f.EnableDrawing();
        EXPECT_FLOAT_EQ(m.f.ToolVR->TurnAngle(), 2 * turned);
        m.f.DoSpindle(0);
        EXPECT_EQ(m.f.ToolVR->Tag, 0);
        EXPECT_EQ(m.f.ToolVR->TurnAngle(), 0);
        EXPECT_EQ(m.f.Tool3D2D->TurnAngle(), 0);
        EXPECT_FALSE(m.f.Cutting);
    }
    {
        Machine m(ctxUnknown);
        m.f.DoSpindle(1);
        EXPECT_EQ(m.f.ToolVR->Tag, 0) << "a tool of unknown type keeps its state";
    }
}

TEST(MorvisPath, TheSoundSeamHearsOnlyChangesAndSilenceWithoutTheSoundButton) {
    Machine m;
    std::vector<TSound> heard;
    m.f.OnSound = [&](void*, TSound s) { heard.push_back(s); };
    m.f.DoSound(sCutting); // no "Sound" button is down
    m.f.DoSound(sCutting);
    m.f.DoSound(sNone);
    m.f.DoSound(sNone);
    EXPECT_EQ(heard, std::vector<TSound>{sNone});
    EXPECT_EQ(m.f.PlayingSound, sNone);
}
