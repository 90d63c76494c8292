#include "interpreter/CircularExpand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace {

// A modal record as the absolute stage leaves it: absolute end point and centre, signed sweep.
struct Rec {
    TCNC_Groups r;
    Rec() {
        r.Clear();
        r.groups[group01] = fnc_linear;
        r.groups[group02] = fnc_PlaneSelectXY;
        r.groups[group03] = fnc_absolute;
        r.groups[group06] = fnc_metric;
        r.groups[group09] = fnc_deactivate;
        r.LineNumber = 1;
    }
    Rec& Motion(int32_t g) {
        r.groups[group01] = g;
        return *this;
    }
    Rec& Plane(int32_t p) {
        r.groups[group02] = p;
        return *this;
    }
    Rec& Word(int kind, double v, bool given = true) {
        r.Values[kind] = v;
        r.Changed[kind] = given;
        return *this;
    }
    Rec& At(double x, double y, double z, bool given = true) {
        return Word(xPrefix, x, given).Word(yPrefix, y, given).Word(zPrefix, z, given);
    }
    Rec& Centre(double i, double j, double k) {
        r.Values[iprefix] = i;
        r.Values[jPrefix] = j;
        r.Values[kprefix] = k;
        return *this;
    }
    Rec& Sweep(double degrees) {
        r.Values[arcAngle] = degrees;
        r.Values[arcRadius] = 10;
        r.Changed[arcRadius] = true;
        return *this;
    }
    operator TCNC_Groups() const { return r; }
};

// The stage with a scripted upstream: each pull takes the next queued record, or leaves the record
// untouched when the queue is empty, as the control core does when the cycle is not running.
struct Stage {
    TCircularExpand arc;
    std::deque<TCNC_Groups> upstream;
    int pulls = 0;
    Stage() {
        arc.SetOnNextCycleNotify([this](void*, TCNC_Groups& d) {
            ++pulls;
            if (upstream.empty()) return;
            d = upstream.front();
            upstream.pop_front();
        });
    }
    std::vector<TCNC_Groups> Drain() {
        std::vector<TCNC_Groups> out;
        TCNC_Groups d;
        while (arc.Get_data(d))
            out.push_back(d);
        return out;
    }
    // Start point of the next arc: a straight move to (x, y, z) passed through.
    void From(double x, double y, double z) {
        upstream.push_back(Rec().At(x, y, z));
        Drain();
    }
};

double V(const TCNC_Groups& r, int kind) {
    return static_cast<double>(r.Values[kind]);
}

// The quarter arc of the examples: G02 from (10, 0) about (0, 0), 90 degrees clockwise, to (0, -10).
TCNC_Groups QuarterArc() {
    return Rec()
        .Motion(fnc_clockwise)
        .At(0, -10, 0, false)
        .Word(xPrefix, 0)
        .Word(yPrefix, -10)
        .Centre(0, 0, 0)
        .Sweep(90);
}

TEST(CircularExpand, QuarterArcGivesEightyChordsOfTheSetLength) {
    Stage s;
    s.arc.SetExpandArcs(true);
    s.From(10, 0, 0);
    s.upstream.push_back(QuarterArc());
    const auto out = s.Drain();

    // 15.708 mm / 0.2 mm = 78 steps: the start, 78 chords and the exact end point.
    ASSERT_EQ(out.size(), 80u);
    for (const auto& r : out) {
        EXPECT_EQ(r.groups[group01], fnc_linear);
        EXPECT_TRUE(r.Changed[xPrefix] && r.Changed[yPrefix]);
        EXPECT_EQ(r.Cycle_description, "Arc to linear expansion-chord length:0.200mm");
        EXPECT_NEAR(std::hypot(V(r, xPrefix), V(r, yPrefix)), 10.0, 1e-5);
    }
    EXPECT_NEAR(V(out[0], xPrefix), 10, 1e-6);
    EXPECT_NEAR(V(out[0], yPrefix), 0, 1e-6);
    EXPECT_NEAR(V(out[78], xPrefix), 0, 1e-5);
    EXPECT_NEAR(V(out[78], yPrefix), -10, 1e-5);
    EXPECT_EQ(V(out[79], xPrefix), 0);
    EXPECT_EQ(V(out[79], yPrefix), -10);
    // Clockwise from 0 degrees: the chords run through the fourth quadrant, each at least 0.2 mm.
    for (size_t n = 1; n <= 78; ++n) {
        EXPECT_LE(V(out[n], yPrefix), V(out[n - 1], yPrefix));
        EXPECT_GE(std::hypot(V(out[n], xPrefix) - V(out[n - 1], xPrefix),
                             V(out[n], yPrefix) - V(out[n - 1], yPrefix)),
                  0.2 - 1e-4);
    }
}

