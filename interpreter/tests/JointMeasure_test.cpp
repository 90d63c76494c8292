#include "interpreter/JointMeasure.h"

#include "interpreter/CornerChamfer.h"
#include "interpreter/CutterComp.h"
#include "interpreter/JointAngle.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// The measure as plainly written: unit directions to both neighbours, the angle between them.
Vector Direction(const Vector& to, const Vector& from, double& dist) {
    const double dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (dist < 0.0001) {
        dist = 0;
        return {};
    }
    return {dx / dist, dy / dist, dz / dist};
}

double PlainAngleDegrees(const Vector& u, const Vector& w) {
    return Radians_Degrees(AngleBetween3D(u, w));
}

TJointMeasure Plain(const Vector& L, const Vector& P, const Vector& N, bool PresentIsArc, bool NextIsArc) {
    TJointMeasure j;
    const Vector u = Direction(L, P, j.dist1);
    const Vector w = Direction(N, P, j.dist2);
    j.Degenerate = !(j.dist1 > 0) || !(j.dist2 > 0);
    double angle = j.Degenerate ? 0.0 : PlainAngleDegrees(u, w);
    if (PresentIsArc) angle = std::fabs(90.0 - std::fabs(angle));
    if (NextIsArc) angle = std::fabs(90.0 - std::fabs(angle));
    if (!PresentIsArc && !NextIsArc) angle = std::fabs(180.0 - std::fabs(angle));
    j.angle = angle;
    return j;
}

uint64_t Bits(double v) {
    return std::bit_cast<uint64_t>(v);
}

struct Joint {
    Vector L, P, N;
    bool PresentIsArc = false, NextIsArc = false;
};

void ExpectSameBits(const TJointMeasure& got, const TJointMeasure& want) {
    EXPECT_EQ(Bits(got.angle), Bits(want.angle)) << got.angle << " against " << want.angle;
    EXPECT_EQ(Bits(got.dist1), Bits(want.dist1));
    EXPECT_EQ(Bits(got.dist2), Bits(want.dist2));
    EXPECT_EQ(got.Degenerate, want.Degenerate);
}

void ExpectPlain(const Joint& j, bool first = false) {
    TJointInput in;
    in.L = j.L;
    in.P = j.P;
    in.N = j.N;
    in.arcs = (j.PresentIsArc ? TJointInput::PresentIsArc : 0) | (j.NextIsArc ? TJointInput::NextIsArc : 0);
    ExpectSameBits(first ? MeasureNewJointAt(in) : MeasureJointAt(in),
                   Plain(j.L, j.P, j.N, j.PresentIsArc, j.NextIsArc));
}

double& Coordinate(Joint& j, int k) {
    Vector& v = k < 3 ? j.L : k < 6 ? j.P : j.N;
    return k % 3 == 0 ? v.x : k % 3 == 1 ? v.y : v.z;
}

// Every kind of joint a program makes, the same shapes again elsewhere, and random ones.
std::vector<Joint> Joints() {
    const double tiny = 0.00004, ulp = std::numeric_limits<double>::denorm_min();
    std::vector<Joint> joints = {
        {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}},                 // straight on
        {{0, 0, 0}, {10, 0, 0}, {0, 0, 0}},                  // reversal
        {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}},                // square corner
        {{0, 0, 0}, {10, 0, 0}, {10, 0, -2}},                // plunge at the end of a line
        {{10, 0, 5}, {10, 0, 0}, {20, 0, 0}},                // Z move, then a line
        {{10, 0, 0}, {10, 0, 0}, {20, 5, 0}},                // move that goes nowhere behind
        {{0, 0, 0}, {10, 0, 0}, {10 + tiny, 0, 0}},          // too short ahead
        {{10, -tiny, 0}, {10, 0, 0}, {10, 0, 0}},            // both too short
        {{-0.0, 0, 0}, {0, 0, 0}, {0, 5, -0.0}},             // signed zeros
        {{0, 0, 0}, {ulp, 0, 0}, {-ulp, 0, 0}},              // the smallest steps
        {{0, 3, 0}, {3, 3, 0}, {3, 0, 0}, true, false},      // tangent arc end into a line
        {{0, 3, 0}, {3, 3, 0}, {6, 3, 0}, true, false},      // arc ending across a line
        {{0, 0, 0}, {10, 0, 0}, {10, 3, 0}, false, true},    // line into a tangent arc
        {{0, 0, 0}, {10, 0, 0}, {7, 0, 0}, false, true},     // line into an arc across it
        {{5, 5, 0}, {8, 5, 0}, {11, 5, 0}, true, true},      // S bend of two tangent arcs
        {{5, 5, 0}, {8, 5, 0}, {8, 9, 0}, true, true},       // arcs meeting at a corner
        {{5, 5, 0}, {8, 5, -1}, {8, 9, -1}, true, true},     // helical arcs
        {{13, 10, 0}, {37, 10, 0}, {37, 13, 0}, false, true} // a contour cell's corner
    };
    // The same corner shapes again, moved by whole cells: exactly the same directions.
    const std::size_t shapes = joints.size();
    for (std::size_t k = 0; k < shapes; ++k) {
        Joint moved = joints[k];
        for (Vector* v : {&moved.L, &moved.P, &moved.N}) {
            v->x += 60;
            v->y += 120;
        }
        joints.push_back(moved);
    }
    std::mt19937 random(27);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto r4 = [&] { return std::round(unit(random) * 500000) / 10000; };
    for (int k = 0; k < 400; ++k) {
        Joint j{{r4(), r4(), 0}, {r4(), r4(), 0}, {r4(), r4(), k % 5 == 0 ? -1.0 : 0.0}};
        j.PresentIsArc = k % 3 == 1;
        j.NextIsArc = k % 4 == 2;
        joints.push_back(j);
    }
    return joints;
}

