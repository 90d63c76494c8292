/*
 * Tests TCutter_comp in three ways: as a single stage fed from built records, through direct calls
 * to its contour decision, and chained behind the corner stage in whole program runs. The stage
 * looks ahead because the end of a compensated move depends on the move after it, so the tests
 * compare delivered end points, source line numbers and reported errors. A join may turn one
 * record into several, which the stage stores and hands out one call at a time. Its Stopped and
 * Started flags decide whether a call delivers anything and whether it begins a new run.
 */
#include "interpreter/CutterComp.h"

#include "interpreter/CornerChamfer.h"
#include "interpreter/PipelineHarness.h"
#include "interpreter/tests/support/StageFeeder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using cvtest::StageError;

namespace {

constexpr const char* CompError = "Compensation Error";

struct XY {
    int32_t line;
    int32_t g;
    double x, y;
};

void ExpectPath(const std::vector<TCNC_Groups>& out, const std::vector<XY>& path, double tol = 2e-3) {
    ASSERT_EQ(out.size(), path.size());
    for (std::size_t k = 0; k < path.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "record " << k);
        EXPECT_EQ(out[k].LineNumber, path[k].line);
        EXPECT_EQ(out[k].groups[group01], path[k].g);
        EXPECT_NEAR(static_cast<double>(out[k].Values[xPrefix]), path[k].x, tol);
        EXPECT_NEAR(static_cast<double>(out[k].Values[yPrefix]), path[k].y, tol);
    }
}

// A compensation stage fed from a list of records, tool diameter 4 (radius 2).
struct CompRig {
    CompRig() {
        comp.SetLookAheadCount(6);
        // Reads the member each time it is called, so a test can change diameter after the rig is
        // built, as the zero-diameter test does.
        comp.SetMachine_Tools([this] { return diameter; });
        comp.SetOnNextCompNotify([this](void* sender, TCNC_Groups& d) {
            EXPECT_EQ(sender, &comp);
            feeder.Pull(d);
        });
        feeder.CollectErrorsOf(comp);
    }
    CompRig(const CompRig&) = delete;
    CompRig& operator=(const CompRig&) = delete;

    std::vector<TCNC_Groups> Deliver() {
        feeder.program = prog.records;
        return feeder.RunAll(comp);
    }

    TCutter_comp comp;
    cvtest::ProgramBuilder prog;
    cvtest::StageFeeder feeder;
    double diameter = 4;
};

// Inheriting from CompRig lets test bodies use comp, prog and feeder directly, and GoogleTest
// builds a new fixture for each test. The table of reported errors creates a CompRig per row
// instead, so neither errors nor stage state carry over between rows.
class CutterCompStage : public ::testing::Test, protected CompRig {};

TEST_F(CutterCompStage, SquareWithApproachAndDeparture) {
    prog.Move(fnc_fastTraverse, -10, -10);       // 1
    prog.Move(fnc_linear, 0, 0, fnc_leftComp);   // 2 approach
    prog.Move(fnc_linear, 0, 10);                // 3
    prog.Move(fnc_linear, 10, 10);               // 4
    prog.Move(fnc_linear, 10, 0);                // 5
    prog.Move(fnc_linear, 0, 0);                 // 6 last side before G40
    prog.Move(fnc_linear, -10, -10, fnc_noComp); // 7
    // The approach runs along y = x, and moving it 2 to the left gives y = x + 2.828; at x = -2
    // that is 0.828.
    const double y2 = 2 * std::sqrt(2.0) - 2;    // offset of the 45 degree approach meets x = -2
    ExpectPath(Deliver(), {{1, 0, -10, -10},
                           {2, 1, -2, y2},
                           {3, 1, -2, 12},
                           {4, 1, 12, 12},
                           {5, 1, 12, -2},
                           {6, 1, 0, -2}, // the closing side stays one radius off the wall
                           {7, 1, -10, -10}});
    EXPECT_TRUE(feeder.errors.empty());
    EXPECT_EQ(comp.CompensationAmount(), 2);
}

