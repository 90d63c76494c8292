/*
 * Checks how drawing entities become a machine program: cleaning up and ordering the entities,
 * posting them in depth passes, and fitting arcs to polylines made of short chords. The fixture
 * ties a path generator to one drawing, and tests pass lists of entity IDs between them. Ordering
 * changes the drawing itself as well as the list, so both are examined. Posting is judged from the
 * program text, by counting lifts and reading depths, while arc fitting is judged from the
 * machining items before any text is written.
 */
#include "cam/PathGenerator.h"
#include "cam/PostProcForm.h"

#include "support/CamFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace gls;
using namespace camtest;

namespace {

using TMachList = std::vector<std::unique_ptr<TMachiningItem>>;

class PostPaths : public ::testing::Test {
protected:
    PostPaths() {
        // The generator works on the fixture's drawing through this pointer. The drawing is
        // declared before the generator and so outlives it.
        gen.FVeCad = &cad;
        gen.FResolution = 0.25f;
    }

    // Drawing calls return handles, but the generator's lists hold entity IDs, so every handle has
    // to be translated first.
    TIntegerList Ids(std::initializer_list<int32_t> handles) {
        TIntegerList l;
        for (int32_t h : handles)
            l.Add(cad.EntityGetID(h));
        return l;
    }

    // The depths of every plunge or peck ("Z-d" feed words) in the program, in order.
    static std::vector<double> Depths(const TPostProc& post) {
        std::vector<double> out;
        for (const std::string& l : post.CNCProg) {
            const size_t z = l.find("Z-");
            // Rapids are left out by looking for G0 at the very start of the line. The search
            // skips the minus sign and stod stops at the space, so "G1 Z-5.000 F100" yields 5.
            if (z != std::string::npos && l.rfind("G0", 0) != 0) out.push_back(std::stod(l.substr(z + 2)));
        }
        return out;
    }

    // Rapids up to the retract height that were written (the post-processor drops repeated ones).
    static int Lifts(const TPostProc& post) {
        int n = 0;
        for (const std::string& l : post.CNCProg)
            n += l == "G0 Z2.000";
        return n;
    }

