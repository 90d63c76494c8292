/*
 * Feeds lists of made-up records to an optimiser through its pull callback, drains it and checks
 * which line numbers come out and with what feed. A test builds the run first, then calls
 * Initialise with the limits, then drains. The line number is the identity of a record throughout,
 * so a dropped move shows as a gap in the numbers.
 */
#include "interpreter/Optimise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace {

// F and motion have defaults, so a table row of three coordinates is a straight move at feed 100.
struct Point {
    double x, y, z;
    double F = 100;
    int motion = fnc_linear;
};

// Speed, M code and tool are the same in every record, so neighbours differ in position, feed or
// motion unless a test changes more. No change flag is set here.
TCNC_Groups Record(const Point& p, int line) {
    TCNC_Groups r;
    r.Clear();
    r.groups[group01] = p.motion;
    r.Values[xPrefix] = p.x;
    r.Values[yPrefix] = p.y;
    r.Values[zPrefix] = p.z;
    r.Values[fPrefix] = p.F;
    r.Values[sPrefix] = 1000;
    r.Values[mCode] = 3;
    r.Values[tPrefix] = 1;
    r.LineNumber = line;
    return r;
}

// An optimiser pulling from a list of records; after the list nothing comes.
struct OptimiseRun {
    // The callback holds the address of this object, so a run must stay where it was constructed.
    TOptimise opt;
    std::vector<TCNC_Groups> source;
    // Index of the next record to hand out, and so also the number pulled so far.
    std::size_t next = 0;

    explicit OptimiseRun(const std::vector<TCNC_Groups>& records) : source(records) {
        opt.SetOnNextNotify([this](void* sender, TCNC_Groups& data) {
            EXPECT_EQ(sender, &opt);
            // At the end of the list data is left untouched; that is the one sign of the end the
            // optimiser gets.
            if (next < source.size()) data = source[next++];
        });
    }
    // Every record delivered until the window is empty.
    std::vector<TCNC_Groups> Drain() {
        std::vector<TCNC_Groups> out;
        for (;;) {
            TCNC_Groups d;
            // A line number no record has. If it is still there after Get_data, nothing was
            // delivered and the window is empty.
            d.LineNumber = -12345;
            opt.Get_data(d);
            if (d.LineNumber == -12345) return out;
            out.push_back(d);
            // Ends the loop if more records come out than went in. The result is then one too
            // long, and the size or line checks of the caller fail.
            if (out.size() > source.size()) return out;
        }
    }
};

std::vector<TCNC_Groups> Records(const std::vector<Point>& points) {
    std::vector<TCNC_Groups> r;
    for (std::size_t i = 0; i < points.size(); ++i)
        r.push_back(Record(points[i], static_cast<int>(i + 1)));
    return r;
}

std::vector<int> Lines(const std::vector<TCNC_Groups>& records) {
    std::vector<int> lines;
    for (const auto& r : records)
        lines.push_back(r.LineNumber);
    return lines;
}

TEST(Optimise, FeedsAreHeldWithinTheAxisRates) {
    // The limit is the lowest rate among the axes that move: X and Y together at 3000, with rates
    // 2000 and 1000, give 1000, while X alone gives 2000. A feed of 10 is raised to the minimum of
    // 50, and 800 lies between the limits and stays.
    const struct {
        Point before, move;
        double maxX, maxY, maxZ, minF, expected;
    } cases[] = {
        {{0, 0, 0}, {0, 0, -5, 2000}, 3000, 3000, 500, 0, 500},
        {{0, 0, 0}, {5, 5, 0, 3000}, 2000, 1000, 500, 0, 1000},
        {{0, 0, 0}, {5, 0, 0, 3000}, 2000, 1000, 500, 0, 2000},
        {{0, 0, 0}, {5, 0, 0, 10}, 2000, 1000, 500, 50, 50},
        {{0, 0, 0}, {5, 0, 0, 800}, 2000, 1000, 500, 50, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The third point gives the tested move a successor, without which its feed would not be
        // limited.
        OptimiseRun run(Records({c.before, c.move, {9, 9, 9}}));
        run.opt.Initialise(0, 5, c.maxX, c.maxY, c.maxZ, c.minF);
        const auto out = run.Drain();
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[1].Values[fPrefix], c.expected);
        EXPECT_TRUE(out[1].Changed[fPrefix]);
    }
}

TEST(Optimise, TheFirstRecordOfARunIsLimitedToo) {
    TCNC_Groups first = Record({50, 0, 0, 5000}, 1);
    // There is no record before this one to compare with, so the flag marks X as the moving axis;
    // its rate of 2000 then applies.
    first.Changed[xPrefix] = true;
    OptimiseRun run({first, Record({60, 0, 0, 5000}, 2)});
    run.opt.Initialise(0, 5, 2000, 1000, 500, 0);
    const auto out = run.Drain();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].Values[fPrefix], 2000);
    EXPECT_EQ(out[1].Values[fPrefix], 5000); // the last record has no successor to be judged with
}