TEST_F(CutterCompStage, G42OutsideCornerSharperThanSquareGetsExtensionPieces) {
    prog.Move(fnc_linear, 0, 0);
    prog.Move(fnc_linear, 10, 0, fnc_rightComp);
    // The second side leaves (10, 0) towards (5, 8.66), a left turn with the tool on the right.
    // The plain offset lines would meet 4 from the corner, twice the radius, so a connecting piece
    // cuts across instead.
    const double ex = 10 - 10 * std::cos(M_PI / 3), ey = 10 * std::sin(M_PI / 3); // 120 degrees to the left
    prog.Move(fnc_linear, ex, ey);
    prog.Move(fnc_linear, ex, ey + 10);
    prog.NoMove(fnc_noComp);
    const std::vector<TCNC_Groups> out = Deliver();
    ASSERT_GE(out.size(), 4u);
    // The approach runs to one radius beyond the offset end, then across to the extended second side.
    EXPECT_EQ(out[1].LineNumber, 2);
    EXPECT_NEAR(static_cast<double>(out[1].Values[xPrefix]), 12, 1e-3);
    EXPECT_NEAR(static_cast<double>(out[1].Values[yPrefix]), -2, 1e-3);
    EXPECT_EQ(out[2].LineNumber, 2); // the connecting piece carries the record's line and feed
    EXPECT_EQ(out[2].Values[fPrefix], 500);
    EXPECT_EQ(out[3].LineNumber, 3);
}

TEST_F(CutterCompStage, ArcBeforeG40RunsOnItsOwnCircle) {
    prog.Move(fnc_fastTraverse, 0, -10);
    prog.Move(fnc_linear, 0, 0, fnc_leftComp);
    prog.Arc(fnc_counterClockwise, -10, 10, -10, 0); // concave for G41: offset radius 8
    prog.Move(fnc_linear, -10, 20, fnc_noComp);
    const std::vector<TCNC_Groups> out = Deliver();
    // It ends on the offset circle too: the G40 move leaves from (-10, 8), the tool never reaching the
    // wall at the programmed end (-10, 10).
    ExpectPath(out, {{1, 0, 0, -10}, {2, 1, -2, 0}, {3, 3, -10, 8}, {4, 1, -10, 20}});
    // The arc starts where the approach ended and keeps its centre: both ends are on one circle.
    EXPECT_NEAR(static_cast<double>(out[2].Values[arcRadius]), 8, 1e-3);
    EXPECT_EQ(out[2].Values[iprefix], -10);
    EXPECT_EQ(out[2].Values[jPrefix], 0);
    // From (-2, 0) to (-10, 8) about (-10, 0) is a quarter turn; the record stores an
    // anticlockwise sweep as negative.
    EXPECT_NEAR(static_cast<double>(out[2].Values[arcAngle]), -90, 1e-2);
    EXPECT_TRUE(feeder.errors.empty());
}

