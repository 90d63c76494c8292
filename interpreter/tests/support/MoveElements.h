// Test helpers: plane move elements and modal records for the corner and compensation geometry.
#pragma once

#include "core/data_types.h"
#include "interpreter/LineArcGeometry.h"

#include <gtest/gtest.h>

namespace cvtest {

inline TVector4f Pt(float x, float y) {
    return {x, y, 0, 0};
}

template <class Item> Item LineItem(float x0, float y0, float x1, float y1, bool rapid = false) {
    Item item;
    item.StartV = Pt(x0, y0);
    item.EndV = Pt(x1, y1);
    item.FastTrav = rapid;
    return item;
}

template <class Item> Item ArcItem(float x0, float y0, float x1, float y1, float cx, float cy, bool cw) {
    Item item;
    item.StartV = Pt(x0, y0);
    item.EndV = Pt(x1, y1);
    item.CenterV = Pt(cx, cy);
    item.Arc = true;
    item.CW = cw;
    return item;
}

// Points within tol of each other in XY.
inline ::testing::AssertionResult Near(const TVector4f& actual, const TVector4f& expected,
                                       float tol = 1e-3f) {
    if (std::fabs(actual.X - expected.X) <= tol && std::fabs(actual.Y - expected.Y) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.X << ", " << actual.Y << ") is not (" << expected.X << ", " << expected.Y << ")";
}

// A modal record as it leaves the absolute stage: metric, absolute, XY plane, no compensation.
inline TCNC_Groups BaseRecord(int32_t line = 1) {
    TCNC_Groups r;
    r.Clear();
    r.groups[group01] = fnc_linear;
    r.groups[group02] = fnc_PlaneSelectXY;
    r.groups[group06] = fnc_metric;
    r.groups[group07] = fnc_noComp;
    r.Values[gCode] = fnc_linear;
    r.Values[fPrefix] = 500;
    r.LineNumber = line;
    r.contour = true;
    return r;
}

// A move record to (x, y): G0/G1 lines, G2/G3 arcs with their absolute centre in I and J.
inline TCNC_Groups MoveRecord(int32_t g, double x, double y, int32_t line = 1) {
    TCNC_Groups r = BaseRecord(line);
    r.groups[group01] = g;
    r.Values[gCode] = g;
    r.Changed[gCode] = true;
    r.Values[xPrefix] = x;
    r.Values[yPrefix] = y;
    r.Changed[xPrefix] = true;
    r.Changed[yPrefix] = true;
    return r;
}

inline TCNC_Groups ArcRecord(int32_t g, double x, double y, double cx, double cy, int32_t line = 1) {
    TCNC_Groups r = MoveRecord(g, x, y, line);
    r.Values[iprefix] = cx;
    r.Values[jPrefix] = cy;
    r.Changed[iprefix] = true;
    r.Changed[jPrefix] = true;
    return r;
}

} // namespace cvtest