    dev::TVecad cad;
    TPathGenerator gen;
    TPostProc post;
};

// ---- Clean-up and ordering --------------------------------------------------------------------------

TEST_F(PostPaths, CleanupDropsDuplicatePolylinesButNeverTriangles) {
    // Nine points, but AddPolyline closes the ring by repeating the first, so the entity has ten
    // vertices. The triangle likewise has four.
    TRing ten;
    for (int i = 0; i < 9; ++i)
        ten.push_back({10 + 5 * std::cos(i * 0.7), 10 + 5 * std::sin(i * 0.7)});
    const TRing triangle{{1, 1}, {5, 1}, {3, 4}};
    const struct {
        TRing ring;
        int kept;
    } cases[] = {{ten, 1}, {triangle, 2}};
    for (const auto& c : cases) {
        // Two copies of the ring plus one line, so the expected count is the rings kept plus one.
        // The line is there to show that other kinds survive and where they end up.
        TIntegerList list =
            Ids({AddPolyline(cad, c.ring), AddPolyline(cad, c.ring), cad.AddLine(0, 0, 1, 1)});
        gen.CleanupPolylines(list);
        EXPECT_EQ(list.Count(), c.kept + 1) << c.ring.size() + 1 << " vertices";
        EXPECT_EQ(cad.EntityGetType(cad.GetEntityByID(list.Last())), dev::VC_ENT_LINE)
            << "other kinds sort last";
    }
}

TEST_F(PostPaths, StartPointNearestTheOriginAndClockwise) {
    // Drawn counter-clockwise from its far corner. The result must begin at (10, 10), the corner
    // nearest the origin, and then go up first, which is clockwise.
    const int32_t square = AddPolyline(cad, {{20, 20}, {10, 20}, {10, 10}, {20, 10}});
    // An open path with (0, 5) entered twice: the repeat is dropped, while the start remains at
    // (0, 0).
    const int32_t repeated = AddPolyline(cad, {{0, 0}, {0, 5}, {0, 5}, {5, 5}, {5, 0}}, false);
    TIntegerList list = Ids({square, repeated});
    gen.SortStartPoints(list, 0, 0);
    EXPECT_EQ(Vertices(cad, square), (TRing{{10, 10}, {10, 20}, {20, 20}, {20, 10}, {10, 10}}));
    EXPECT_EQ(Vertices(cad, repeated), (TRing{{0, 0}, {0, 5}, {5, 5}, {5, 0}}));
}

TEST_F(PostPaths, ChainingReversesALineInTheDrawing) {
    // b is drawn from 20 to 10, so after a it is the end of b that touches. Taking b second means
    // swapping its ends in the drawing, which in turn leads on to c at 20.
    const int32_t a = cad.AddLine(0, 0, 10, 0), b = cad.AddLine(20, 0, 10, 0), c = cad.AddLine(20, 0, 30, 0);
    TIntegerList list = Ids({a, c, b});
    gen.SortEntityList(list);
    EXPECT_EQ(list[0], cad.EntityGetID(a));
    EXPECT_EQ(list[1], cad.EntityGetID(b));
    EXPECT_EQ(list[2], cad.EntityGetID(c));
    EXPECT_EQ(cad.LineGetX1(b), 10);
    EXPECT_EQ(cad.LineGetX2(b), 20);
}

// The chaining as testing every entity left does it: from the end of each, the nearest start or end
// of those after it, the first found on a tie (end before start); a line taken by its end is
// reversed in the drawing.
void ChainTestingEveryEntity(dev::TVecad& cad, TIntegerList& list) {
    auto point = [&](int32_t id, bool end) -> TAffineVector {
        const int32_t h = cad.GetEntityByID(id);
        switch (cad.EntityGetType(h)) {
        case dev::VC_ENT_POINT:
            return {float(cad.PointGetX(h)), float(cad.PointGetY(h)), 0};
        case dev::VC_ENT_LINE:
            return end ? TAffineVector{float(cad.LineGetX2(h)), float(cad.LineGetY2(h)), 0}
                       : TAffineVector{float(cad.LineGetX1(h)), float(cad.LineGetY1(h)), 0};
        // Whatever is neither a point nor a line is read as a polyline, from its first or last
        // vertex.
        default: {
            const int32_t i = end ? cad.PlineGetNumVers(h) - 1 : 0;
            return {float(cad.PlineGetX(h, i)), float(cad.PlineGetY(h, i)), 0};
        }
        }
    };
    auto dist = [](const TAffineVector& a, const TAffineVector& b) {
        return std::sqrt(double(a[0] - b[0]) * (a[0] - b[0]) + double(a[1] - b[1]) * (a[1] - b[1]));
    };
    // The first entity keeps its place and its direction; everything after it depends on where it
    // ends.
    for (int32_t q = 1; q < list.Count(); ++q) {
        const TAffineVector from = point(list[q - 1], true);
        double best = 1e9;
        int32_t winner = q;
        bool reverse = false;
        for (int32_t k = q; k < list.Count(); ++k)
            for (bool end : {true, false})
                if (const double d = dist(from, point(list[k], end)); d < best)
                    best = d, winner = k, reverse = end;
        const int32_t h = cad.GetEntityByID(list[winner]);
        // Lines alone are turned round. A polyline taken by its end stays as drawn, so the next
        // search starts from its last vertex even if that is the far one.
        if (reverse && cad.EntityGetType(h) == dev::VC_ENT_LINE) {
            // Saved before the first point is overwritten, or both ends would become the same.
            const double x1 = cad.LineGetX1(h), y1 = cad.LineGetY1(h);
            cad.LinePutPoint1(h, cad.LineGetX2(h), cad.LineGetY2(h));
            cad.LinePutPoint2(h, x1, y1);
        }
        // The entity displaced from q goes to the winner's old slot. That alters which one is
        // found first in a later tie, so the generator has to make the same exchange to match this
        // result.
        list.Exchange(q, winner);
    }
}

// Lines, open polylines and points on a coarse lattice, so that many ends lie at equal distances,
// lines whose two ends do too, some far apart: the chaining is the one testing every entity left, line ends included.
TEST_F(PostPaths, ChainingIsTheOneTestingEveryEntity) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        // Sorting reverses lines in the drawing, so each method needs a drawing of its own.
        // Seeding both copies alike makes them identical, IDs included, which allows the lists to
        // be compared directly.
        dev::TVecad drawing[2];
        TIntegerList lists[2];
        for (int copy = 0; copy < 2; ++copy) {
            std::mt19937 random(seed);
            // Coordinates are multiples of 5 from 0 to 55, so with 190 to 390 entities many points
            // coincide.
            auto at = [&] { return double(random() % 12) * 5; };
            for (int i = 0; i < 150 + 40 * static_cast<int>(seed); ++i) {
                // Every 37th entity may have one end pushed out by 1000; points and the
                // symmetrical lines ignore it.
                const double x = at(), y = at(), far = i % 37 == 0 ? 1000 : 0;
                int32_t h = 0;
                switch (random() % 4) {
                case 0:
                    h = drawing[copy].AddLine(x + far, y, at(), at());
                    break;
                case 3: // both ends as far from any point above or below its middle
                    h = drawing[copy].AddLine(x + 5, y, x - 5, y);
                    break;
                case 1:
                    h = AddPolyline(drawing[copy], {{x, y + far}, {at(), at()}, {at(), at()}}, false);
                    break;
                default:
                    h = drawing[copy].AddPoint(x, y);
                    break;
                }
                lists[copy].Add(drawing[copy].EntityGetID(h));
            }
        }
        TPathGenerator walker;
        walker.FVeCad = &drawing[0];
        walker.SortEntityList(lists[0]);
        ChainTestingEveryEntity(drawing[1], lists[1]);
        ASSERT_EQ(lists[0], lists[1]);
        for (int32_t id : lists[0]) {
            const int32_t a = drawing[0].GetEntityByID(id), b = drawing[1].GetEntityByID(id);
            // Lines are the only kind the chaining modifies, so the other kinds need no comparison
            // of coordinates.
            if (drawing[0].EntityGetType(a) != dev::VC_ENT_LINE) continue;
            EXPECT_EQ(drawing[0].LineGetX1(a), drawing[1].LineGetX1(b)) << id;
            EXPECT_EQ(drawing[0].LineGetY1(a), drawing[1].LineGetY1(b)) << id;
        }
    }
}

