/*
 * Runs records through TCorner_Chamfer as a pipeline stage: ProgramBuilder makes the records, the
 * stage pulls them through its next-record callback, and StageFeeder gathers the output and the
 * errors. The checks cover the records inserted at a corner, the source line numbers they carry,
 * which records are lost on an error, and the decision returned by CanDo, which is called directly
 * without a feeder. Corner amounts sit on the move that ends at the corner, so the stage needs the
 * following move before it can cut either one.
 */
#include "interpreter/CornerChamfer.h"

#include "interpreter/tests/support/StageFeeder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cvtest::StageError;

namespace {

constexpr const char* CornerError = "Chamfer or Corner R Error";

struct Expected {
    int32_t line;
    int32_t g;
    double x, y;
    // Only i is compared with NotGivenReal, so a row that gives i has to give j too.
    double i = NotGivenReal, j = NotGivenReal; // arc centre when given
};

void ExpectPath(const std::vector<TCNC_Groups>& out, const std::vector<Expected>& path) {
    ASSERT_EQ(out.size(), path.size());
    for (std::size_t k = 0; k < path.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "record " << k);
        EXPECT_EQ(out[k].LineNumber, path[k].line);
        EXPECT_EQ(out[k].groups[group01], path[k].g);
        EXPECT_NEAR(static_cast<double>(out[k].Values[xPrefix]), path[k].x, 2e-3);
        EXPECT_NEAR(static_cast<double>(out[k].Values[yPrefix]), path[k].y, 2e-3);
        if (path[k].i != NotGivenReal) {
            EXPECT_NEAR(static_cast<double>(out[k].Values[iprefix]), path[k].i, 2e-3);
            EXPECT_NEAR(static_cast<double>(out[k].Values[jPrefix]), path[k].j, 2e-3);
        }
    }
}

struct CornerRig {
    CornerRig() {
        corner.SetLookAheadCount(5);
        corner.SetOnNextNotify([this](void*, TCNC_Groups& d) { feeder.Pull(d); });
        feeder.CollectErrorsOf(corner);
    }
    // The next-record callback holds this object's address, so a copy would still pull from the
    // feeder of the rig it was copied from.
    CornerRig(const CornerRig&) = delete;
    CornerRig& operator=(const CornerRig&) = delete;

    std::vector<TCNC_Groups> Deliver() {
        feeder.program = prog.records;
        return feeder.RunAll(corner);
    }

    TCorner_Chamfer corner;
    cvtest::ProgramBuilder prog;
    cvtest::StageFeeder feeder;
};

