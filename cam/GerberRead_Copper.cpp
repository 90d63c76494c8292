// The copper of a read artwork: aperture shapes, swept tracks, regions and polarity.
#include "cam/ArcInterpolator.h"
#include "cam/ContourUnion.h"
#include "cam/GerberRead.h"
#include "cam/PolygonUtils.h"
#include "core/GeneralUtils.h"

#include <cmath>
#include <numbers>

using gls::TAffineVector;
using gls::TAffineVectorList;
using gls::TGLMultiPolygon;

namespace {

// Builds the copper polygon of a drawing from its list of operations. DrawCircuit walks the list
// in order and carries the modal state along: interpolation mode, region mode, polarity and
// current aperture. A flash stamps the aperture's shape, a straight draw sweeps contour 0 of that
// shape, an arc is cut into chords swept one by one, and a region is gathered until G37 closes it.
// AddToPoly appends the result, reversed when it is clear. The shapes depend on offset and
// polarity, so CreateApertureShapes runs before drawing and, with an offset, again at each change
// of polarity.
TAffineVector V(double x, double y, double z = 0) {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// The centre of a single-quadrant arc: I and J are unsigned, and the centre is the one of the four
// sign choices that gives an arc of at most 90 degrees in the arc's sense with the ends nearest
// equidistant.
void SingleQuadrantCentre(double sx, double sy, double ex, double ey, double i, double j, bool cw, double& cx,
                          double& cy) {
    double best = 1e300;
    cx = sx + i;
    cy = sy + j;
    for (int si = -1; si <= 1; si += 2)
        for (int sj = -1; sj <= 1; sj += 2) {
            const double x = sx + si * std::abs(i), y = sy + sj * std::abs(j);
            const double a0 = std::atan2(sy - y, sx - x), a1 = std::atan2(ey - y, ex - x);
            double sweep = cw ? a0 - a1 : a1 - a0;
            // The sweep is taken in the arc's own sense and wrapped to be non-negative. From (0,1)
            // to (1,0) about the origin it is 90 degrees clockwise; counter-clockwise, -90 becomes
            // 270, which the next test refuses.
            while (sweep < 0)
                sweep += 2 * std::numbers::pi;
            // The slack lets a full quarter arc through when rounding puts it just over 90
            // degrees.
            if (sweep > std::numbers::pi / 2 + 1e-4) continue;
            const double diff = std::abs(std::hypot(sx - x, sy - y) - std::hypot(ex - x, ey - y));
            if (diff < best) {
                best = diff;
                cx = x;
                cy = y;
            }
        }
}

} // namespace

// A shape that fails does not stop the others from being rebuilt, and only the first failure is
// reported.
void TGerberReader::CreateApertureShapes(double ToolDiameter) {
    std::string firstError;
    for (auto& a : Apertures) {
        a->ToolDiameter = ToolDiameter;
        std::string err;
        if (!a->UpdateShape(&err) && firstError.empty()) firstError = err;
    }
    if (!firstError.empty()) {
        // A carriage return in the message parts the headline from the details.
        const size_t cut = firstError.find('\r');
        ErrorMessage(firstError.substr(0, cut), cut == std::string::npos ? "" : firstError.substr(cut + 1));
    }
}

// Splits the outline at its two nodes farthest to either side of the line of travel and places one
// half at each end of the move; the jumps between the halves form the straight sides of the track.
// Contour 0 must be clockwise, since only then does the run from minI up to maxI pass along the
// trailing side.
bool TGerberReader::CreateMoveOutline(TGLMultiPolygon& OutPoly, const TGLMultiPolygon& InPoly,
                                      TAffineVector StartP, TAffineVector EndP) {
    ExtentsOK = false;
    OutPoly.Clear();
    if (InPoly.Contours.empty() || InPoly.Contours[0].Nodes.Count() == 0) return false;
    const TAffineVectorList& c = InPoly.Contours[0].Nodes;
    // The swept area is the same in both directions, so the move may be turned round.
    if (EndP.Y < StartP.Y) std::swap(StartP, EndP);
    const double dx = EndP.X - StartP.X, dy = EndP.Y - StartP.Y;
    const double theta = (dx == 0 && dy == 0) ? 0 : std::atan2(dy, dx);
    const double cs = std::cos(theta), sn = std::sin(theta);
    int maxI = 0, minI = 0;
    double maxY = -9e9, minY = 9e9;
    for (int i = 0; i < c.Count(); ++i) {
        const double ry = -c[i].X * sn + c[i].Y * cs;
        if (ry > maxY) {
            maxY = ry;
            maxI = i;
        }
        if (ry < minY) {
            minY = ry;
            minI = i;
        }
    }
    // Here the run from the smaller index to the larger covers the leading side, which belongs at
    // the other end of the move. Swapping both pairs lets the loops below serve either case.
    if (maxI < minI) {
        std::swap(StartP, EndP);
        std::swap(maxI, minI);
    }
    const int last = c.Count() - 1;
    // Where the last node repeats the first, the two cannot be opposite extremes, so this is an
    // open contour or a single node. It is reported and OutPoly stays empty.
    if (minI == 0 && maxI == last) {
        ErrorMessage("Something wrong: StartX:" + FloatToStrU(StartP.X, TUnits::Metric) +
                         "StartY:" + FloatToStrU(StartP.Y, TUnits::Metric) +
                         "StartZ:" + FloatToStrU(StartP.Z, TUnits::Metric),
                     "EndX:" + FloatToStrU(EndP.X, TUnits::Metric) + "EndY:" +
                         FloatToStrU(EndP.Y, TUnits::Metric) + "EndZ:" + FloatToStrU(EndP.Z, TUnits::Metric));
        return false;
    }
    gls::TGLContour out;
    for (int i = minI; i <= maxI; ++i)
        out.Nodes.Add(c[i] + StartP);
    // Goes on past the end of the list and round to minI, so both extremes are written at each end
    // of the move. A square (-1,-1), (-1,1), (1,1), (1,-1) moved along X has minI 0 and maxI 1:
    // nodes 0, 1 at the start, then 1, 2, 3, 0 at the end.
    for (int i = maxI;; i = i == last ? 0 : i + 1) {
        out.Nodes.Add(c[i] + EndP);
        if (i == minI) break;
    }
    OutPoly.Contours.push_back(std::move(out));
    OutPoly.StructureChanged();
    return true;
}

void TGerberReader::AddToPoly(TGLMultiPolygon& OutPoly, const TGLMultiPolygon& InPoly,
                              const TAffineVector& Offset, bool CutOut) {
    gls::TGLContour contour;
    const bool reverse = OutPoly.Contours.empty() || CutOut;
    for (size_t k = 0; k < InPoly.Contours.size(); ++k) {
        const TAffineVectorList& n = InPoly.Contours[k].Nodes;
        // The loops go into one contour joined by edges that cancel: each loop after the second is
        // reached from the start of the first and ends back there (a shape of many loops, as a
        // macro draws, would otherwise gain the polygon of the joining edges).
        if (k >= 2 && contour.Nodes.Count() > 0) contour.Nodes.Add(contour.Nodes[0]);
        // Each loop is turned by itself, so a hole keeps running against its outer boundary.
        if (reverse)
            for (int i = n.Count() - 1; i >= 0; --i)
                contour.Nodes.Add(n[i] + Offset);
        else
            for (int i = 0; i < n.Count(); ++i)
                contour.Nodes.Add(n[i] + Offset);
    }
    OutPoly.Contours.push_back(std::move(contour));
    OutPoly.StructureChanged();
}

void TGerberReader::GetExtents(const gls::TGLMultiPolygonBase& ThePoly) {
    // Inverted limits let the first point set all four. An outline without points leaves them
    // inverted, the maximum below the minimum.
    Extents.XMax = Extents.YMax = -999999999;
    Extents.XMin = Extents.YMin = 999999999;
    for (const auto& loop : ThePoly.GetOutline())
        for (const TAffineVector& p : loop) {
            if (p.X > Extents.XMax) Extents.XMax = p.X;
            if (p.X < Extents.XMin) Extents.XMin = p.X;
            if (p.Y > Extents.YMax) Extents.YMax = p.Y;
            if (p.Y < Extents.YMin) Extents.YMin = p.Y;
        }
    ExtentsOK = true;
}

bool TGerberReader::DrawCircuit(TGLMultiPolygon& aMultiPoly, const EOnAddDrill& onAddDrill,
                                const EOnProgress& OnProgress, double Offset) {
    aMultiPoly.Clear();
    CreateApertureShapes(Offset);
    TGLMultiPolygon moveOutline, region;
    TAffineVectorList arcPoints;
    // Interpolation mode: 1 straight, 2 clockwise, 3 counter-clockwise. It is held apart from
    // ActiveGCode, which also carries 36 and 37.
    int m = 1;
    bool regionMode = false, previousClear = false;
    int32_t cachedAperture = 0;
    TApertureData* current = Apertures.empty() ? nullptr : Apertures.back().get();
    size_t budget = 0, normalised = 0;
    bool ok = true;

    // Points are charged before they are made, and using up the budget exactly is still allowed.
    // Clearing ok ends the loops over operations and chords.
    auto overBudget = [&](size_t more) {
        budget += more;
        if (budget <= DrawPointBudget) return false;
        ErrorMessage("The drawing is too large: ",
                     "more than " + std::to_string(DrawPointBudget) + " points");
        ok = false;
        return true;
    };
    auto arcOf = [&](const TOperation& op) {
        arcPoints.Clear();
        double cx = op.LastX + op.IPos, cy = op.LastY + op.JPos;
        if (op.SingleQuadrant)
            SingleQuadrantCentre(op.LastX, op.LastY, op.Xpos, op.Ypos, op.IPos, op.JPos, m == 2, cx, cy);
        const double r = std::hypot(op.LastX - cx, op.LastY - cy);
        // Charges a whole circle however short the arc is: radius 1 gives 125 + 2 = 127 points.
        // The outlines swept along the chords are charged on top by addShape.
        if (overBudget(static_cast<size_t>(2 * std::numbers::pi * r / 0.05) + 2)) return false;
        ArcInterp(V(op.LastX, op.LastY), V(op.Xpos, op.Ypos), V(cx, cy), V(0, 0, m == 2 ? -1 : 1), 0.05,
                  &arcPoints);
        return true;
    };
    auto addShape = [&](const TGLMultiPolygon& shape, const TAffineVector& at, bool clear) {
        // A clear shape on no copper removes nothing.
        if (clear && aMultiPoly.Contours.empty()) return;
        size_t points = 0;
        for (const auto& c : shape.Contours)
            points += static_cast<size_t>(c.Nodes.Count());
        if (overBudget(points)) return;
        AddToPoly(aMultiPoly, shape, at, clear);
    };

    for (size_t k = 0; k < OperationList.size() && ok; ++k) {
        const TOperation& op = *OperationList[k];
        if (OnProgress) OnProgress(static_cast<int32_t>(k));
        if (op.LevelClear != previousClear) {
            // Clear shapes shrink where dark ones grow, so the copper gains the same margin at
            // both kinds of edge: with Offset 0.2 a dark circle of 1.0 becomes 1.2 and a clear one
            // 0.8.
            if (Offset != 0) CreateApertureShapes(op.LevelClear ? -Offset : Offset);
            // Overlapping copper counts more than once until it is normalised, and a clear shape
            // removes only one layer.
            if (!aMultiPoly.Contours.empty()) {
                // The whole copper is counted again at each change, because normalising works
                // through all of it.
                for (const auto& c : aMultiPoly.Contours)
                    normalised += static_cast<size_t>(c.Nodes.Count());
                if (normalised > MaxNormalisedPoints) {
                    ErrorMessage("The drawing is too large: ", "too many changes of polarity");
                    ok = false;
                    break;
                }
                NormaliseContours(aMultiPoly);
            }
        }
        previousClear = op.LevelClear;
        if (op.ActiveMCode == 1 || op.ActiveMCode == 2) break;
        if (op.ActiveApertureID != cachedAperture) {
            cachedAperture = op.ActiveApertureID;
            // When no aperture has this number, draws and flashes are skipped below, while regions
            // still go in.
            current = GetAperture(cachedAperture);
        }
        const bool samePoint = op.LastX == op.Xpos && op.LastY == op.Ypos;
        if (op.ActiveGCode >= 1 && op.ActiveGCode <= 3) m = op.ActiveGCode;
        if (regionMode && op.ActiveGCode == 37) {
            regionMode = false;
            // Fewer than three points enclose no area.
            if (!region.Contours.empty() && region.Contours[0].Nodes.Count() > 2) {
                RemoveDuplicatePoints(region, 0.0001);
                CloseContours(region);
                // The winding is made uniform before the offset, whose sign depends on it, and
                // turned back afterwards to match the clockwise aperture shapes.
                if (ContourIsCW(region, 0)) ReverseContour(region, 0);
                if (Offset != 0) QuickOffsetContours2(region, op.LevelClear ? Offset / 2 : -Offset / 2, 0);
                for (size_t c = 0; c < region.Contours.size(); ++c)
                    ReverseContour(region, static_cast<int32_t>(c));
                addShape(region, V(0, 0), op.LevelClear);
            }
            continue;
        }
        if (!regionMode && op.ActiveGCode == 36) {
            region.Clear();
            region.AddContour();
            regionMode = true;
            continue;
        }
        if (!op.Operates) continue;
        if (regionMode) {
            if (op.ActiveDCode != 1 && op.ActiveDCode != 2) continue;
            TAffineVectorList& nodes = region.Contours[0].Nodes;
            if (m == 1) {
                if (!samePoint) {
                    if (static_cast<size_t>(nodes.Count()) >= MaxRegionPoints) {
                        ErrorMessage("A region is too large: ",
                                     "more than " + std::to_string(MaxRegionPoints) + " points");
                        ok = false;
                        break;
                    }
                    nodes.Add(V(op.Xpos, op.Ypos, op.ZPos));
                }
            } else if (arcOf(op)) {
                if (static_cast<size_t>(nodes.Count() + arcPoints.Count()) >= MaxRegionPoints) {
                    ErrorMessage("A region is too large: ",
                                 "more than " + std::to_string(MaxRegionPoints) + " points");
                    ok = false;
                    break;
                }
                for (int i = 0; i < arcPoints.Count(); ++i)
                    nodes.Add(arcPoints[i]);
            }
            continue;
        }
        if (!current || !current->MultiPoly || current->MultiPoly->Contours.empty()) continue;
        // A straight draw that goes nowhere has no direction to sweep, so it falls through and
        // stamps the aperture once, as a flash does.
        if (op.ActiveDCode == 1 && !samePoint) {
            if (m == 1) {
                if (CreateMoveOutline(moveOutline, *current->MultiPoly, V(op.LastX, op.LastY, op.LastZ),
                                      V(op.Xpos, op.Ypos, op.ZPos)))
                    addShape(moveOutline, V(0, 0), op.LevelClear);
            } else if (arcOf(op)) {
                // Each chord becomes a contour of its own, overlapping its neighbours at the
                // joints.
                for (int i = 1; i < arcPoints.Count() && ok; ++i)
                    if (CreateMoveOutline(moveOutline, *current->MultiPoly, arcPoints[i - 1], arcPoints[i]))
                        addShape(moveOutline, V(0, 0), op.LevelClear);
            }
        } else if (op.ActiveDCode == 3 || op.ActiveDCode == 1) {
            addShape(*current->MultiPoly, V(op.Xpos, op.Ypos, op.ZPos), op.LevelClear);
            if (onAddDrill && current->DrillDiam > 0) onAddDrill(op.Xpos, op.Ypos, current->DrillDiam);
        }
    }
    // Early stops arrive here too, so a partial drawing also gets closed contours and an outline.
    CloseContours(aMultiPoly);
    // The copper's outline by the scanline union: the tessellator takes minutes over a board's
    // thousands of overlapping tracks and pads.
    SetUnionOutline(aMultiPoly);
    return ok;
}