TEST_F(PostPaths, RemoveDuplicatesOfALayer) {
    const int32_t layer = cad.GetFirstLayer();
    const int32_t keep = cad.AddLine(0, 0, 10, 5);
    // The same line backwards and 0.00005 off in Y, which must still count as a duplicate. The row
    // of lines below is spaced 0.001 apart and must not, so the tolerance has to lie between the
    // two.
    const int32_t twin = cad.AddLine(10, 5, 0, 0.00005);
    const int32_t arc1 = cad.AddArc(5, 5, 3, 0, 90);
    const int32_t arc2 = cad.AddArc(5, 5, 3, 45, 135);
    const int32_t arc3 = cad.AddArc(5, 5, 3, 0, 90);
    // A long row of distinct lines, each once: none is taken for another.
    for (int i = 0; i < 20000; ++i)
        cad.AddLine(i * 0.001, 100, i * 0.001, 101);
    gen.RemoveDuplicates(layer);
    EXPECT_NE(cad.EntityGetType(keep), 0);
    EXPECT_EQ(cad.GetEntityByID(cad.EntityGetID(twin)), 0) << "a line drawn twice, opposite ways";
    EXPECT_NE(cad.EntityGetType(arc1), 0);
    EXPECT_NE(cad.EntityGetType(arc2), 0) << "another start angle";
    EXPECT_EQ(cad.GetEntityByID(cad.EntityGetID(arc3)), 0);
    // Five entities less two duplicates, plus the 20000 of the row.
    EXPECT_EQ(cad.LayerGetEntityCount(layer), 20003);
}

