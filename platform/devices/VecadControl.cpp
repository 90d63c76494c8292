/*
 * Shows a drawing document in a Qt widget and turns mouse input and zoom or pan commands into
 * changes of the view. Regen fills a display list in drawing units from the document, and
 * painting, hit-testing and polygon selection read that list, so an edit shows only once the list
 * is rebuilt. The view is just a centre point and a scale in drawing units per pixel, which the
 * conversions, commands and painting share. Moving it therefore needs a repaint and no new list.
 * Layer visibility is asked of the document at each use, not stored in the list.
 */
#include "platform/devices/VecadControl.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace dev {

namespace {

// The drawing colours of the numbered palette: nine named ones, then hues in steps of 15 degrees
// with five shades each (full and pale), then six greys.
QColor IndexColor(int32_t i) {
    static const QColor named[10] = {Qt::black,
                                     Qt::red,
                                     Qt::yellow,
                                     Qt::green,
                                     Qt::cyan,
                                     Qt::blue,
                                     Qt::magenta,
                                     Qt::white,
                                     QColor(128, 128, 128),
                                     QColor(192, 192, 192)};
    // From 10 on, the tens give the hue and the units the shade, odd units being the pale ones: 37
    // gives hue 30, shade 3, value 135 and saturation 127. The constructor passes 0 to 255 only,
    // and 255 ends the greys at value 251.
    if (i >= 0 && i <= 9) return named[i];
    if (i >= 250) return QColor::fromHsv(0, 0, 51 + (i - 250) * 40);
    const int hue = ((i / 10) - 1) * 15;
    const int shade = (i % 10) / 2;
    const int value = 255 - shade * 40;
    return QColor::fromHsv(hue % 360, (i % 2) ? 127 : 255, value);
}

// Red sits in the low byte, the reverse of QRgb: red 255, green 128, blue 0 becomes 0x0080FF.
// FromBgr is the inverse and ignores the top byte.
int32_t ToBgr(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

QColor FromBgr(int32_t bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

double SegmentDistance(double x, double y, const TVecad::TVertex& p, const TVecad::TVertex& q) {
    const double dx = q.x - p.x, dy = q.y - p.y, len2 = dx * dx + dy * dy;
    // t is the foot of the perpendicular as a fraction of the segment. Clamping it makes points
    // beyond an end measure to that end, and a segment of length 0 measures to p.
    double t = len2 > 0 ? ((x - p.x) * dx + (y - p.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (p.x + t * dx), y - (p.y + t * dy));
}

bool Inside(const std::vector<TModelPoint>& poly, double x, double y) {
    bool in = false;
    // Even-odd rule: a ray towards +x flips the answer at each edge it crosses. j trails i by one
    // and starts at the last point, so the closing edge is tested too; an empty polygon never
    // enters the loop.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const TModelPoint &a = poly[i], &b = poly[j];
        // One end must be strictly above y and the other not. This skips horizontal edges, so the
        // division is never by zero, and counts a corner shared by two edges on the ray
        // consistently.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

int32_t Buttons(Qt::MouseButtons b) {
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

int32_t Shift(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::AltModifier ? 2 : 0) |
           (m & Qt::ControlModifier ? 4 : 0);
}

} // namespace

TVecadControl::TVecadControl(QWidget* parent) : QWidget(parent), FDoc(std::make_unique<TVecad>()) {
    for (int32_t i = 0; i < 256; ++i)
        FPalette[static_cast<size_t>(i)] = ToBgr(IndexColor(i));
    // From here the document can call back into this control through TVecadView, so the palette is
    // filled first.
    FDoc->SetView(this);
    // The document's own sender pointer is dropped and handlers receive the control instead. The
    // handler is looked up at each call, so it may be set after construction.
    FDoc->OnProgress = [this](void*, int32_t mode, int32_t step, int32_t percent) {
        if (OnLoadSaveProgress) OnLoadSaveProgress(this, mode, step, percent);
    };
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent must cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TVecadControl::~TVecadControl() {
    // The body runs before the members are destroyed, so the document is detached while the
    // control is still whole.
    FDoc->SetView(nullptr);
}

bool TVecadControl::FileOpen(const std::string& path) {
    if (!FDoc->FileOpen(path)) return false;
    // The drawing's fonts and code page are not used for drawing; the answers are only kept.
    FReturnInt = 0;
    if (OnFontReplace) OnFontReplace(this);
    FFontAnswer = FReturnInt;
    // Reset before each query, so that a missing or silent handler counts as the answer 0 and the
    // font answer does not pass for the code-page answer.
    FReturnInt = 0;
    if (OnCodePage) OnCodePage(this);
    FCodePageAnswer = FReturnInt;
    return true;
}

void TVecadControl::SetColor(int32_t index, int32_t bgr) {
    if (index >= 0 && index < 256)
        FPalette[static_cast<size_t>(index)] = bgr & 0xFFFFFF;
    else
        FExtraColors[index] = bgr;
    update();
}

int32_t TVecadControl::GetColor(int32_t index) const {
    if (index >= 0 && index < 256) return FPalette[static_cast<size_t>(index)];
    const auto it = FExtraColors.find(index);
    return it == FExtraColors.end() ? 0 : it->second;
}

int32_t TVecadControl::GetParam(int32_t number) const {
    const auto it = FParams.find(number);
    return it == FParams.end() ? 0 : it->second;
}

QColor TVecadControl::ColorOf(int32_t index) const {
    // Out-of-range indexes are pinned, not refused: 300 draws as slot 255, and a negative one
    // takes the background colour of slot 0.
    return FromBgr(FPalette[static_cast<size_t>(std::clamp(index, 0, 255))]);
}

void TVecadControl::GetViewCoefs(double& zoom, double& panH, double& panV) const {
    zoom = FZoomCoef;
    panH = FPanH;
    panV = FPanV;
}

void TVecadControl::SetViewCoefs(double zoom, double panH, double panV) {
    // Each value is taken or ignored on its own. The zoom factor must exceed 1 because VC_ZOOM_IN
    // divides the scale by it and VC_ZOOM_OUT multiplies; below 1 the two would swap.
    if (std::isfinite(zoom) && zoom > 1) FZoomCoef = zoom;
    if (std::isfinite(panH) && panH > 0) FPanH = panH;
    if (std::isfinite(panV) && panV > 0) FPanV = panV;
}

bool TVecadControl::GetExtentRect(double& left, double& bottom, double& right, double& top) const {
    return FDoc->GetExtents(left, bottom, right, top);
}

void TVecadControl::ViewRect(double left, double bottom, double right, double top) {
    // One NaN or infinity makes the sum non-finite, so a single test covers all four; the view
    // then stays as it was.
    if (!std::isfinite(left + bottom + right + top)) return;
    const double w = std::max(1, width()), h = std::max(1, height());
    const double dx = std::fabs(right - left), dy = std::fabs(top - bottom);
    FCenterX = (left + right) / 2;
    FCenterY = (bottom + top) / 2;
    // The larger ratio makes both sides fit. In a window of 400 by 300, a rectangle of 100 by 90
    // gives 0.25 and 0.3, so the scale is 0.3 and the width shows 120 units. A rectangle without
    // size only moves the centre and keeps the scale.
    const double scale = std::max(dx / w, dy / h);
    FScale = scale > 0 ? scale : (FScale > 0 ? FScale : 1);
    update();
}

void TVecadControl::GetWinRect(double& left, double& bottom, double& right, double& top) const {
    // Window y grows downwards, so the lower left corner lies at pixel row height().
    CoordWinToModel(0, height(), left, bottom);
    CoordWinToModel(width(), 0, right, top);
}

void TVecadControl::ZoomBy(double factor) {
    const double next = FScale * factor;
    // A step that would leave these limits is dropped, which keeps the scale positive for the
    // divisions by it.
    if (std::isfinite(next) && next > 1e-9 && next < 1e12) FScale = next;
    update();
}

bool TVecadControl::Execute(int32_t command) {
    switch (command) {
    case VC_ZOOM_EXTENTS: {
        double l, b, r, t;
        if (!GetExtentRect(l, b, r, t)) return false;
        // Five per cent of the longer side goes on every side: extents of 100 by 40 are shown as
        // 110 by 50.
        const double margin = std::max(r - l, t - b) * 0.05;
        ViewRect(l - margin, b - margin, r + margin, t + margin);
        return true;
    }
    case VC_ZOOM_IN:
        ZoomBy(1 / FZoomCoef);
        return true;
    case VC_ZOOM_OUT:
        ZoomBy(FZoomCoef);
        return true;
    case VC_ZOOM_WINDOW:
        // This only arms the mode; the mouse handlers do the framing and clear the flag on
        // release.
        FZoomWindow = true;
        return true;
    case VC_PAN_LEFT:
        // The centre moves, so the drawing slides the opposite way. With 400 pixels, scale 0.5 and
        // fraction 0.25 the step is 50 units.
        FCenterX -= width() * FScale * FPanH;
        break;
    case VC_PAN_RIGHT:
        FCenterX += width() * FScale * FPanH;
        break;
    case VC_PAN_UP:
        FCenterY += height() * FScale * FPanV;
        break;
    case VC_PAN_DOWN:
        FCenterY -= height() * FScale * FPanV;
        break;
    default:
        return false;
    }
    update();
    return true;
}

void TVecadControl::CoordModelToWin(double x, double y, int32_t& px, int32_t& py) const {
    const double fx = (x - FCenterX) / FScale + width() / 2.0;
    const double fy = height() / 2.0 - (y - FCenterY) / FScale;
    // Far-off points are pinned to a value that fits int32_t, as converting a larger double would
    // be undefined.
    constexpr double lim = 1e9;
    px = static_cast<int32_t>(std::lround(std::clamp(fx, -lim, lim)));
    py = static_cast<int32_t>(std::lround(std::clamp(fy, -lim, lim)));
}

void TVecadControl::CoordWinToModel(int32_t px, int32_t py, double& x, double& y) const {
    // Inverse of CoordModelToWin up to its rounding. With a 400 by 300 window centred on 0,0 at
    // scale 0.5, pixel 300,50 is the point 50,50.
    x = FCenterX + (px - width() / 2.0) * FScale;
    y = FCenterY - (py - height() / 2.0) * FScale;
}

void TVecadControl::Regen() {
    if (OnRegenProgress) OnRegenProgress(this, 0, 0);
    // The document builds the list in one call, so steps 1 and 2 are both reported after it with
    // 100 per cent.
    FDoc->BuildDrawList(FItems);
    if (OnRegenProgress) {
        OnRegenProgress(this, 1, 100);
        OnRegenProgress(this, 2, 100);
    }
    update();
}

int32_t TVecadControl::GetEntityAt(int32_t px, int32_t py, int32_t tolerance) const {
    double x, y;
    CoordWinToModel(px, py, x, y);
    // The pixel tolerance becomes drawing units, then shrinks to the best distance found. Since
    // the test below accepts equal distances, the later item wins a tie, which is also the one
    // painted on top. Unlike SelectByPolygon, this finds entities on locked layers.
    double best = tolerance * FScale;
    int32_t found = 0;
    for (const auto& item : FItems) {
        if (!FDoc->LayerGetVisible(item.layer)) continue;
        double d = std::numeric_limits<double>::infinity();
        if (item.pts.size() == 1) d = std::hypot(x - item.pts[0].x, y - item.pts[0].y);
        for (size_t i = 1; i < item.pts.size(); ++i)
            d = std::min(d, SegmentDistance(x, y, item.pts[i - 1], item.pts[i]));
        if (d <= best) {
            best = d;
            found = item.hEnt;
        }
    }
    return found;
}

int32_t TVecadControl::SelectByPolygon(const std::vector<TModelPoint>& polygon, int32_t flags) {
    std::vector<int32_t> chosen;
    if (polygon.size() >= 3) {
        std::map<int32_t, bool> inside; // entity -> every drawn point inside so far
        for (const auto& item : FItems) {
            if (!FDoc->LayerGetVisible(item.layer) || FDoc->LayerGetLock(item.layer)) continue;
            bool all = !item.pts.empty();
            for (const auto& v : item.pts)
                all = all && Inside(polygon, v.x, v.y);
            // An entity may have several display items; one that is not wholly inside rules out
            // the entity. The map also leaves the chosen handles in ascending order without
            // duplicates.
            auto [it, fresh] = inside.emplace(item.hEnt, all);
            if (!fresh) it->second = it->second && all;
        }
        for (const auto& [h, in] : inside)
            if (in) chosen.push_back(h);
    }
    // The handler is told even when nothing was chosen or the polygon has fewer than three points,
    // with an empty list.
    if (OnSelect) OnSelect(this, chosen, flags);
    return static_cast<int32_t>(chosen.size());
}

QPen TVecadControl::LinePen(QPen pen, const TVecad::TDrawItem& item) const {
    // Weights as a screen of 96 dots to the inch shows them, at least one pixel.
    const double width = std::max(1.0, std::round(item.weight * 96 / 25.4));
    pen.setWidthF(width);
    if (item.dashes.empty()) return pen;
    // Dashes and gaps in pixels, runs of one kind merged, a dot one pixel long; Qt counts them in
    // pen widths, starting with a dash.
    std::vector<std::pair<bool, double>> runs;
    double total = 0;
    for (double d : item.dashes) {
        const bool dash = d >= 0;
        // With dashes 10, -5, 0, -5 at scale 0.5 the lengths are 20, 10, 1 and 10 pixels; a pen 2
        // wide turns them into 10, 5, 0.5 and 5.
        const double px = std::max(1.0, std::fabs(d) / FScale);
        total += px;
        if (!runs.empty() && runs.back().first == dash)
            runs.back().second += px;
        else
            runs.emplace_back(dash, px);
    }
    // The pattern repeats, so its last run touches its first. Joining equal kinds turns dash 5,
    // gap 2, dash 3 into dash 8, gap 2, and leaves the even number of entries Qt expects.
    if (runs.size() > 1 && runs.front().first == runs.back().first) {
        runs.front().second += runs.back().second;
        runs.pop_back();
    }
    if (!runs.front().first) std::rotate(runs.begin(), runs.begin() + 1, runs.end());
    // A pattern finer than a few pixels is drawn solid, as it looks from afar.
    if (runs.size() < 2 || total < 4 || total > 1e6) return pen;
    QList<qreal> pattern;
    for (const auto& [dash, px] : runs)
        pattern.append(px / width);
    // Qt's default square cap would lengthen each dash by half a pen width at both ends and eat
    // into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern(pattern);
    return pen;
}

void TVecadControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ColorOf(0));
    p.setRenderHint(QPainter::Antialiasing, false);
    const double w2 = width() / 2.0, h2 = height() / 2.0;
    // Same formula as CoordModelToWin, but fractions of a pixel are kept.
    auto map = [&](const TVecad::TVertex& v) {
        return QPointF((v.x - FCenterX) / FScale + w2, h2 - (v.y - FCenterY) / FScale);
    };
    QPolygonF poly;
    for (const auto& item : FItems) {
        if (item.pts.empty() || !FDoc->LayerGetVisible(item.layer)) continue;
        QPen pen(ColorOf(item.color));
        pen.setCosmetic(true);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        if (item.kind == VC_ENT_POINT) {
            const QPointF c = map(item.pts[0]);
            if (FPointMode == VC_POINT_CIRCLE_CROSS) {
                const double r = std::max(1.0, FPointSize / 2 / FScale);
                p.drawEllipse(c, r, r);
                p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
                p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
            } else {
                p.drawPoint(c);
            }
        } else if (item.kind == VC_ENT_TEXT || item.kind == VC_ENT_SHAPE) {
            const double px = item.height / FScale;
            // Lettering under 3 pixels high is too small to read and over 2000 too large to be
            // useful as a font size, so both are skipped.
            if (px < 3 || px > 2000) continue;
            QFont f(
                QString::fromStdString(FDefaultFont.empty() ? std::string("Liberation Sans") : FDefaultFont));
            f.setPixelSize(static_cast<int>(px));
            p.setFont(f);
            p.drawText(map(item.pts[0]), QString::fromStdString(item.text));
        } else {
            poly.clear();
            poly.reserve(static_cast<qsizetype>(item.pts.size()));
            for (const auto& v : item.pts)
                poly.append(map(v));
            p.setPen(LinePen(pen, item));
            p.drawPolyline(poly);
        }
    }
    if (FDragging && FZoomWindow) {
        QPen pen(ColorOf(7), 1, Qt::DashLine);
        p.setPen(pen);
        p.drawRect(QRect(FDragStart, FDragNow).normalized());
    }
    // Called last so that overlays lie on top. The painter still carries the pen, brush and font
    // of whatever was drawn before, so a handler should set its own.
    if (OnPaint) OnPaint(this, p, 0, width(), height(), FScale);
}

void TVecadControl::resizeEvent(QResizeEvent*) {
    // Centre and scale are kept, so a larger window shows more of the drawing at the same size.
    update();
}

void TVecadControl::Mouse(const TMouseEvent& handler, QMouseEvent* event) {
    if (!handler) return;
    const QPoint pos = event->position().toPoint();
    double x, y;
    CoordWinToModel(pos.x(), pos.y(), x, y);
    // Move events name no button, so the held ones are reported, added together: left and right
    // give 3. Press and release report just the button that changed.
    const int32_t button = Buttons(event->button() != Qt::NoButton ? event->button() : event->buttons());
    handler(this, button, Shift(event->modifiers()), x, y, pos.x(), pos.y());
}

void TVecadControl::mousePressEvent(QMouseEvent* event) {
    // While the mode is armed the left press, the drag and its release are used up here and do not
    // reach the handlers; other buttons' presses still do.
    if (FZoomWindow && event->button() == Qt::LeftButton) {
        FDragging = true;
        FDragStart = FDragNow = event->position().toPoint();
        return;
    }
    Mouse(OnMouseDown, event);
}

void TVecadControl::mouseMoveEvent(QMouseEvent* event) {
    if (FDragging) {
        FDragNow = event->position().toPoint();
        update();
        return;
    }
    Mouse(OnMouseMove, event);
}

void TVecadControl::mouseReleaseEvent(QMouseEvent* event) {
    if (FDragging && event->button() == Qt::LeftButton) {
        FDragging = false;
        // One drag ends the mode, even a plain click, whose empty rectangle leaves the view alone.
        FZoomWindow = false;
        FDragNow = event->position().toPoint();
        double l, b, r, t;
        // The smaller x with the larger pixel y is the lower left corner in drawing units,
        // whichever way the drag went.
        CoordWinToModel(std::min(FDragStart.x(), FDragNow.x()), std::max(FDragStart.y(), FDragNow.y()), l, b);
        CoordWinToModel(std::max(FDragStart.x(), FDragNow.x()), std::min(FDragStart.y(), FDragNow.y()), r, t);
        if (r - l > 0 && t - b > 0) ViewRect(l, b, r, t);
        update();
        return;
    }
    Mouse(OnMouseUp, event);
}

void TVecadControl::mouseDoubleClickEvent(QMouseEvent* event) {
    Mouse(OnDblClick, event);
}

} // namespace dev