TEST(Optimise, ShortStraightMovesAreDropped) {
    // The lead-in records S, M, T and F one keep at a time.
    const std::vector<Point> leadIn = {{-0.04, 0, 0}, {-0.03, 0, 0}, {-0.02, 0, 0}, {-0.01, 0, 0}};
    // In "collinear" the steps of 0.01 are below the tolerance of 0.05, and points 2 and 3 go.
    // Point 4 stays as the start of the long move to X1. A rapid, a right-angled corner and steps
    // of 1 are kept.
    const struct {
        std::string name;
        std::vector<Point> path;
        std::vector<int> kept; // line numbers after the lead-in (1 = first point of path)
    } cases[] = {
        {"collinear", {{0, 0, 0}, {0.01, 0, 0}, {0.02, 0.0001, 0}, {0.03, 0, 0}, {1, 0, 0}}, {1, 4, 5}},
        {"rapid",
         {{0, 0, 0}, {0.01, 0, 0}, {0.02, 0.0001, 0, 100, fnc_fastTraverse}, {0.03, 0, 0}, {1, 0, 0}},
         {1, 3, 4, 5}},
        {"corner", {{0, 0, 0}, {0.01, 0, 0}, {0.01, 0.01, 0}, {0.01, 1, 0}}, {1, 2, 3, 4}},
        {"long", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Point> all = leadIn;
        all.insert(all.end(), c.path.begin(), c.path.end());
        OptimiseRun run(Records(all));
        // Rates of 1e6 keep the feed limits out of this test.
        run.opt.Initialise(0.05, 5, 1e6, 1e6, 1e6, 0);
        std::vector<int> kept;
        for (int line : Lines(run.Drain()))
            if (line > 4) kept.push_back(line - 4);
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(Optimise, NewWordsAndOneShotChangesKeepAShortMove) {
    using Mark = void (*)(TCNC_Groups&);
    // The lambdas capture nothing and so convert to the plain function pointer Mark.
    const struct {
        std::string name;
        Mark mark;  // applied to the short move that would be dropped
        bool modal; // and to every record after it
    } cases[] = {
        {"new S", [](TCNC_Groups& r) { r.Values[sPrefix] = 2000; }, true},
        {"fractional F", [](TCNC_Groups& r) { r.Values[fPrefix] = 100.5; }, false},
        {"G55", [](TCNC_Groups& r) { r.groups[group14] = 55, r.group_changed[group14] = true; }, false},
        {"G43", [](TCNC_Groups& r) { r.groups[group08] = 43, r.group_changed[group08] = true; }, false},
        {"G49", [](TCNC_Groups& r) { r.groups[group08] = 49, r.group_changed[group08] = true; }, false},
        {"block skip", [](TCNC_Groups& r) { r.groups[group_skip] = 1, r.group_changed[group_skip] = true; },
         false},
        {"same M again", [](TCNC_Groups& r) { r.Values[mCode] = 3, r.group_changed[group_m] = true; }, false},
        {"message", [](TCNC_Groups& r) { r.Changed[questionPrefix] = true; }, false},
        {"directive", [](TCNC_Groups& r) { r.group_changed[group_morvane] = true; }, false},
        {"dwell", [](TCNC_Groups& r) { r.groups[group00] = 4, r.group_changed[group00] = true; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto records = Records({{-0.04, 0, 0},
                                {-0.03, 0, 0},
                                {-0.02, 0, 0},
                                {-0.01, 0, 0},
                                {0, 0, 0},
                                {0.01, 0, 0},
                                {0.02, 0, 0},
                                {0.03, 0, 0},
                                {1, 0, 0}});
        for (std::size_t i = 5; i < (c.modal ? records.size() : 6); ++i)
            c.mark(records[i]);
        OptimiseRun run(records);
        run.opt.Initialise(0.05, 5, 1e6, 1e6, 1e6, 0);
        const std::vector<int> lines = Lines(run.Drain());
        EXPECT_NE(std::find(lines.begin(), lines.end(), 6), lines.end());
        EXPECT_EQ(std::find(lines.begin(), lines.end(), 7), lines.end()); // the plain one still goes
    }
}

TEST(Optimise, StoppedOrNothingToPullLeavesDataAlone) {
    OptimiseRun run(Records({{0, 0, 0}, {1, 0, 0}}));
    run.opt.Initialise(0, 5, 1e6, 1e6, 1e6, 0);
    // While stopped the optimiser must not even pull: next stays 0, and after the restart both
    // records still come out.
    run.opt.SetStopped(true);
    EXPECT_TRUE(run.Drain().empty());
    EXPECT_EQ(run.next, 0u);
    run.opt.SetStopped(false);
    EXPECT_EQ(Lines(run.Drain()), (std::vector<int>{1, 2}));
    EXPECT_EQ(run.opt.GetStackCount(), 0);

    // With no callback set, Get_data has no source and must leave the record as it was.
    TOptimise unattached;
    TCNC_Groups d;
    d.LineNumber = 42;
    unattached.Get_data(d);
    EXPECT_EQ(d.LineNumber, 42);
}

} // namespace