// An arc of too many chords is refused with the chord length as set, however short it is.
TEST(CircularExpand, TheChordLimitErrorShowsTheChordLengthAsSet) {
    const struct {
        double chord;
        const char* shown;
    } cases[] = {{0.0001, "0.0001mm"}, {0.00002, "0.00002mm"}, {0.001, "0.001mm"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        Stage s;
        s.arc.SetExpandArcs(true);
        s.arc.SetMinimumChordLength(c.chord);
        std::vector<std::string> errors;
        s.arc.SetOnErrorEvent([&](void*, int32_t, const std::string& text, const std::string& message) {
            errors.push_back(text + "|" + message);
        });
        // A full circle of radius 1000: 6283 mm, over 2,000,000 chords of each length.
        s.From(1000, 0, 0);
        s.upstream.push_back(
            Rec().Motion(fnc_clockwise).Word(xPrefix, 1000).Word(yPrefix, 0).Centre(0, 0, 0).Sweep(360));
        s.Drain();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0],
                  std::string("Arc Expansion Error|The arc needs more than 2000000 chords of ") + c.shown);
    }
}

TEST(CircularExpand, WhichArcsAreExpanded) {
    const struct {
        const char* name;
        bool expandArcs;
        TCNC_Groups record;
        size_t records;
        int32_t motion; // of the first record
    } cases[] = {
        {"XY arc, expansion off: passes through", false, QuarterArc(), 1, fnc_clockwise},
        {"XY arc, expansion on", true, QuarterArc(), 80, fnc_linear},
        {"YZ arc, expansion off: always expanded", false,
         Rec()
             .Motion(fnc_counterClockwise)
             .Plane(fnc_PlaneSelectYZ)
             .At(10, 10, -10, false)
             .Word(yPrefix, 10)
             .Word(zPrefix, -10)
             .Centre(0, 10, 0)
             .Sweep(-90),
         80, fnc_linear},
        {"F word only: not expanded", true,
         [] {
             TCNC_Groups r = QuarterArc();
             r.Changed[xPrefix] = r.Changed[yPrefix] = r.Changed[arcRadius] = false;
             r.Changed[fPrefix] = true;
             return r;
         }(),
         1, fnc_clockwise},
        {"shorter than a chord: one straight move", true,
         Rec()
             .Motion(fnc_clockwise)
             .At(10, 0, 0, false)
             .Word(xPrefix, 9.99)
             .Word(yPrefix, -0.1)
             .Centre(0, 0, 0)
             .Sweep(0.5),
         1, fnc_linear},
        {"zero sweep: one straight move", true,
         Rec().Motion(fnc_clockwise).At(10, 0, 0, false).Word(xPrefix, 10).Centre(0, 0, 0).Sweep(0), 1,
         fnc_linear},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        s.arc.SetExpandArcs(c.expandArcs);
        s.From(10, 0, 0);
        s.upstream.push_back(c.record);
        const auto out = s.Drain();
        ASSERT_EQ(out.size(), c.records);
        EXPECT_EQ(out.front().groups[group01], c.motion);
        EXPECT_EQ(V(out.back(), xPrefix), V(c.record, xPrefix));
        EXPECT_EQ(V(out.back(), yPrefix), V(c.record, yPrefix));
        EXPECT_EQ(V(out.back(), zPrefix), V(c.record, zPrefix));
    }
}