// ---- Posting ----------------------------------------------------------------------------------------

TEST_F(PostPaths, DepthPassesAndThePlungeFeed) {
    const struct {
        double step, depth;
        std::vector<double> passes;
    } cases[] = {{0, 5, {5}}, {8, 5, {5}}, {2, 5, {2, 4, 5}}};
    for (const auto& c : cases) {
        // Hides the fixture's post-processor, so that each row begins with an empty program.
        TPostProc post;
        post.SetFeed(200);
        post.SetPlungePercent(50);
        const TIntegerList path = Ids({cad.AddLine(0, 0, 10, 0)});
        ASSERT_TRUE(gen.PostToolPath(post, path, 3, c.step, c.depth));
        EXPECT_EQ(Depths(post), c.passes) << c.step;
        EXPECT_EQ(Lifts(post), static_cast<int>(c.passes.size()) + 1)
            << "the approach, then the end of every pass";
        // Half of the feed of 200, as set by the plunge percentage.
        EXPECT_NE(std::find(post.CNCProg.begin(), post.CNCProg.end(), "G1 Z-5.000 F100"), post.CNCProg.end());
    }
    TPostProc slow;
    slow.SetFeed(3);
    gen.PostToolPath(slow, Ids({cad.AddLine(0, 0, 10, 0)}), 3, 0, 1);
    EXPECT_NE(std::find(slow.CNCProg.begin(), slow.CNCProg.end(), "G1 Z-1.000 F2"), slow.CNCProg.end())
        << "the plunge feed is at least 2";
}

TEST_F(PostPaths, StayingDownBetweenEntities) {
    const struct {
        bool closed, lines;
        double gap;
        int lifts;
    } cases[] = {
        {true, false, 5, 1}, {true, false, 7, 2}, {false, false, 1, 2},
        {false, true, 2, 1}, {false, true, 4, 2},
    };
    for (const auto& c : cases) {
        TPostProc post;
        TIntegerList path;
        if (c.lines) {
            // The neighbouring ends are the start of the first line, at (10, 0), and the end of
            // the second, at (10 + gap, 0).
            path = Ids({cad.AddLine(10, 0, 0, 0), cad.AddLine(10 + c.gap, 5, 10 + c.gap, 0)});
        } else {
            const int32_t first = AddRect(cad, 0, 0, 10, 10, true);
            // The rectangles overlap; the gap here is the distance between their lower left
            // corners, not free space between the shapes.
            const int32_t second = c.closed ? AddRect(cad, c.gap, 0, 10 + c.gap, 10, true)
                                            : AddPolyline(cad, {{c.gap, 0}, {c.gap, 20}}, false);
            path = Ids({first, second});
        }
        // Keeps the polylines as straight feeds, so arc fitting has no part in the count of lifts.
        gen.FConvertToArcs = false;
        ASSERT_TRUE(gen.PostToolPath(post, path, 3, 0, 1));
        // The approach and the end of the pass, and one more where the tool leaves the work.
        EXPECT_EQ(Lifts(post), c.lifts + 1) << "gap " << c.gap
                                            << (c.lines    ? " lines"
                                                : c.closed ? " closed"
                                                           : " open");
    }
}

TEST_F(PostPaths, HolesArePeckedInTheLastPassOnly) {
    post.SetFeed(100);
    const TIntegerList path = Ids({cad.AddPoint(5, 5), cad.AddPoint(15, 5)});
    ASSERT_TRUE(gen.PostToolPath(post, path, 1, 1, 3));
    // Two holes of three pecks make six plunges, so the earlier passes must not add any of their
    // own.
    EXPECT_EQ(Depths(post), (std::vector<double>{1, 2, 3, 1, 2, 3}));
    int holeVisits = 0;
    for (const std::string& l : post.CNCProg)
        holeVisits += l.find("X15.000") != std::string::npos;
    EXPECT_EQ(holeVisits, 1) << "the first passes go only to the first hole";
}

