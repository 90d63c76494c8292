/*
 * Turns small lists of parsed moves into drawn path segments and compares their ends, kinds and
 * warnings. A Rig joins the list, machine data and offsets to one path object; a test fills the
 * list, sets the offsets and then calls Rebuild. Segments are in machine coordinates, that is
 * program position plus datum. A move that leaves the machine's travel or cannot be drawn ends the
 * path with a log entry.
 */
#include "interpreter/ProgInfoPath.h"

#include "core/OffsetData.h"
#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsets.h"
#include "interpreter/ParsedOutput.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double N = NotGivenReal;

// A machine of 400 x 300 x 200 mm travel on the minus side of its zero point.
struct Rig {
    // The path refers to these members by address and owns none of them. They are declared before
    // it, so they are destroyed after it.
    TRead_Machinedata_file machine;
    TParsedList list;
    TWorkOffsets work;
    TToolOffsets tools;
    TProgInfoPath path;

    Rig() {
        auto& c = machine.Machine_Capability;
        c.Travel_X_neg = -400, c.Travel_Y_neg = -300, c.Travel_Z_neg = -200;
        machine.Tool_Change = {};
        machine.Tool_Change.X = -10, machine.Tool_Change.Y = -20, machine.Tool_Change.Z = -5;
        work.SetCount(2);
        // Selects the work offset that CurrentData returns, which Datum and the offset test write
        // to.
        work.SetCurrentIndex(1);
        tools.SetCount(3);
        path.ParsedData = &list;
        path.MachineData = &machine;
        path.OffsetData = &work;
        path.ToolData = &tools;
    }
    // Builds a move with arc data and M marked as not given. The reference stays usable after the
    // item is moved into the list, because only the pointer changes hands, so callers can still
    // set M, T or Plane.
    TParsedObj& Add(int32_t G, double X, double Y, double Z, int32_t Line) {
        auto item = std::make_unique<TParsedObj>();
        item->G = G, item->X = X, item->Y = Y, item->Z = Z, item->LineNumber = Line;
        item->I = item->J = item->K = item->R = N;
        item->ArcAngle = N;
        item->M = NotGivenWord;
        TParsedObj& ref = *item;
        list.AddItem(std::move(item));
        return ref;
    }
    // R is a fixed 5 whatever the real radius is, so the expected chord counts hold only if the
    // radius comes from the centre I, J.
    TParsedObj& Arc(int32_t G, double X, double Y, double I, double J, double Angle, int32_t Line) {
        TParsedObj& a = Add(G, X, Y, N, Line);
        a.I = I, a.J = J, a.K = N, a.R = 5;
        a.ArcAngle = Angle;
        a.Plane = 17;
        return a;
    }
    void Datum(double X, double Y, double Z) {
        work.CurrentData()->XReal = X, work.CurrentData()->YReal = Y, work.CurrentData()->ZReal = Z;
        // The path keeps its own DatumPos, so new offset values have to be taken over before a
        // rebuild.
        path.UpdateOffsets();
    }
    size_t Count(TPathKind Kind) const {
        size_t n = 0;
        for (const auto& s : path.Segments)
            n += s.Kind == Kind;
        return n;
    }
};

} // namespace

TEST(ProgInfoPath, AMoveOutOfTheBoxIsLoggedAndEndsTheDrawing) {
    Rig r;
    r.Datum(-200, -150, -50);
    r.Add(0, 0, 0, 0, 1);
    r.Add(1, 50, 0, 0, 2);
    r.Add(1, 250, 0, 0, 3); // X + datum = 50: beyond the plus end
    r.Add(1, 0, 0, 0, 4);
    r.path.Rebuild();
    ASSERT_TRUE(r.path.ErrorWinVisible);
    const std::vector<std::string> log = {
        "G1 Linear move exceeds limits. Line: 3",
        std::string(65, '-'),
        "The X axis move from: X50.000 to: X250.000",
        "Exceeds machine limits by: 50.000",
        std::string(65, '-'),
        " ",
        "Adjust work offsets so that program is within machine working envelope"};
    EXPECT_EQ(r.path.WarningLog, log);
    ASSERT_EQ(r.path.Segments.size(), 3U); // nothing after the failed move
    EXPECT_TRUE(r.path.Segments.back().Wide);
    EXPECT_EQ(r.path.Segments.back().Kind, pkWarning);
    // X50 plus the datum of -200.
    EXPECT_FLOAT_EQ(r.path.Segments[1].B[0], -150);
}

TEST(ProgInfoPath, SizesOfListAndTheArcsHint) {
    Rig r;
    // A single move has nothing to join it to and leaves no segments.
    r.Add(0, -10, -10, -10, 1);
    r.path.Rebuild();
    EXPECT_TRUE(r.path.Segments.empty());
    EXPECT_FALSE(r.path.ArcsHintVisible);

    Rig big;
    // One line short of the threshold, so that the arc added below brings the list exactly to it.
    for (int i = 0; i < TProgInfoPath::ArcsAsLinesFrom - 1; ++i)
        big.Add(1, -1 - i % 50, -100, -1, i + 1);
    // A half circle of radius 15 is about 47 mm long and would normally take about 47 chords. At
    // this list size it becomes one line, which is why segments and list items are equal in
    // number.
    big.Arc(2, -79, -100, -64, -100, 180, 99999); // from X-49

    big.path.Rebuild();
    EXPECT_TRUE(big.path.ArcsHintVisible);
    EXPECT_EQ(big.path.Segments.size(), static_cast<size_t>(TProgInfoPath::ArcsAsLinesFrom));
    EXPECT_FALSE(big.path.ErrorWinVisible);
}