TEST(CutterCompErrors, ReportedErrors) {
    struct Case {
        const char* what;
        std::function<void(cvtest::ProgramBuilder&)> build;
        std::vector<StageError> errors;
        std::vector<int32_t> lines; // line numbers of the records delivered
    };
    // In the first groove case the walls y = 0 and y = 1 offset to y = 2 and y = -1, so the bottom
    // would run down from (8, 2) to (8, -1) although it is programmed upwards, and it is dropped.
    // The tight arc would need a radius of 1 - 2; its error is expected twice, and the move
    // leading into it is lost as well. The reversed arc offsets one circle to radius 8
    // anticlockwise and 12 clockwise, two concentric circles with no common point.
    const Case cases[] = {
        {"G41 on an arc: reported, still converted",
         [](auto& p) {
             p.Move(fnc_linear, 10, 0);
             p.Arc(fnc_clockwise, 20, 0, 15, 0, fnc_leftComp);
             p.Move(fnc_linear, 30, 0);
         },
         {{2, CompError, "Cannot Start or End with an Arc"}},
         {1, 2, 3}},
        {"groove narrower than the tool: the bottom is dropped",
         [](auto& p) {
             p.Move(fnc_linear, 0, 0);
             p.Move(fnc_linear, 10, 0, fnc_leftComp);
             p.Move(fnc_linear, 10, 1);
             p.Move(fnc_linear, 0, 1);
             p.NoMove(fnc_noComp);
         },
         {{3, CompError, "Unable to compensate for a groove smaller than the tool radius"}},
         {1, 2, 4, 5}},
        {"groove bottom as the first compensated move: not tested",
         [](auto& p) {
             p.Move(fnc_linear, 10, 0);
             p.Move(fnc_linear, 10, 1, fnc_leftComp);
             p.Move(fnc_linear, 0, 1);
             p.NoMove(fnc_noComp);
         },
         {},
         {1, 2, 3, 4}},
        {"concave arc tighter than the tool",
         [](auto& p) {
             p.Move(fnc_linear, 0, 0);
             p.Move(fnc_linear, 10, 0, fnc_leftComp);
             p.Arc(fnc_counterClockwise, 10, 2, 10, 1); // radius 1, tool radius 2
             p.Move(fnc_linear, 0, 2);
             p.NoMove(fnc_noComp);
         },
         {{3, CompError, "Arc radius is smaller than the tool radius"},
          {3, CompError, "Arc radius is smaller than the tool radius"}},
         {1, 4, 5}},
        {"arc reversed onto its own circle: no offset point",
         [](auto& p) {
             p.Move(fnc_linear, 10, 0);
             p.Move(fnc_linear, 10, 0.5, fnc_leftComp);
             p.Arc(fnc_counterClockwise, 0, 10.5, 0, 0.5);
             p.Arc(fnc_clockwise, 10, 0.5, 0, 0.5);
             p.Move(fnc_linear, 20, 0.5);
             p.NoMove(fnc_noComp);
         },
         {{3, CompError, "General calculation error"}},
         {1, 2, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompRig rig;
        c.build(rig.prog);
        const std::vector<TCNC_Groups> out = rig.Deliver();
        EXPECT_EQ(rig.feeder.errors, c.errors);
        EXPECT_EQ(cvtest::DistinctLineNumbers(out), c.lines);
    }
}

TEST_F(CutterCompStage, ZeroDiameterIsReportedAndFollowsTheProgram) {
    diameter = 0;
    prog.Move(fnc_linear, 0, 0);
    prog.Move(fnc_linear, 10, 0, fnc_leftComp);
    prog.Move(fnc_linear, 10, 10);
    prog.NoMove(fnc_noComp);
    const std::vector<TCNC_Groups> out = Deliver();
    ASSERT_FALSE(feeder.errors.empty());
    EXPECT_EQ(feeder.errors[0], (StageError{2, CompError, "Offset value can not be zero"}));
    // With an offset of zero the corners stay at their programmed points. The last row is the
    // NoMove record, which is expected to hold 0, 0 and not the position reached.
    ExpectPath(out, {{1, 1, 0, 0}, {2, 1, 10, 0}, {3, 1, 10, 10}, {4, 1, 0, 0}});
}

TEST_F(CutterCompStage, PositionsAreMillimetresInInchProgramsToo) {
    prog.Move(fnc_linear, 0, 0);
    // Marks this record as imperial. A radius or position scaled by 25.4 would move the inside
    // corner away from (10 - 2, 0 + 2) = (8, 2).
    prog.Move(fnc_linear, 10, 0, fnc_leftComp).groups[group06] = fnc_imperial;
    prog.Move(fnc_linear, 10, 10);
    prog.NoMove(fnc_noComp);
    const std::vector<TCNC_Groups> out = Deliver();
    EXPECT_EQ(comp.Engine().Units(), Metric);
    ExpectPath(out, {{1, 1, 0, 0}, {2, 1, 8, 2}, {3, 1, 8, 10}, {4, 1, 0, 0}});
}

TEST_F(CutterCompStage, LookAheadBelowFourIsRaised) {
    comp.SetLookAheadCount(1);
    EXPECT_EQ(comp.LookAhead(), TLookAheadStage::MinLookAhead);
    prog.Move(fnc_linear, 0, 0);
    prog.Move(fnc_linear, 10, 0, fnc_leftComp);
    prog.Move(fnc_linear, 10, 10);
    prog.NoMove(fnc_noComp);
    ExpectPath(Deliver(), {{1, 1, 0, 0}, {2, 1, 8, 2}, {3, 1, 8, 10}, {4, 1, 0, 0}});
}

TEST_F(CutterCompStage, NewRunDiscardsLeftoverPieces) {
    prog.Move(fnc_linear, 0, 0);
    prog.Move(fnc_linear, 10, 0, fnc_leftComp);
    const double ex = 10 - 10 * std::cos(M_PI / 3), ey = -10 * std::sin(M_PI / 3);
    prog.Move(fnc_linear, ex, ey); // 120 degrees outside: record 2 gives three pieces
    prog.NoMove(fnc_noComp);
    // The feeder is loaded by hand because Deliver would run the program to its end, and this test
    // has to stop in the middle of record 2.
    feeder.program = prog.records;
    TCNC_Groups d;
    comp.Get_data(d); // record 1
    comp.Get_data(d); // first piece of record 2
    EXPECT_EQ(d.LineNumber, 2);
    // Record 2 comes out as its own offset line followed by the connecting piece. The first has
    // been delivered, so one is still stored; the third piece of the join belongs to record 3.
    EXPECT_EQ(comp.StoredCount(), 1u);

    comp.SetStopped(true);
    TCNC_Groups untouched = cvtest::BaseRecord(99);
    comp.Get_data(untouched);
    EXPECT_EQ(untouched.LineNumber, 99);

    comp.SetStopped(false);
    comp.SetStarted(false);
    feeder.next = 0;
    comp.Get_data(d);
    EXPECT_EQ(d.LineNumber, 1);
}

// ---------------------------------------------------------------------------------------------------
// The contour decision

TEST(CutterCompContour, Decisions) {
    using cvtest::MoveRecord;
    struct Case {
        const char* what;
        TCNC_Groups last, present, next;
        int32_t controlType;
        bool contour;
        double angle;
    };
    TCNC_Groups withF = MoveRecord(1, 20, 0);
    withF.Changed[fPrefix] = true;
    TCNC_Groups withS = MoveRecord(1, 20, 0);
    withS.Changed[sPrefix] = true;
    TCNC_Groups tangentArc = cvtest::ArcRecord(3, 20, 10, 10, 10); // leaves (10, 0) along +X
    // The angle is stored in the present record even when something else decides the result. A
    // reversal and a next move of only 0.00005 both give 180, but the first breaks the contour and
    // the second keeps it. Type 8 accepts 120 degrees, well over the limit of 30, and type 3 does
    // not. Type 9 tolerates a new feed but not a new spindle speed.
    const Case cases[] = {
        {"straight on", MoveRecord(1, 0, 0), MoveRecord(1, 10, 0), MoveRecord(1, 20, 0), 0, true, 0},
        {"square corner", MoveRecord(1, 0, 0), MoveRecord(1, 10, 0), MoveRecord(1, 10, 10), 0, false, 90},
        {"exact reversal is no contour", MoveRecord(1, 0, 0), MoveRecord(1, 10, 0), MoveRecord(1, 0, 0), 0,
         false, 180},
        {"a move too short to turn", MoveRecord(1, 0, 0), MoveRecord(1, 10, 0), MoveRecord(1, 10.00005, 0), 0,
         true, 180},
        {"120 degrees, controller type 8", MoveRecord(1, 0, 0), MoveRecord(1, 10, 0),
         MoveRecord(1, 10 - 5, 8.660254), 8, true, 120},
        {"120 degrees, controller type 3", MoveRecord(1, 0, 0), MoveRecord(1, 10, 0),
         MoveRecord(1, 10 - 5, 8.660254), 3, false, 120},
        {"new feed next", MoveRecord(1, 0, 0), MoveRecord(1, 10, 0), withF, 0, false, 0},
        {"new feed next, controller type 9", MoveRecord(1, 0, 0), MoveRecord(1, 10, 0), withF, 9, true, 0},
        {"spindle speed next", MoveRecord(1, 0, 0), MoveRecord(1, 10, 0), withS, 9, false, 0},
        {"tangent arc next", MoveRecord(1, 0, 0), MoveRecord(1, 10, 0), tangentArc, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCutter_comp comp;
        comp.SetContourAngle(30);
        comp.SetControlType(c.controlType);
        TCNC_Groups l = c.last, p = c.present, n = c.next;
        EXPECT_EQ(comp.CanContour(l, p, n), c.contour);
        EXPECT_NEAR(p.Angle, c.angle, 1e-3);
    }
}

TEST(CutterCompContour, TurboFeedCeiling) {
    TCutter_comp comp;
    comp.SetContourFeed(1000);
    comp.SetTurboMode(true);
    TCNC_Groups l = cvtest::MoveRecord(1, 0, 0), p = cvtest::MoveRecord(1, 10, 0),
                n = cvtest::MoveRecord(0, 20, 0);
    p.Values[fPrefix] = 1500;
    n.Values[fPrefix] = 1500;
    comp.CanContour(l, p, n);
    // The feed is held one below the contour feed of 1000, and the change is made in the record
    // passed in.
    EXPECT_EQ(p.Values[fPrefix], 999);
    EXPECT_EQ(n.Values[fPrefix], 1500); // a rapid keeps its feed
}

TEST_F(CutterCompStage, SharpCornerClearsContourBackThroughTheWindow) {
    comp.SetContourAngle(30);
    const double xs[] = {10, 20, 30};
    for (double x : xs)
        prog.Move(fnc_linear, x, 0);
    for (int y = 10; y <= 150; y += 10)
        prog.Move(fnc_linear, 30, y);
    const std::vector<TCNC_Groups> out = Deliver();
    ASSERT_GE(out.size(), 8u);
    EXPECT_TRUE(out[0].contour); // delivered first: upstream's flag
    // The corner at (30, 0) is found while records 1 and 2 are still held in the window, so both
    // lose their flag; record 0 has already left.
    EXPECT_FALSE(out[1].contour);
    EXPECT_FALSE(out[2].contour); // ends at the corner
    for (std::size_t k = 3; k < 8; ++k)
        EXPECT_TRUE(out[k].contour) << k;
}

// ---------------------------------------------------------------------------------------------------
// Whole programs through the pipeline: optimiser, corner stage, compensation, final blocks.

class CompPipeline : public ::testing::Test {
protected:
    // Data is pulled from the end: the harness asks comp, comp asks corner, and corner asks the
    // harness for optimised records.
    CompPipeline() {
        auto onError = [this](void*, int32_t pos, const std::string& s, const std::string& m) {
            errors.push_back({pos, s, m});
            harness.CycleStop();
        };
        corner.SetOnErrorEvent(onError);
        comp.SetOnErrorEvent(onError);
        corner.SetOnNextNotify([this](void*, TCNC_Groups& d) { harness.PullOptimised(d); });
        comp.SetOnNextCompNotify([this](void*, TCNC_Groups& d) {
            // After an error the handler has stopped the cycle, and this condition keeps comp from
            // drawing further records; d is then left as it was.
            if (harness.CycleState() == csRunning) corner.Get_data(d);
        });
        comp.SetMachine_Tools([] { return 4.0; });
        comp.SetLookAheadCount(30);
        // Read back from comp instead of repeating 30, so both stages keep the same depth even if
        // comp raises the value it is given.
        corner.SetLookAheadCount(comp.LookAhead());
        harness.SetLaterStages({[this](TCNC_Groups& d) { comp.Get_data(d); },
                                [this] {
                                    // Both stages go back to neither stopped nor started, the
                                    // state in which the next call begins a new run. The casts
                                    // give the braced list the single element type that a
                                    // range-for needs.
                                    for (TLookAheadStage* s : {static_cast<TLookAheadStage*>(&corner),
                                                               static_cast<TLookAheadStage*>(&comp)}) {
                                        s->SetStopped(false);
                                        s->SetStarted(false);
                                    }
                                },
                                {}});
    }
    std::vector<TCNC_data> Moves(const std::string& program) {
        harness.SetProgramText(program);
        std::vector<TCNC_data> moves;
        // Keeps only blocks with a G code from 0 to 3 and a known X, so lines that merely set
        // modes or end the program are not counted as moves.
        for (const TCNC_data& b : harness.RunProgram())
            if (b.G >= 0 && b.G <= 3 && b.X != NotGivenReal) moves.push_back(b);
        return moves;
    }

    TPipelineHarness harness;
    TCorner_Chamfer corner;
    TCutter_comp comp;
    std::vector<StageError> errors;
};

TEST_F(CompPipeline, SquareContourOffsetByTheToolRadius) {
    const std::vector<TCNC_data> moves = Moves("G21 G90 G17\n"
                                               "G0 X0 Y-10 Z5\n"
                                               "G1 G41 X0 Y0 F300\n"
                                               "Y10\n"
                                               "X10\n"
                                               "Y0\n"
                                               "X0\n"
                                               "G40 X0 Y-10\n"
                                               "M30\n");
    EXPECT_TRUE(errors.empty());
    // Numbering starts at 2 because the first program line only sets modes. The approach goes up x
    // = 0, in line with the first side, so it ends level with the programmed point at (-2, 0),
    // without the shift that a slanted approach brings.
    const struct {
        int32_t line;
        double x, y;
    } expected[] = {{2, 0, -10}, {3, -2, 0}, {4, -2, 12}, {5, 12, 12}, {6, 12, -2}, {7, 0, -2}, {8, 0, -10}};
    ASSERT_EQ(moves.size(), std::size(expected));
    for (std::size_t k = 0; k < moves.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(moves[k].LineNumber, expected[k].line);
        EXPECT_NEAR(moves[k].X, expected[k].x, 2e-3);
        EXPECT_NEAR(moves[k].Y, expected[k].y, 2e-3);
    }
}

TEST_F(CompPipeline, PocketWithRoundedCornersAndArcs) {
    // A pocket run anticlockwise with G41 (tool inside): a ",R" corner and an arc side.
    const std::vector<TCNC_data> moves = Moves("G21 G90 G17\n"
                                               "G0 X10 Y10 Z5\n"
                                               "G1 G41 X10 Y0 F300\n"
                                               "X40 ,R5\n"
                                               "Y20\n"
                                               "G3 X20 Y20 R10\n"
                                               "G1 X10 Y20\n"
                                               "Y10\n"
                                               "G40 X15 Y10\n"
                                               "M30\n");
    EXPECT_TRUE(errors.empty());
    // Every compensated move keeps a tool radius from the programmed walls: the round's offset is an
    // arc of radius 3 about (35, 5), the arc side's one of radius 8 about (30, 20).
    bool sawRound = false, sawArc = false;
    // The round of 5 sits in the corner (40, 0), so its centre is (35, 5) and its inside offset is
    // 5 - 2 = 3. The G3 from (40, 20) to (20, 20) with radius 10 is centred on (30, 20) and
    // offsets to 10 - 2 = 8.
    for (const TCNC_data& m : moves) {
        if (m.G == 3 && std::fabs(static_cast<double>(m.arcRadius) - 3) < 1e-3) {
            sawRound = true;
            EXPECT_NEAR(std::hypot(m.X - 35, m.Y - 5), 3, 2e-3);
        }
        if (m.G == 3 && std::fabs(static_cast<double>(m.arcRadius) - 8) < 1e-3) {
            sawArc = true;
            EXPECT_NEAR(std::hypot(m.X - 30, m.Y - 20), 8, 2e-3);
        }
        if (m.LineNumber == 5 && m.G == 1) {
            EXPECT_NEAR(m.X, 38, 2e-3); // right wall offset inwards
        }
    }
    // The arc checks inside the loop run only on matching arcs, so without these flags a path with
    // no arcs at all would pass them.
    EXPECT_TRUE(sawRound);
    EXPECT_TRUE(sawArc);
}

TEST_F(CompPipeline, StageErrorStopsTheRun) {
    // The round of 6 does not fit on sides 5 long. The error handler stops the cycle, so exactly
    // one error is expected although more program lines follow.
    Moves("G21 G90\nG0 X0 Y0\nG1 X5 Y0 F100 ,R6\nY5\nX0\nM30\n");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], (StageError{3, "Chamfer or Corner R Error", "General calculation error"}));
    EXPECT_EQ(harness.CycleState(), csStopped);
}

} // namespace