TEST_F(PostPaths, EveryItemIsReportedOnceWhateverThePasses) {
    int events = 0;
    gen.FOnOutputMoveEvent = [&](void* sender, TMachiningItem* item) {
        EXPECT_EQ(sender, &gen);
        // The radius handed to PostToolPath travels with every reported item.
        EXPECT_EQ(item->ToolRadius, 3);
        ++events;
    };
    ASSERT_TRUE(gen.PostToolPath(post, Ids({cad.AddLine(0, 0, 10, 0)}), 3, 1, 4));
    // Four passes are cut here, yet the count is that of a single pass: repeated passes must not
    // report their items again.
    EXPECT_EQ(events, 6) << "three approach rapids, the depth, the feed and the last lift";
    // Adding a move straight to the generator, with a null first argument, must not raise the
    // event.
    gen.AddRapidMove(nullptr, AxesOf({0}), MakePositions(1));
    EXPECT_EQ(events, 6);
}

TEST_F(PostPaths, RefusedArcMakesThePostingFail) {
    const int32_t circle = AddChordCircle(cad, 0, 0, 4, 0.25);
    post.FExpandArcs = true;
    // The circle has to be fitted as an arc before there is anything to expand. The post-processor
    // then refuses the expansion, and PostToolPath must hand that failure back to its caller.
    post.FArcStepSize = 1e-7; // more chords than an arc may have
    EXPECT_FALSE(gen.PostToolPath(post, Ids({circle}), 1, 0, 1));
}

// ---- Arc fitting ------------------------------------------------------------------------------------

struct Fit {
    int feeds = 0, arcs = 0;
    std::vector<std::pair<double, double>> ends;
    std::vector<double> normalZ;
};

Fit FitItems(TPathGenerator& gen, int32_t h) {
    // The items are released when this function returns, so everything the tests need is copied
    // into Fit by value.
    TMachList items;
    gen.PolyLineToLinesArcs(h, &items);
    Fit f;
    for (const auto& i : items) {
        (i->MachiningType == mtArc ? f.arcs : f.feeds)++;
        f.ends.emplace_back(double(i->Positions[0]), double(i->Positions[1]));
        if (i->MachiningType == mtArc) f.normalZ.push_back(double(i->Normal[2]));
        EXPECT_EQ(i->OriginalhEnt, h);
    }
    return f;
}

TEST_F(PostPaths, ArcFittingTable) {
    const int32_t three = AddPolyline(cad, {{0, 0}, {5, 0}, {5, 5}}, false);
    Fit f = FitItems(gen, three);
    // This very short path gets a feed to its start as well, so three vertices give three feeds.
    // The longer paths below give one fewer: the rectangle has five vertices and four feeds.
    EXPECT_EQ(f.feeds, 3);
    EXPECT_EQ(f.ends.front(), (std::pair<double, double>{0, 0}));

    // The radius is chosen so that the circumference is 25, or 100 chords of 0.25. With the
    // closing vertex that makes 101.
    const int32_t circle = AddChordCircle(cad, 0, 0, 100 * 0.25 / (2 * std::numbers::pi), 0.25);
    ASSERT_EQ(cad.PlineGetNumVers(circle), 101);
    f = FitItems(gen, circle);
    EXPECT_EQ(f.arcs, 1);
    EXPECT_EQ(f.feeds, 0);
    EXPECT_NEAR(f.ends[0].first, cad.PlineGetX(circle, 0), 1e-4);
    EXPECT_EQ(f.normalZ, std::vector<double>{1}) << "counter-clockwise";

    // Twelve chords of about 5.2, far longer than the resolution of 0.25 that the circle above was
    // built with.
    const int32_t twelve = AddChordCircle(cad, 0, 0, 10, 2 * std::numbers::pi * 10 / 12);
    ASSERT_EQ(cad.PlineGetNumVers(twelve), 13);
    f = FitItems(gen, twelve);
    EXPECT_GE(f.arcs, 1) << "fitted by the whole-path rule";

    f = FitItems(gen, AddRect(cad, 0, 0, 10, 5, true));
    EXPECT_EQ(f.arcs, 0);
    EXPECT_EQ(f.feeds, 4);
}

