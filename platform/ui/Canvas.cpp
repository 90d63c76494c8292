/*
 * Draws on a QPainter from the font, brush and pen kept in the canvas's own fields, which the
 * drawing methods apply as they need them. Fills, frames and straight rules go through fillRect to
 * cover exact pixels, while polygons and slanted lines use a real pen between save and restore.
 * Measuring and drawing text share one cached QFont, which SetFont rebuilds, so a measured width
 * matches what TextOut draws.
 */
#include "platform/ui/Canvas.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPicture>
#include <QPolygon>

#include <cmath>

#include "platform/rtl/Strings.h"

namespace vclui {

std::string MappedFontFamily(const std::string& name) {
    static const char* const kSansNames[] = {"", "MS Sans Serif", "Arial", "MS Shell Dlg", "MS Shell Dlg 2"};
    for (const char* sans : kSansNames)
        if (vcl::SameText(name, sans)) return "Liberation Sans";
    return name;
}

QFont TFont::ToQFont(int pixelsPerInch) const {
    QFont font(QString::fromStdString(MappedFontFamily(Name)));
    // A point is 1/72 inch: size 8 gives 10.67, so 11 pixels at 96 per inch, and 67 at 600. The
    // floor of 1 is there because Qt rejects a pixel size of zero or less.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(Size * pixelsPerInch / 72.0))));
    font.setBold((Style & fsBold) != 0);
    font.setItalic((Style & fsItalic) != 0);
    font.setUnderline((Style & fsUnderline) != 0);
    font.setStrikeOut((Style & fsStrikeOut) != 0);
    // Hinting fits glyphs to the pixel grid, which could make text proportions differ between
    // resolutions.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

TCanvas::TCanvas(QPainter& painter, int pixelsPerInch) : FPainter(&painter), FPixelsPerInch(pixelsPerInch) {
    // FFont already holds its defaults; the call is there to build FQFont from them. It reads
    // FPixelsPerInch, which the initialiser list has set by now.
    SetFont(FFont);
}

// FPainter is taken from FOwnPainter, so the class must keep FOwnPainter declared first: members
// are initialised in declaration order.
TCanvas::TCanvas(QPaintDevice& device, int pixelsPerInch)
    : FOwnPainter(std::make_unique<QPainter>(&device)), FPainter(FOwnPainter.get()),
      FPixelsPerInch(pixelsPerInch) {
    SetFont(FFont);
}

TCanvas::~TCanvas() {
    // A borrowed painter is left active for its owner. An own painter may already have been ended
    // through Painter(), hence the isActive check.
    if (FOwnPainter && FOwnPainter->isActive()) FOwnPainter->end();
}

void TCanvas::SetFont(const TFont& font) {
    FFont = font;
    FQFont = font.ToQFont(FPixelsPerInch);
}

QPen TCanvas::Pen() const {
    QPen pen(ColorToQColor(FPenColor));
    pen.setWidth(FPenWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

QFontMetrics TCanvas::Metrics() const {
    // Metrics are taken for the device being painted on; a painter that is not active has none,
    // and the font alone must do.
    if (FPainter->device()) return QFontMetrics(FQFont, FPainter->device());
    return QFontMetrics(FQFont);
}

void TCanvas::FillRect(const TRect& rect) {
    if (FBrushClear) return;
    FPainter->fillRect(rect.ToQRect(), ColorToQColor(FBrushColor));
}

void TCanvas::Rectangle(const TRect& rect) {
    // The fill comes first because the frame lies inside the same rectangle and would be painted
    // over.
    FillRect(rect);
    FrameRect(rect);
}

void TCanvas::FrameRect(const TRect& rect) {
    // A frame of width w lies inside the rectangle: w pixels along each edge.
    const int w = FPenWidth;
    const QColor c = ColorToQColor(FPenColor);
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    // With pen width 2 and a rectangle from (0, 0) to (10, 5), the strips cover rows 0-1 and 3-4,
    // then columns 0-1 and 8-9.
    FPainter->fillRect(QRect(rect.Left, rect.Top, rect.Width(), std::min(w, rect.Height())), c);
    FPainter->fillRect(QRect(rect.Left, rect.Bottom - w, rect.Width(), std::min(w, rect.Height())), c);
    FPainter->fillRect(QRect(rect.Left, rect.Top, std::min(w, rect.Width()), rect.Height()), c);
    FPainter->fillRect(QRect(rect.Right - w, rect.Top, std::min(w, rect.Width()), rect.Height()), c);
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    QPolygon polygon;
    for (const TPoint& p : points)
        polygon << QPoint(p.X, p.Y);
    // Restoring afterwards gives the painter back the pen that TextOut left, so the next text in
    // the same colour need not set it again.
    FPainter->save();
    FPainter->setPen(Pen());
    if (FBrushClear)
        FPainter->setBrush(Qt::NoBrush);
    else
        FPainter->setBrush(ColorToQColor(FBrushColor));
    FPainter->drawPolygon(polygon);
    FPainter->restore();
}

void TCanvas::MoveTo(int32_t x, int32_t y) {
    FPenPos = {x, y};
}

void TCanvas::LineTo(int32_t x, int32_t y) {
    const QColor c = ColorToQColor(FPenColor);
    const int w = FPenWidth;
    const TPoint from = FPenPos;
    if (from.Y == y) { // horizontal and vertical rules are filled exactly, as the pages measure them
        const int x0 = std::min(from.X, x), x1 = std::max(from.X, x);
        // From (2, 5) to (6, 5) with width 1 this fills columns 2 to 5 of row 5; width 3 fills
        // rows 4 to 6. A line of no length still gets one pixel.
        FPainter->fillRect(QRect(x0, y - w / 2, std::max(1, x1 - x0), w), c);
    } else if (from.X == x) {
        const int y0 = std::min(from.Y, y), y1 = std::max(from.Y, y);
        FPainter->fillRect(QRect(x - w / 2, y0, w, std::max(1, y1 - y0)), c);
    } else {
        FPainter->save();
        FPainter->setPen(Pen());
        FPainter->drawLine(from.X, from.Y, x, y);
        FPainter->restore();
    }
    // The end becomes the next start, so successive calls draw a connected path.
    FPenPos = {x, y};
}

void TCanvas::TextOut(int32_t x, int32_t y, const std::string& text) {
    const QString s = QString::fromStdString(text);
    const QFontMetrics fm = Metrics();
    if (!FBrushClear)
        FPainter->fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), ColorToQColor(FBrushColor));
    // The painter keeps the text font and colour between texts; a page of cells then records each
    // text as one command.
    if (FPainter->font() != FQFont) FPainter->setFont(FQFont);
    const QColor colour = ColorToQColor(FFont.Color);
    if (FPainter->pen().color() != colour || FPainter->pen().style() != Qt::SolidLine ||
        FPainter->pen().width() != 0)
        FPainter->setPen(QPen(colour, 0));
    // drawText places the baseline at the given point, so the ascent is added to put the top of
    // the text at y.
    FPainter->drawText(QPoint(x, y + fm.ascent()), s);
}

void TCanvas::TextRect(const TRect& rect, int32_t x, int32_t y, const std::string& text) {
    FillRect(rect);
    FPainter->save();
    // Intersecting keeps a clip the painter already had, such as that of a paint event, in force.
    FPainter->setClipRect(rect.ToQRect(), Qt::IntersectClip);
    const bool clear = FBrushClear;
    // The rectangle is already filled, so TextOut must not paint its own background over it. The
    // flag is a canvas field that the painter's restore does not cover, so it is put back by hand.
    FBrushClear = true;
    TextOut(x, y, text);
    FBrushClear = clear;
    FPainter->restore();
}

int32_t TCanvas::TextWidth(const std::string& text) const {
    return Metrics().horizontalAdvance(QString::fromStdString(text));
}

// The height depends on the font alone: empty text and text with line breaks both give the height
// of one line.
int32_t TCanvas::TextHeight(const std::string&) const {
    return Metrics().height();
}

TTextMetric TCanvas::TextMetrics() const {
    const QFontMetrics fm = Metrics();
    TTextMetric tm;
    tm.tmAscent = fm.ascent();
    tm.tmDescent = fm.descent();
    tm.tmHeight = fm.height();
    // Some fonts report a negative leading, which would pull lines together; it counts as no gap.
    tm.tmExternalLeading = std::max(0, fm.leading());
    tm.tmAveCharWidth = fm.averageCharWidth();
    return tm;
}

void TCanvas::DrawPicture(int32_t x, int32_t y, const QPicture& picture) {
    // Playing a picture scales it by the device's resolution over the picture's own; the pages are
    // recorded in device pixels already, so that scaling is undone here.
    FPainter->save();
    // Translating before scaling keeps x and y in the painter's own units.
    FPainter->translate(x, y);
    if (const QPaintDevice* device = FPainter->device()) {
        // For a picture recorded at 96 dpi and played on a 600 dpi device, the factor 0.16 here
        // cancels the 6.25 applied in playback.
        FPainter->scale(static_cast<qreal>(picture.logicalDpiX()) / device->logicalDpiX(),
                        static_cast<qreal>(picture.logicalDpiY()) / device->logicalDpiY());
    }
    FPainter->drawPicture(QPoint(0, 0), picture);
    FPainter->restore();
}

void TCanvas::StretchDraw(const TRect& rect, const QImage& image) {
    FPainter->save();
    FPainter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    FPainter->drawImage(rect.ToQRect(), image);
    FPainter->restore();
}

} // namespace vclui