TEST(JointMeasure, EveryJointMeasuresAsThePlainFormulaFirstAndAgain) {
    const std::vector<Joint> joints = Joints();
    // Measured as the two stages do, the second some joints after the first, then in reverse, so
    // both the remembered and the fresh path answer every joint.
    for (int lag : {0, 1, 30, 200}) {
        SCOPED_TRACE(::testing::Message() << "again after " << lag);
        for (std::size_t k = 0; k < joints.size() + lag; ++k) {
            if (k < joints.size()) ExpectPlain(joints[k], lag % 2 == 0);
            if (k >= static_cast<std::size_t>(lag)) ExpectPlain(joints[k - lag]);
        }
    }
    for (std::size_t k = joints.size(); k-- > 0;)
        ExpectPlain(joints[k]);
}

TEST(JointMeasure, JointsAlongPathsOfStraightMoves) {
    // Each segment ahead of one joint comes back reversed behind the next: every sign of difference,
    // zero differences of either sign, moves too short to count, Z-only moves and reversals.
    const double tiny = 0.00004, ulp = std::numeric_limits<double>::denorm_min();
    const std::vector<std::vector<Vector>> paths = {
        {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}, {10, 0, 0}},
        {{-0.0, 0, 0}, {0, -0.0, 0}, {0, 5, -0.0}, {-0.0, 5, 0}, {0, -0.0, -0.0}},
        {{1, 1, 5}, {1, 1, -1}, {1, 1, 5}, {1, 1, 5}, {4, 5, 5}, {4 + tiny, 5, 5}, {4, 5 - tiny, 5}},
        {{0, 0, 0}, {ulp, 0, 0}, {0, ulp, 0}, {3, 4, 0}, {3, 4, 1e300}, {3, 4, -1e300}, {3, 4, 0}},
        {{12.3456, -7.891, 0}, {-0.0001, 33.3333, -1}, {45.6789, 0.0002, -1}, {12.3456, -7.891, 0}}};
    for (const auto& path : paths) {
        SCOPED_TRACE(::testing::Message() << "path from " << path[0].x << " " << path[0].y);
        for (int arcs = 0; arcs < 4; ++arcs)
            for (std::size_t k = 1; k + 1 < path.size(); ++k)
                ExpectPlain({path[k - 1], path[k], path[k + 1], (arcs & 1) != 0, (arcs & 2) != 0});
    }
    // The random joints strung into one long path.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(-50.0, 50.0);
    std::vector<Vector> path;
    for (int k = 0; k < 500; ++k)
        path.push_back(k % 7 == 3 ? path.back()
                                  : Vector{std::round(unit(random) * 1e4) / 1e4, unit(random), 0});
    for (std::size_t k = 1; k + 1 < path.size(); ++k)
        ExpectPlain({path[k - 1], path[k], path[k + 1]});
}

TEST(JointMeasure, AJointWithAnyInputChangedIsMeasuredAfresh) {
    const std::vector<Joint> joints = Joints();
    for (std::size_t k = 0; k < joints.size(); k += 7) {
        SCOPED_TRACE(::testing::Message() << "joint " << k);
        const Joint& original = joints[k];
        ExpectPlain(original);
        // Each coordinate by one step either way, its sign, and each arc flag.
        for (int c = 0; c < 9; ++c) {
            Joint base = original;
            const double was = Coordinate(base, c);
            for (double to : {std::nextafter(was, 1e300), std::nextafter(was, -1e300), -was}) {
                Joint changed = original;
                Coordinate(changed, c) = to;
                ExpectPlain(changed);
                ExpectPlain(original);
            }
        }
        for (int flags = 0; flags < 4; ++flags) {
            Joint changed = original;
            changed.PresentIsArc = flags & 1;
            changed.NextIsArc = flags & 2;
            ExpectPlain(changed);
        }
        ExpectPlain(original);
    }
}

