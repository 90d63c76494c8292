#include "cam/TextOutlines.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Letters are drawn this large and scaled down, so that Qt's flattening of their curves (half a
// unit) stays a fraction of a percent of the height.
constexpr int OutlinePixels = 400;
// Lines of a multi-line text stand five thirds of the height apart.
constexpr double LineSpacing = 5.0 / 3.0;
// Longer texts are not lettering for a tool.
constexpr size_t MaxCharacters = 10'000;

} // namespace

bool ExplodeText(dev::TVecad& VeCad, int32_t hEnt, int32_t& Count, int32_t& FirstID) {
    Count = 0;
    FirstID = 0;
    if (VeCad.EntityGetType(hEnt) != dev::VC_ENT_TEXT || !qobject_cast<QGuiApplication*>(qApp)) return false;
    const std::string text = VeCad.TextGetText(hEnt);
    const double height = VeCad.TextGetHeight(hEnt);
    if (!(height > 0) || text.size() > MaxCharacters || text.find_first_not_of(" \n") == std::string::npos)
        return false;
    double x0 = 0, y0 = 0;
    int32_t hAlign = 0, vAlign = 0;
    VeCad.TextGetPoint(hEnt, x0, y0);
    VeCad.TextGetAlign(hEnt, hAlign, vAlign);

    QFont font("Liberation Sans");
    font.setStyleHint(QFont::SansSerif, QFont::ForceOutline);
    font.setPixelSize(OutlinePixels);
    const QFontMetricsF metrics(font);
    const double cap = metrics.capHeight() > 0 ? metrics.capHeight() : metrics.ascent() * 0.7;

    // Qt's page: baselines at y = 0, spacing, 2 spacing ... downwards.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const double spacing = LineSpacing * cap;
    const double last = spacing * static_cast<double>(lines.size() - 1);
    QPainterPath path;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromStdString(lines[i]);
        const double width = metrics.horizontalAdvance(line);
        const double dx = hAlign == 1 ? -width / 2 : hAlign == 2 ? -width : 0;
        path.addText(dx, spacing * static_cast<double>(i), font, line);
    }
    // The alignment point's height on that page: baseline, bottom of the descenders, middle, top.
    const double anchorY = vAlign == 1   ? last + metrics.descent()
                           : vAlign == 2 ? (last - cap) / 2
                           : vAlign == 3 ? -cap
                                         : 0;

    const double scale = height / cap, stretch = VeCad.TextGetWidthFactor(hEnt);
    const double a = VeCad.TextGetAngle(hEnt) * std::numbers::pi / 180;
    const double c = std::cos(a), s = std::sin(a);
    std::vector<std::vector<dev::TVecad::TVertex>> rings;
    size_t points = 0;
    for (const QPolygonF& poly : path.toSubpathPolygons()) {
        if (poly.size() < 3) continue;
        std::vector<dev::TVecad::TVertex> ring;
        for (const QPointF& p : poly) {
            const double u = p.x() * scale * stretch, v = (anchorY - p.y()) * scale;
            ring.push_back({x0 + c * u - s * v, y0 + s * u + c * v, 0, 0});
        }
        const auto& f = ring.front();
        if (f.x != ring.back().x || f.y != ring.back().y) ring.push_back(f);
        points += ring.size();
        if (points > dev::TVecad::PointBudget) return false;
        rings.push_back(std::move(ring));
    }
    // Closed outlines that end on their first vertex, as the wizard prepares every contour.
    const int32_t layerId = VeCad.EntityGetLayerID(hEnt), color = VeCad.EntityGetColor(hEnt);
    for (const auto& ring : rings) {
        VeCad.ClearVertices();
        for (const auto& v : ring)
            VeCad.AddVertex(v.x, v.y);
        const int32_t h = VeCad.AddPolyline(dev::VC_PLINE_LINEAR, false);
        if (!h) continue;
        VeCad.EntityPutLayerID(h, layerId);
        VeCad.EntityPutColor(h, color);
        if (!FirstID) FirstID = VeCad.EntityGetID(h);
        ++Count;
    }
    VeCad.ClearVertices();
    return Count > 0;
}