TEST(CornerChamferStage, RoundsAndChamfersInsertedBetweenMoves) {
    struct Case {
        const char* what;
        double round, chamfer, secondY;
        std::vector<Expected> path;
    };
    const Case cases[] = {
        {"round, left turn", 2, 0, 10, {{1, 1, 8, 0}, {1, 3, 10, 2, 8, 2}, {2, 1, 10, 10}}},
        {"round, right turn", 2, 0, -10, {{1, 1, 8, 0}, {1, 2, 10, -2, 8, -2}, {2, 1, 10, -10}}},
        {"chamfer", 0, 2, 10, {{1, 1, 8, 0}, {1, 1, 10, 2}, {2, 1, 10, 10}}},
        {"both: chamfered", 2, 1, 10, {{1, 1, 9, 0}, {1, 1, 10, 1}, {2, 1, 10, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CornerRig rig;
        TCNC_Groups& first = rig.prog.Move(fnc_linear, 10, 0);
        first.CornerR = c.round;
        first.Chamfer = c.chamfer;
        rig.prog.Move(fnc_linear, 10, c.secondY);
        ExpectPath(rig.Deliver(), c.path);
        EXPECT_TRUE(rig.feeder.errors.empty());
    }
}

TEST(CornerChamferStage, AnArcAfterARoundStartsOnItsOwnCircle) {
    CornerRig rig;
    rig.prog.Move(fnc_linear, 10, 0).CornerR = 2;
    rig.prog.Arc(fnc_counterClockwise, 0, 10, 0, 0); // leaves (10, 0) upwards
    const std::vector<TCNC_Groups> out = rig.Deliver();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2].LineNumber, 2);
    EXPECT_EQ(out[2].groups[group01], fnc_counterClockwise);
    // The arc record starts where the round ended, which lies on the programmed circle.
    const double sx = static_cast<double>(out[1].Values[xPrefix]);
    const double sy = static_cast<double>(out[1].Values[yPrefix]);
    // A round of 2 inside the circle of radius 10 has its centre at (7.746, 2) and ends at (9.682,
    // 2.5), which is 10 from the origin.
    EXPECT_NEAR(std::hypot(sx, sy), 10, 1e-3);
    // Centre and end are compared exactly, because moving the arc's start must leave the
    // programmed numbers as they were.
    EXPECT_EQ(out[2].Values[iprefix], 0);
    EXPECT_EQ(out[2].Values[xPrefix], 0);
    EXPECT_EQ(out[2].Values[yPrefix], 10);
}

TEST(CornerChamferStage, Failures) {
    struct Case {
        const char* what;
        std::function<void(cvtest::ProgramBuilder&)> build;
        std::vector<StageError> errors;
        std::vector<int32_t> lines;
    };
    // A failed corner loses the move that carries it, except on the last move, where the record is
    // still delivered. Where two rounds share a line, the second has only what the first leaves: 4
    // - 3 = 1 is too little for another 3, while 7 - 3 = 4 is enough.
    const Case cases[] = {
        {"round of 6 on lines 5 long: dropped",
         [](auto& p) {
             p.Move(fnc_linear, 5, 0).CornerR = 6;
             p.Move(fnc_linear, 5, 5);
         },
         {{1, CornerError, "General calculation error"}},
         {2}},
        {"chamfer beyond the arc's sweep",
         [](auto& p) {
             p.Move(fnc_linear, 10, 0).Chamfer = 2;
             p.Arc(fnc_counterClockwise, 9.961947, 0.871557, 0, 0); // 5 degrees of radius 10
         },
         {{1, CornerError, "The move distance is less than the chamfer or corner R amount"}},
         {2}},
        {"round on the last move: passes",
         [](auto& p) {
             p.Move(fnc_linear, 5, 0);
             p.Move(fnc_linear, 10, 0).CornerR = 2;
         },
         {{2, CornerError, "No move follows the chamfer or corner R"}},
         {1, 2}},
        {"two rounds overlapping on one short line",
         [](auto& p) {
             p.Move(fnc_linear, 10, 0).CornerR = 3;
             p.Move(fnc_linear, 10, 4).CornerR = 3; // 4 long, both rounds take 3 of it
             p.Move(fnc_linear, 0, 4);
         },
         {{2, CornerError, "The move distance is less than the chamfer or corner R amount"}},
         {1, 3}},
        {"two rounds sharing a line that is long enough",
         [](auto& p) {
             p.Move(fnc_linear, 10, 0).CornerR = 3;
             p.Move(fnc_linear, 10, 7).CornerR = 3;
             p.Move(fnc_linear, 0, 7);
         },
         {},
         {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CornerRig rig;
        c.build(rig.prog);
        const std::vector<TCNC_Groups> out = rig.Deliver();
        EXPECT_EQ(rig.feeder.errors, c.errors);
        EXPECT_EQ(cvtest::DistinctLineNumbers(out), c.lines);
    }
}

TEST(CornerChamferStage, ContourDecision) {
    using cvtest::MoveRecord;
    struct Case {
        const char* what;
        TCNC_Groups present, next;
        int32_t controlType;
        bool contour;
    };
    TCNC_Groups withF = MoveRecord(1, 20, 0);
    withF.Changed[fPrefix] = true;
    // The 90 degree corner exceeds the contour angle of 30 set below, so its result depends on the
    // controller type: 7 contours it, 0 and 10 do not. A new feed breaks the contour for type 9
    // here, whereas CanContour of the compensation stage accepts it for that type.
    const Case cases[] = {
        {"straight feed moves", MoveRecord(1, 10, 0), MoveRecord(1, 20, 0), 0, true},
        {"rapids are never contoured", MoveRecord(0, 10, 0), MoveRecord(0, 20, 0), 0, false},
        {"new feed, even for controller type 9", MoveRecord(1, 10, 0), withF, 9, false},
        {"square corner", MoveRecord(1, 10, 0), MoveRecord(1, 10, 10), 0, false},
        {"square corner, controller type 7", MoveRecord(1, 10, 0), MoveRecord(1, 10, 10), 7, true},
        {"square corner, controller type 10", MoveRecord(1, 10, 0), MoveRecord(1, 10, 10), 10, false},
        {"exact reversal", MoveRecord(1, 10, 0), MoveRecord(1, 0, 0), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCorner_Chamfer corner;
        corner.SetContourAngle(30);
        corner.SetControlType(c.controlType);
        TCNC_Groups l = MoveRecord(1, 0, 0), p = c.present, n = c.next;
        EXPECT_EQ(corner.CanDo(l, p, n), c.contour);
    }
}

} // namespace