TEST(ProgInfoPath, ArcsGetOneChordPerMillimetreAndAtLeastOne) {
    // Arc length is radius times angle, cut into 1 mm chords. Radius 10/pi over 180 degrees gives
    // 10 mm and 10 chords. Angle 0 counts as a full turn, so radius 10/(2 pi) gives 10 as well. A
    // 0.3 mm arc would round down to nothing and still gets one.
    struct Case {
        const char* name;
        double radius, angle;
        size_t chords;
    } cases[] = {
        {"10 mm of arc", 10 / std::numbers::pi, 180, 10},
        {"full circle from angle 0", 10 / (2 * std::numbers::pi), 0, 10},
        {"0.3 mm of arc", 0.3 / std::numbers::pi, 180, 1},
    };
    for (const Case& c : cases) {
        Rig r;
        r.Add(0, -100, -100, -10, 1);
        r.Arc(2, -100 - 2 * c.radius, -100, -100 - c.radius, -100, c.angle, 2);
        r.path.Rebuild();
        EXPECT_EQ(r.Count(pkCircular), c.chords) << c.name;
        EXPECT_FALSE(r.path.DoneWarning) << c.name;
    }
}

TEST(ProgInfoPath, ReferenceReturnsToolChangesAndOddArcsAreDrawnAndReported) {
    Rig r;
    r.Add(0, -10, -10, -10, 1);
    r.Add(28, -10, -10, -5, 2);
    // A tool change line without axis words: the position comes from the machine's tool change
    // point.
    TParsedObj& change = r.Add(0, N, N, N, 3);
    change.M = 6;
    change.T = 2;
    r.Add(1, -30, -30, -30, 4);
    r.Add(2, -40, -30, -30, 5); // an arc without centre data: a line
    r.path.Rebuild();
    ASSERT_FALSE(r.path.DoneWarning);
    // G28: to the intermediate point, then to the machine's zero point.
    const auto& zero = r.path.Segments[2];
    EXPECT_FLOAT_EQ(zero.B[0], 0);
    EXPECT_FLOAT_EQ(zero.B[2], 0);
    EXPECT_EQ(r.Count(pkToolChange), 1U);
    const auto& toolChange = r.path.Segments[4];
    EXPECT_EQ(toolChange.Kind, pkToolChange);
    EXPECT_FLOAT_EQ(toolChange.B[1], -20);
    // The move after M6 starts at the tool change position.
    EXPECT_FLOAT_EQ(r.path.Segments[5].A[1], -20);
    // The arc without centre data is drawn straight but keeps the circular kind.
    EXPECT_EQ(r.path.Segments.back().Kind, pkCircular);

    Rig out;
    out.Add(0, -10, -10, -10, 1);
    // X10 lies beyond the plus end, so the intermediate point alone fails the move, although the
    // zero point itself can be reached.
    out.Add(28, 10, -10, -10, 2);
    out.path.Rebuild();
    ASSERT_TRUE(out.path.DoneWarning);
    EXPECT_EQ(out.path.WarningLog.front(), "G28 Linear move exceeds limits. Line: 2");

    Rig plane;
    plane.Add(0, -10, -10, -10, 1);
    plane.Arc(2, -20, -10, -15, -10, 180, 2).Plane = 16;
    plane.path.Rebuild();
    ASSERT_TRUE(plane.path.DoneWarning);
    EXPECT_EQ(plane.path.WarningLog.front(), "G16 Arc plane is not G17, G18 or G19. Line: 2");
}

TEST(ProgInfoPath, DatumFollowsTheActiveOffsetsAndToolLengths) {
    Rig r;
    TWorkOffsetData& w = *r.work.CurrentData();
    // The real and VR offsets differ on each axis, so a mix-up of the two sets would show in
    // DatumPos.
    w.XReal = -100, w.YReal = -100, w.ZReal = -100;
    w.XVR = -50, w.YVR = -60, w.ZVR = -70;
    r.tools.GetItemData(2)->ZOffsetReal = 30;
    r.tools.GetItemData(2)->ZOffsetVR = 20;
    r.work.SetVROffsets(true);
    r.tools.SetVROffsets(true);
    r.path.UpdateOffsets();
    EXPECT_FLOAT_EQ(r.path.DatumPos[0], -50);
    EXPECT_FLOAT_EQ(r.path.DatumPos[2], -70);
    // Adds the VR tool length to the VR datum: -70 + 20 = -50. The real length of 30 would give
    // -40.
    r.path.ApplyToolOffset(2);
    EXPECT_FLOAT_EQ(r.path.DatumPos[2], -50);

    r.Add(0, 0, 0, 0, 1);
    TParsedObj& change = r.Add(0, N, N, N, 2);
    change.M = 6, change.T = 2;
    // With tool offsets off, the rebuild ignores T2 and also drops the length applied by hand
    // above. Switched on again, it reaches -50 and not -30, so lengths do not pile up from one
    // rebuild to the next.
    r.path.UseToolOffsets = false;
    r.path.Rebuild();
    EXPECT_FLOAT_EQ(r.path.DatumPos[2], -70);
    r.path.UseToolOffsets = true;
    r.path.Rebuild();
    EXPECT_FLOAT_EQ(r.path.DatumPos[2], -50);
}