// An open path: a leg, a 90 degree corner, then chords of 0.25 on a circle of the given radius.
int32_t LegAndBend(dev::TVecad& cad, double radius) {
    TRing pts{{0, -5}, {0, 0}};
    for (int i = 1; i <= 40; ++i) {
        // Starts at the top of the circle and goes clockwise, so the bend leaves (0, 0) along X,
        // at right angles to the leg. One chord turns the path by 0.143 degrees at radius 100 and
        // by 0.036 at radius 400.
        const double a = std::numbers::pi / 2 - i * 0.25 / radius;
        pts.push_back({radius * std::cos(a), radius * std::sin(a) - radius});
    }
    return AddPolyline(cad, pts, false);
}

TEST_F(PostPaths, LargeRadiusInAPathStaysChords) {
    for (auto [radius, arcs] : {std::pair{100.0, 1}, {400.0, 0}}) {
        const Fit f = FitItems(gen, LegAndBend(cad, radius));
        EXPECT_EQ(f.arcs, arcs) << radius;
        if (arcs == 0) {
            // The path has 42 vertices: two for the leg and forty on the bend.
            EXPECT_EQ(f.feeds, 41) << "every vertex after the first";
        }
    }
}

TEST_F(PostPaths, AlternatingChordsNeverFormAnArc) {
    TRing pts;
    for (int i = 0; i < 30; ++i)
        pts.push_back({i * 0.4 + (i % 2) * 0.2, (i / 2) % 2 ? 0.0 : 0.3});
    const Fit f = FitItems(gen, AddPolyline(cad, pts, false));
    EXPECT_EQ(f.arcs, 0);
    EXPECT_EQ(f.feeds, 29);
}

TEST_F(PostPaths, NoCircleThroughTheRunStillCutsToTheNextVertex) {
    // A run of equal chords that zigzag slightly: the three points the fit picks lie on one line.
    TRing pts;
    // The height that tilts a chord of 0.25 by 0.025 degrees, about 0.0001. The tilt is up and
    // down in turn, so the run as a whole stays straight.
    const double e = 0.25 * std::tan(0.025 * std::numbers::pi / 180);
    for (int i = 0; i <= 20; ++i)
        pts.push_back({i * 0.25, (i % 2) * e});
    // A sharp corner that ends the run, going up from (5, 0) to (5, 5).
    pts.push_back({pts.back().first, pts.back().second + 5});
    const int32_t h = AddPolyline(cad, pts, false);
    const Fit f = FitItems(gen, h);
    ASSERT_FALSE(f.ends.empty());
    EXPECT_NEAR(f.ends[0].first, 0.25, 1e-6) << "the vertex after the start is not skipped";
    EXPECT_NEAR(f.ends.back().second, pts.back().second, 1e-6);
    // X must not fall from one item to the next, which would mean that the cut had gone back over
    // the run.
    for (size_t k = 1; k < f.ends.size(); ++k)
        EXPECT_GE(f.ends[k].first, f.ends[k - 1].first - 1e-9);
}

TEST(ArcEndPoint, Validity) {
    // The arguments read as start, end and centre in X and Y, then a largest radius. From (10, 0)
    // to (0, 10) both radii are 10, so it is valid; an end at 10.01 does not match its start. A
    // radius equal to the limit is refused, as 300 against 300 shows, and a limit of 0 means none.
    EXPECT_TRUE(TPathGenerator::ArcEndPointValid(10, 0, 0, 10, 0, 0, 300));
    EXPECT_FALSE(TPathGenerator::ArcEndPointValid(10, 0, 0, 10.01f, 0, 0, 0));
    EXPECT_FALSE(TPathGenerator::ArcEndPointValid(300, 0, 0, 300, 0, 0, 300));
    EXPECT_TRUE(TPathGenerator::ArcEndPointValid(300, 0, 0, 300, 0, 0, 0));
}

} // namespace