TEST(CircularExpand, HelixClimbsAnEqualShareEveryChordInEachPlane) {
    // First plane axis 10 -> 0, second 0 -> -10 about the origin, the axis across 0 -> -7.8.
    const struct {
        int32_t plane;
        int first, second, across;
    } planes[] = {
        {fnc_PlaneSelectXY, xPrefix, yPrefix, zPrefix},
        {fnc_PlaneSelectXZ, xPrefix, zPrefix, yPrefix},
        {fnc_PlaneSelectYZ, yPrefix, zPrefix, xPrefix},
    };
    for (const auto& p : planes) {
        SCOPED_TRACE(p.plane);
        Stage s; // expansion off: a helix is expanded all the same
        TCNC_Groups start = Rec().At(0, 0, 0);
        start.Values[p.first] = 10;
        s.upstream.push_back(start);
        s.Drain();

        TCNC_Groups helix = Rec().Motion(fnc_clockwise).Plane(p.plane).Centre(0, 0, 0).Sweep(90);
        helix.Values[p.first] = 0;
        helix.Values[p.second] = -10;
        helix.Values[p.across] = -7.8;
        helix.Changed[p.first] = helix.Changed[p.second] = helix.Changed[p.across] = true;
        s.upstream.push_back(helix);
        const auto out = s.Drain();

        ASSERT_EQ(out.size(), 80u);
        EXPECT_EQ(V(out[0], p.across), 0); // the first point keeps the start
        for (size_t n = 1; n <= 78; ++n)
            EXPECT_NEAR(V(out[n], p.across), -7.8 * static_cast<double>(n) / 78.0, 1e-9);
        EXPECT_NEAR(V(out[78], p.first), 0, 1e-5);
        EXPECT_NEAR(V(out[78], p.second), -10, 1e-5);
        EXPECT_EQ(V(out[79], p.across), -7.8);
        for (const auto& r : out)
            EXPECT_TRUE(r.Changed[xPrefix] && r.Changed[yPrefix] && r.Changed[zPrefix]);
    }
}

TEST(CircularExpand, CylinderModeSwitchesExpansionOnForLaterArcs) {
    Stage s;
    s.From(10, 0, 0);
    TCNC_Groups wrapped = Rec().At(10, 0, 0);
    wrapped.CylinderMode = XCylinderMode;
    s.upstream.push_back(wrapped);
    s.upstream.push_back(QuarterArc()); // cylinder mode has ended by now
    EXPECT_EQ(s.Drain().size(), 81u);
    EXPECT_TRUE(s.arc.ExpandArcs());
}

TEST(CircularExpand, NothingFromUpstreamKeepsTheStartPoint) {
    Stage s;
    s.arc.SetExpandArcs(true);
    s.From(10, 0, 0);

    // The upstream has nothing (the cycle is not running): no record comes out and the start point
    // of the next arc is not moved to 0, 0, 0.
    TCNC_Groups data = Rec().At(7, 7, 7);
    EXPECT_FALSE(s.arc.Get_data(data));
    EXPECT_EQ(V(data, xPrefix), 7);
    EXPECT_EQ(s.arc.StoreCount(), 0);
    EXPECT_EQ(s.arc.Last_X, 10);

    s.upstream.push_back(QuarterArc());
    const auto out = s.Drain();
    ASSERT_EQ(out.size(), 80u);
    EXPECT_NEAR(V(out[0], xPrefix), 10, 1e-6);
    EXPECT_NEAR(V(out[0], yPrefix), 0, 1e-6);
}

TEST(CircularExpand, ResetDropsTheStoreAndPullsAgain) {
    Stage s;
    s.arc.SetExpandArcs(true);
    s.From(10, 0, 0);
    s.upstream.push_back(QuarterArc());
    TCNC_Groups d;
    ASSERT_TRUE(s.arc.Get_data(d));
    EXPECT_EQ(s.arc.StoreCount(), 79);

    s.arc.Reset();
    EXPECT_EQ(s.arc.StoreCount(), 0);
    EXPECT_EQ(s.arc.Last_Y, -10); // kept
    s.upstream.push_back(Rec().At(1, 2, 3));
    const int pulls = s.pulls;
    ASSERT_TRUE(s.arc.Get_data(d));
    EXPECT_EQ(s.pulls, pulls + 1);
    EXPECT_EQ(V(d, xPrefix), 1);
    EXPECT_EQ(s.arc.StoreCount(), 0);
}

} // namespace
