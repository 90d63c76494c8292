/*
 * These tests cut small facet models with CropMesh and check what comes out by geometry rather
 * than by triangle order. Helpers flatten a model into triangles, and from these they count edges
 * without a partner, add up cap area and find the highest point. The crops run on a cube, a
 * pyramid and a tube, with and without caps, on either side of the plane. A second group feeds
 * ChainCutSegments loose point pairs and checks the contours it joins them into. Cap checks rely
 * on the caps following mesh object 0.
 */
#include "cam/CropMesh.h"

#include "core/tests/support/STLBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

namespace {

using gls::TAffineVector;

struct Triangle {
    TAffineVector a, b, c;
};

// Reads each vertex list in threes, so one or two vertices left over at the end make no triangle.
// Starting from object 1 leaves out the kept surface and gives the caps alone.
std::vector<Triangle> Triangles(const gls::TGLFreeForm& m, size_t fromObject = 0) {
    std::vector<Triangle> out;
    for (size_t o = fromObject; o < m.MeshObjects.size(); ++o) {
        const auto& v = m.MeshObjects[o].Vertices;
        for (int i = 0; i + 2 < v.Count(); i += 3)
            out.push_back({v[i], v[i + 1], v[i + 2]});
    }
    return out;
}

using Key = std::tuple<long, long, long>;
// Rounds to thousandths so that a cut point worked out separately in two neighbouring triangles
// gets one key: 4.9996 and 5 both become 5000.
Key KeyOf(const TAffineVector& v) {
    return {std::lround(v.X * 1000), std::lround(v.Y * 1000), std::lround(v.Z * 1000)};
}

// How many edges are used once, and how many are used more than twice, counting directed edges
// against their reverses (a closed and consistently wound surface has none of either).
std::pair<int, int> EdgeFaults(const gls::TGLFreeForm& m) {
    std::map<std::pair<Key, Key>, int> edges;
    for (const auto& t : Triangles(m)) {
        const TAffineVector p[3] = {t.a, t.b, t.c};
        for (int k = 0; k < 3; ++k)
            ++edges[{KeyOf(p[k]), KeyOf(p[(k + 1) % 3])}];
    }
    int open = 0, bad = 0;
    for (const auto& [e, n] : edges) {
        // In a consistently wound closed surface the neighbour runs along a shared edge the other
        // way, so each directed edge needs its reverse equally often.
        const auto it = edges.find({e.second, e.first});
        const int back = it == edges.end() ? 0 : it->second;
        if (back == 0) ++open;
        // An edge with no reverse counts here as well as in open. If A to B occurs twice and B to
        // A once, both entries are bad, which adds 2.
        if (n != back) ++bad;
    }
    return {open, bad};
}

// Adds up absolute areas, so wrongly turned triangles can't cancel against others; the winding is
// checked separately through the sign, with facing 1 for up and -1 for down.
double CapArea(const gls::TGLFreeForm& m, size_t fromObject, float h, int facing) {
    double a = 0;
    for (const auto& t : Triangles(m, fromObject)) {
        EXPECT_FLOAT_EQ(t.a.Z, h);
        const double s = gls::SignedAreaXY({t.a, t.b, t.c});
        // Slivers of practically no area have no dependable sign and are let through.
        EXPECT_TRUE(s * facing > 0 || std::fabs(s) < 1e-9) << s;
        a += std::fabs(s);
    }
    return a;
}

// An empty model gives the start value of -1e9.
float MaxZ(const gls::TGLFreeForm& m) {
    float z = -1e9f;
    for (const auto& t : Triangles(m))
        z = std::max({z, t.a.Z, t.b.Z, t.c.Z});
    return z;
}

TEST(CropMesh, CubeCutWithCapsIsClosedAndCapsFaceAwayFromTheKeptPart) {
    for (bool keepBelow : {true, false}) {
        SCOPED_TRACE(keepBelow);
        const auto cube = cvtest::FacetModel(cvtest::BoxFacets(10, 10, 10));
        gls::TGLFreeForm out;
        CropMesh(keepBelow, true, false, cube, out, 5);
        // one object for the whole triangles, the pieces appended to it, then the cap
        ASSERT_EQ(out.MeshObjects.size(), 2u);
        EXPECT_EQ(EdgeFaults(out), std::make_pair(0, 0));
        // The section is 10 by 10, hence 100. The cap of the lower part faces up and that of the
        // upper part faces down.
        EXPECT_NEAR(CapArea(out, 1, 5, keepBelow ? 1 : -1), 100, 1e-3);
        for (const auto& t : Triangles(out))
            for (float z : {t.a.Z, t.b.Z, t.c.Z})
                EXPECT_TRUE(keepBelow ? z <= 5 : z >= 5) << z;
    }
}

TEST(CropMesh, WithoutCapsTheCutStaysOpen) {
    const auto cube = cvtest::FacetModel(cvtest::BoxFacets(10, 10, 10));
    gls::TGLFreeForm out;
    CropMesh(true, false, true, cube, out, 5); // the outer cap counts only with caps
    ASSERT_EQ(out.MeshObjects.size(), 1u);
    EXPECT_GT(EdgeFaults(out).first, 0);
    EXPECT_FLOAT_EQ(MaxZ(out), 5);
}

TEST(CropMesh, HeightAboveTheModel) {
    const auto cube = cvtest::FacetModel(cvtest::BoxFacets(10, 10, 10));
    gls::TGLFreeForm below, above;
    CropMesh(true, true, false, cube, below, 20);
    // Six faces of two triangles each.
    EXPECT_EQ(Triangles(below).size(), 12u); // all of it, and no cap
    CropMesh(false, true, false, cube, above, 20);
    EXPECT_TRUE(Triangles(above).empty());
}

TEST(CropMesh, TrianglesTouchingThePlaneGoToTheSideOfTheirOtherCorners) {
    // the cube cut at its top face: the side triangles touch the plane with an edge or a corner
    const auto cube = cvtest::FacetModel(cvtest::BoxFacets(10, 10, 10));
    gls::TGLFreeForm out;
    CropMesh(true, false, false, cube, out, 10);
    EXPECT_EQ(Triangles(out).size(), 10u); // all but the two lying in the plane
    // The plane now lies in the bottom face, so its two triangles drop out instead. As out is used
    // again, a count of 10 also shows that the earlier result was replaced.
    CropMesh(false, false, false, cube, out, 0);
    EXPECT_EQ(Triangles(out).size(), 10u);
    // a pyramid with its apex at h keeps its sides below
    const TAffineVector apex{5, 5, 5}, p0{0, 0, 0}, p1{10, 0, 0}, p2{10, 10, 0}, p3{0, 10, 0};
    const auto pyramid = cvtest::FacetModel({{{0, -1, 1}, p0, p1, apex},
                                             {{1, 0, 1}, p1, p2, apex},
                                             {{0, 1, 1}, p2, p3, apex},
                                             {{-1, 0, 1}, p3, p0, apex},
                                             {{0, 0, -1}, p0, p2, p1},
                                             {{0, 0, -1}, p0, p3, p2}});
    CropMesh(true, true, false, pyramid, out, 5);
    // Four sides and two base triangles. The plane meets the solid in a single point, which must
    // not produce a cap or leave the surface open.
    EXPECT_EQ(Triangles(out).size(), 6u);
    EXPECT_EQ(EdgeFaults(out), std::make_pair(0, 0));
}

TEST(CropMesh, OuterCapCoversTheFrameLessTheSection) {
    const auto cube = cvtest::FacetModel(cvtest::BoxFacets(10, 10, 10));
    gls::TGLFreeForm out;
    CropMesh(true, true, true, cube, out, 5);
    // The frame reaches 1 past the cube on each side: 12 * 12 = 144, less the section of 100,
    // leaves 44.
    EXPECT_NEAR(CapArea(out, 1, 5, 1), 12 * 12 - 100, 1e-3);
}

TEST(CropMesh, TubeKeepsItsBore) {
    const int n = 24;
    const auto tube = cvtest::FacetModel(cvtest::TubeFacets(10, 5, 20, n));
    // The tube is a polygon of n sides, not a true circle. Its area is n / 2 * sin(2 pi / n) * r *
    // r, so radii 10 and 5 with 24 sides give about 232.9.
    const double ring = 0.5 * n * std::sin(2 * std::numbers::pi / n) * (100 - 25);
    for (bool keepBelow : {true, false}) {
        SCOPED_TRACE(keepBelow);
        gls::TGLFreeForm out;
        CropMesh(keepBelow, true, false, tube, out, 7.5f);
        EXPECT_EQ(EdgeFaults(out), std::make_pair(0, 0));
        EXPECT_NEAR(CapArea(out, 1, 7.5f, keepBelow ? 1 : -1), ring, 1e-2);
    }
    gls::TGLFreeForm outer;
    CropMesh(true, true, true, tube, outer, 7.5f);
    const double disc = 0.5 * n * std::sin(2 * std::numbers::pi / n) * 100;
    // The whole disc is taken off, bore included, so the outer cap must not fill the bore: 484 -
    // 310.6 is about 173.4.
    EXPECT_NEAR(CapArea(outer, 1, 7.5f, 1), 22 * 22 - disc, 1e-2);
}

// Lays the pairs out flat, so points 2k and 2k + 1 are the two ends of segment k.
gls::TAffineVectorList Segments(std::initializer_list<std::pair<TAffineVector, TAffineVector>> s) {
    gls::TAffineVectorList l;
    for (const auto& [a, b] : s) {
        l.Add(a);
        l.Add(b);
    }
    return l;
}

TEST(ChainCutSegments, JoinsLoopsInTheOrderOfTheSegments) {
    TGLBoolPolygon p;
    // two triangles' worth of segments, shuffled and some reversed
    const auto pts = Segments({{{0, 0, 0}, {1, 0, 0}},
                               {{5, 5, 0}, {6, 5, 0}},
                               {{0, 1, 0}, {1, 0, 0}},
                               {{6, 5, 0}, {5, 6, 0}},
                               {{0, 1, 0}, {0, 0, 0}},
                               {{5, 6, 0}, {5, 5, 0}}});
    ChainCutSegments(pts, p);
    ASSERT_EQ(p.Contours.size(), 2u);
    // Each loop starts with its earliest segment in the input and repeats its first point at the
    // end, so three segments give four nodes. The segment from (0, 1) to (1, 0) has to be walked
    // backwards.
    const std::vector<std::vector<TAffineVector>> want = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}},
                                                          {{5, 5, 0}, {6, 5, 0}, {5, 6, 0}, {5, 5, 0}}};
    for (size_t c = 0; c < 2; ++c) {
        ASSERT_EQ(p.Contours[c].Nodes.Count(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(p.Contours[c].Nodes[i].X, want[c][i].X);
            EXPECT_EQ(p.Contours[c].Nodes[i].Y, want[c][i].Y);
        }
    }
}

TEST(ChainCutSegments, OpenChainsToleranceAndTooFewPoints) {
    TGLBoolPolygon p;
    ChainCutSegments(Segments({{{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {2, 1, 0}}}), p);
    ASSERT_EQ(p.Contours.size(), 1u);
    EXPECT_EQ(p.Contours[0].Nodes.Count(), 3); // left open
    // end points 0.0001 apart are two points; 0.00005 apart one (Z is not compared)
    ChainCutSegments(Segments({{{0, 0, 0}, {1, 0, 0}}, {{1.0001f, 0, 0}, {2, 0, 0}}}), p);
    EXPECT_EQ(p.Contours.size(), 2u);
    // One contour here also shows that the two from the call before were cleared.
    ChainCutSegments(Segments({{{0, 0, 0}, {1, 0, 0}}, {{1.00005f, 0, 3}, {2, 0, 0}}}), p);
    EXPECT_EQ(p.Contours.size(), 1u);
    gls::TAffineVectorList one;
    one.Add(TAffineVector{0, 0, 0});
    // A single point makes no segment, and the call then leaves the polygon as the previous call
    // filled it.
    ChainCutSegments(one, p);
    EXPECT_EQ(p.Contours.size(), 1u); // untouched
}

} // namespace