TEST(JointMeasure, AngleBetweenDirectionsIsThePlainFormula) {
    std::mt19937 random(6);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<std::pair<Vector, Vector>> pairs = {
        {{1, 0, 0}, {1, 0, 0}},         {{1, 0, 0}, {-1, 0, 0}}, {{1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 0}},         {{0, 0, 0}, {0, 0, 0}},  {{1, 0, 0}, {0.00001, 1, 0}},
        {{0.6, 0.8, 0}, {0.8, 0.6, 0}}, {{2, 2, 0}, {3, 3, 0}},  {{-0.0, 1, 0}, {0.0, -1, -0.0}}};
    for (int k = 0; k < 300; ++k)
        pairs.push_back({{unit(random), unit(random), unit(random)}, {unit(random), unit(random), 0}});
    // The same cosine from other directions: the directions turned a quarter turn in the plane.
    for (int k = 0; k < 100; ++k) {
        const auto [u, w] = pairs[pairs.size() - 1 - k];
        pairs.push_back({{-u.y, u.x, u.z}, {-w.y, w.x, w.z}});
    }
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [u, w] : pairs)
            EXPECT_EQ(Bits(JointAngleDegrees(u, w)), Bits(PlainAngleDegrees(u, w)));
}

// Through the two stages: records carry extended precision, measured by both one after the other.
TEST(JointMeasure, BothStagesStoreThePlainMeasureInTheRecords) {
    struct Move {
        int32_t g;
        long double x, y, z, i = 0, j = 0;
    };
    const std::vector<Move> path = {
        {fnc_linear, 0, 0, 0},
        {fnc_linear, 10.00000000000000000271L, 0, 0},
        {fnc_counterClockwise, 13, 3, 0, 13, 0},
        {fnc_linear, 13, 17.123456789012345678L, 0},
        {fnc_clockwise, 10, 20.5, -1, 10, 17.5},
        {fnc_linear, 10, 20.5, 4},
        {fnc_linear, 10, 20.50000001L, 4},
        {fnc_fastTraverse, 0, 0, 4},
        {fnc_linear, 10, 20.5, 4},
        {fnc_linear, 10.1L, 20.5, 4},
    };
    auto record = [](const Move& m) {
        TCNC_Groups r;
        r.groups[group01] = m.g;
        r.Values[gCode] = m.g;
        r.Values[xPrefix] = m.x;
        r.Values[yPrefix] = m.y;
        r.Values[zPrefix] = m.z;
        r.Values[iprefix] = m.i;
        r.Values[jPrefix] = m.j;
        r.Changed[xPrefix] = r.Changed[yPrefix] = r.Changed[zPrefix] = true;
        return r;
    };
    auto point = [](const TCNC_Groups& r, int ix, int iy) {
        return Vector{static_cast<double>(r.Values[ix]), static_cast<double>(r.Values[iy]),
                      static_cast<double>(r.Values[zPrefix])};
    };
    auto isArc = [](const TCNC_Groups& r) {
        return r.groups[group01] == fnc_clockwise || r.groups[group01] == fnc_counterClockwise;
    };
    auto expected = [&](const TCNC_Groups& last, const TCNC_Groups& present, const TCNC_Groups& next) {
        const bool pa = isArc(present), na = isArc(next);
        return Plain(pa ? point(present, iprefix, jPrefix) : point(last, xPrefix, yPrefix),
                     point(present, xPrefix, yPrefix),
                     na ? point(next, iprefix, jPrefix) : point(next, xPrefix, yPrefix), pa, na);
    };
    auto expectStored = [&](const TCNC_Groups& present, const TCNC_Groups& next, const TJointMeasure& want) {
        EXPECT_EQ(Bits(present.Angle), Bits(want.angle));
        EXPECT_EQ(Bits(present.vectorLength), Bits(want.dist1));
        EXPECT_EQ(Bits(next.vectorLength), Bits(want.dist2));
    };

    TCorner_Chamfer corner;
    corner.SetContourAngle(30);
    TCutter_comp comp;
    comp.SetContourAngle(30);
    std::vector<TCNC_Groups> records;
    for (const Move& m : path)
        records.push_back(record(m));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        std::vector<TCNC_Groups> second = records;
        for (std::size_t k = 1; k + 1 < records.size(); ++k) {
            SCOPED_TRACE(::testing::Message() << "joint " << k);
            const TJointMeasure want = expected(records[k - 1], records[k], records[k + 1]);
            corner.CanDo(records[k - 1], records[k], records[k + 1]);
            expectStored(records[k], records[k + 1], want);
            comp.CanContour(second[k - 1], second[k], second[k + 1]);
            expectStored(second[k], second[k + 1], want);
        }
        // The same joints with the points moved by less than a double's step (the same measure) and
        // then by more (a new one), and an arc turned into a line.
        for (TCNC_Groups& r : records) {
            r.Values[xPrefix] += round == 0 ? 1e-30L : 1e-9L;
            r.Values[jPrefix] -= 1e-12L;
        }
        records[2].groups[group01] = fnc_linear;
    }
}

} // namespace
