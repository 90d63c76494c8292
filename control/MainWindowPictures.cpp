/*
 * Paints the button pictures in code and delivers them as one long bitmap, a square cell for each,
 * and paints a background picture as well. The table in Pictures holds name and drawing together;
 * Strip renders it in order and ButtonPictureIndex searches the same table, so a picture's index
 * is also its cell. Strip fills the gaps with ButtonTransparentColour, and LoadImageList cuts a
 * strip into pixmaps and makes the colour it is given clear again. The two agree only if the
 * caller passes that same colour.
 */
#include "control/MainWindowPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <functional>

namespace {

// Each picture is drawn on a 32 x 32 grid; the small strip scales the same drawing down.
using TDraw = std::function<void(QPainter&)>;

const QColor Ink(40, 40, 40);

// Sets pen and brush without drawing; they stay in force for the shapes that follow until changed.
// The border is the fill darkened by 1.7, so a brightness of 170 becomes 100. The width is in grid
// units and shrinks with the picture: 1.5 is 0.75 pixels at size 16.
void Outline(QPainter& p, const QColor& fill, qreal width = 1.5) {
    p.setPen(QPen(fill.darker(170), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
}

// Uses the pen and brush already set, so Outline or its equivalent has to come first.
void Triangle(QPainter& p, QPointF a, QPointF b, QPointF c) {
    p.drawPolygon(QPolygonF({a, b, c}));
}

// A page with a folded corner, the common ground of the output pictures.
void Page(QPainter& p) {
    Outline(p, QColor(250, 250, 245));
    QPainterPath page;
    page.moveTo(7, 3);
    page.lineTo(20, 3);
    page.lineTo(26, 9);
    page.lineTo(26, 29);
    page.lineTo(7, 29);
    page.closeSubpath();
    p.drawPath(page);
    // The fold is two lines over the cut corner from (20, 3) to (26, 9). The page's pen and brush
    // remain set afterwards, so callers choose their own pen before drawing content.
    p.drawLine(QPointF(20, 3), QPointF(20, 9));
    p.drawLine(QPointF(20, 9), QPointF(26, 9));
}

// A small milling machine: base, column, head with its spindle, and the table.
void MillingMachine(QPainter& p, const QColor& body) {
    // Later shapes cover earlier ones: the head overlaps the column by one unit, and the table,
    // drawn in a lighter shade, stands in front of it. The cutter bridges the gap between the
    // spindle's end at 18 and the table's top at 20.
    Outline(p, body);
    p.drawRect(QRectF(4, 25, 24, 4)); // base
    p.drawRect(QRectF(20, 4, 6, 21)); // column
    p.drawRect(QRectF(9, 5, 12, 7));  // head
    p.drawRect(QRectF(13, 12, 3, 6)); // spindle
    Outline(p, body.lighter(140));
    p.drawRect(QRectF(6, 20, 16, 4)); // table
    p.setPen(QPen(QColor(200, 200, 210), 1.5));
    p.drawLine(QPointF(14.5, 18), QPointF(14.5, 20)); // the cutter
}

// The pictures in strip order; ButtonPictureIndex names them.
const std::vector<std::pair<const char*, TDraw>>& Pictures() {
    // Built at the first call and kept from then on. Inserting or moving an entry shifts the index
    // of those after it, in both strip sizes alike.
    static const std::vector<std::pair<const char*, TDraw>> pictures = {
        {"startbutton",
         [](QPainter& p) {
             Outline(p, QColor(40, 170, 60));
             Triangle(p, {8, 4}, {28, 16}, {8, 28});
         }},
        {"pauseButton",
         [](QPainter& p) {
             Outline(p, QColor(230, 170, 30));
             p.drawRoundedRect(QRectF(7, 5, 7, 22), 1.5, 1.5);
             p.drawRoundedRect(QRectF(18, 5, 7, 22), 1.5, 1.5);
         }},
        {"stopbutton",
         [](QPainter& p) {
             Outline(p, QColor(210, 40, 40));
             p.drawRoundedRect(QRectF(5, 5, 22, 22), 2.5, 2.5);
         }},
        {"rewindbutton",
         [](QPainter& p) {
             Outline(p, QColor(60, 110, 200));
             // The bar at the left and two triangles pointing at it, the second starting at x 18
             // where the first ends.
             p.drawRect(QRectF(3, 6, 4, 20));
             Triangle(p, {8, 16}, {18, 6}, {18, 26});
             Triangle(p, {18, 16}, {28, 6}, {28, 26});
         }},
        {"sim2d3d_Output",
         [](QPainter& p) {
             // A billet seen from above at an angle, a tool path on its top.
             Outline(p, QColor(170, 200, 230));
             // Three faces meeting at (16, 17), each darker than the one before, give the block
             // its depth.
             p.drawPolygon(QPolygonF({QPointF(3, 11), QPointF(16, 5), QPointF(29, 11), QPointF(16, 17)}));
             Outline(p, QColor(120, 150, 190));
             p.drawPolygon(QPolygonF({QPointF(3, 11), QPointF(16, 17), QPointF(16, 28), QPointF(3, 22)}));
             Outline(p, QColor(90, 120, 160));
             p.drawPolygon(QPolygonF({QPointF(16, 17), QPointF(29, 11), QPointF(29, 22), QPointF(16, 28)}));
             p.setPen(QPen(QColor(200, 30, 30), 1.5));
             p.setBrush(Qt::NoBrush);
             p.drawPolyline(QPolygonF({QPointF(9, 11), QPointF(16, 8), QPointF(23, 11), QPointF(16, 14)}));
         }},
        {"Comp_output",
         [](QPainter& p) {
             Page(p);
             p.setPen(QPen(QColor(30, 90, 30), 2));
             // Dots and short strokes alternate like a chessboard. Both are centred on the same
             // grid points: row 0, column 1 is a stroke from (15, 12) to (17, 14) around (16, 13).
             for (int row = 0; row < 4; ++row)
                 for (int col = 0; col < 3; ++col)
                     if ((row + col) % 2 == 0)
                         p.drawPoint(QPointF(11 + 5 * col, 13 + 4 * row));
                     else
                         p.drawLine(QPointF(10 + 5 * col, 12 + 4 * row), QPointF(12 + 5 * col, 14 + 4 * row));
         }},
        {"Post_output",
         [](QPainter& p) {
             Page(p);
             p.setPen(QPen(Ink, 1.2));
             // Even rows end at x 22 and odd ones at 18, which gives the ragged edge of program
             // text.
             for (int row = 0; row < 4; ++row)
                 p.drawLine(QPointF(10, 13 + 4 * row), QPointF(row % 2 ? 18 : 22, 13 + 4 * row));
             Outline(p, QColor(40, 170, 60), 1);
             // The arrow starts on the page and ends at x 31, beyond the page's right edge at 26,
             // so it reads as output leaving it.
             p.drawPolygon(QPolygonF({QPointF(17, 22), QPointF(24, 22), QPointF(24, 18), QPointF(31, 24.5),
                                      QPointF(24, 31), QPointF(24, 27), QPointF(17, 27)}));
         }},
        {"VR_Output",
         [](QPainter& p) {
             MillingMachine(p, QColor(90, 170, 220));
             // The simulated machine: dashed outline of a screen around it.
             p.setPen(QPen(QColor(30, 90, 160), 1.2, Qt::DashLine));
             // The machine's fill is still the current brush; without this the frame would be
             // painted solid over the machine.
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(1, 1, 30, 30), 3, 3);
         }},
        {"Mach_output", [](QPainter& p) { MillingMachine(p, QColor(225, 140, 40)); }},
        {"UnitButt",
         [](QPainter& p) {
             // A ruler, millimetres above and inches below.
             Outline(p, QColor(240, 210, 90));
             p.drawRect(QRectF(2, 9, 28, 14));
             p.setPen(QPen(Ink, 1));
             // Nine marks, 3 units apart from x 4 to 28, with every second one longer. The lower
             // edge has four marks 8 apart over the same span.
             for (int i = 0; i <= 8; ++i)
                 p.drawLine(QPointF(4 + 3 * i, 9), QPointF(4 + 3 * i, i % 2 ? 12 : 14));
             for (int i = 0; i <= 3; ++i)
                 p.drawLine(QPointF(4 + 8 * i, 23), QPointF(4 + 8 * i, 18));
         }},
        {"mat_offset",
         [](QPainter& p) {
             // An end mill with its length offset marked beside it.
             Outline(p, QColor(160, 160, 170));
             p.drawRect(QRectF(10, 2, 8, 10)); // shank
             Outline(p, QColor(200, 200, 210));
             p.drawRect(QRectF(11, 12, 6, 16)); // flutes
             p.setPen(QPen(Ink, 1));
             // Slanted strokes 4 units apart, each rising 3 units to the right, suggest the spiral
             // of the flutes.
             for (int y = 14; y < 28; y += 4)
                 p.drawLine(QPointF(11, y + 3), QPointF(17, y));
             p.setPen(QPen(QColor(200, 30, 30), 1.5));
             // Runs from 2 to 28, exactly from the top of the shank to the end of the flutes.
             p.drawLine(QPointF(24, 2), QPointF(24, 28));
             p.drawLine(QPointF(21, 2), QPointF(27, 2));
             p.drawLine(QPointF(21, 28), QPointF(27, 28));
         }},
        {"skipBlock",
         [](QPainter& p) {
             p.setPen(QPen(QColor(120, 120, 120), 2));
             for (int row = 0; row < 4; ++row)
                 p.drawLine(QPointF(12, 6 + 7 * row), QPointF(28, 6 + 7 * row));
             p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
             // A leading slash is the usual mark of a block that may be skipped.
             p.drawLine(QPointF(4, 28), QPointF(11, 4));
         }},
        {"progCont",
         [](QPainter& p) {
             // A closed loop with its arrow: the program runs on.
             p.setPen(QPen(QColor(40, 140, 60), 3, Qt::SolidLine, Qt::RoundCap));
             p.setBrush(Qt::NoBrush);
             // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
             // Starting at 60 degrees and running for 300 leaves a gap at the upper right, and the
             // arrowhead sits on the arc's start near (21.5, 6.5).
             p.drawArc(QRectF(5, 5, 22, 22), 60 * 16, 300 * 16);
             Outline(p, QColor(40, 140, 60), 1);
             Triangle(p, {18, 1}, {25, 7}, {16, 10});
         }},
        {"BlockSearchButt",
         [](QPainter& p) {
             p.setPen(QPen(QColor(120, 120, 120), 2));
             for (int row = 0; row < 4; ++row)
                 p.drawLine(QPointF(3, 5 + 6 * row), QPointF(15, 5 + 6 * row));
             // The lens is partly transparent, so the ends of the text lines show through it. The
             // handle begins at (24, 20), which is on the rim at 45 degrees.
             Outline(p, QColor(210, 230, 250, 200), 2.5);
             p.drawEllipse(QPointF(19, 15), 7, 7);
             p.setPen(QPen(QColor(90, 60, 30), 4, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(24, 20), QPointF(29, 27));
         }},
        {"InfoButt",
         [](QPainter& p) {
             Outline(p, QColor(50, 110, 210));
             p.drawEllipse(QRectF(3, 3, 26, 26));
             // Without a pen the white dot and stem get no border and stay centred on x 16.
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(16, 9.5), 2.5, 2.5);
             p.drawRect(QRectF(14, 13, 4, 11));
         }},
        {"ScanFromLaserButt",
         [](QPainter& p) {
             // A laser head fanning its line over a shaped surface.
             Outline(p, QColor(90, 90, 100));
             p.drawRect(QRectF(11, 2, 10, 6));
             p.setPen(Qt::NoPen);
             // An alpha of 150 is above the limit of 96 in Strip, so the beam survives there and
             // ends up opaque. Below that limit it would vanish from the button.
             p.setBrush(QColor(240, 40, 40, 150));
             Triangle(p, {16, 8}, {4, 25}, {28, 25});
             Outline(p, QColor(170, 140, 100));
             QPainterPath ground;
             ground.moveTo(2, 30);
             ground.lineTo(2, 25);
             ground.cubicTo(10, 19, 18, 29, 30, 23);
             ground.lineTo(30, 30);
             ground.closeSubpath();
             p.drawPath(ground);
         }},
        {"optStopBtn",
         [](QPainter& p) {
             // A stop sign with a hand-drawn "1": the optional stop M01.
             Outline(p, QColor(210, 40, 40));
             QPolygonF octagon;
             for (int i = 0; i < 8; ++i) {
                 // Starting at 22.5 degrees puts flat sides at the top, bottom, left and right
                 // instead of corners. The first corner is at about (28, 21).
                 const double a = (22.5 + 45.0 * i) * M_PI / 180.0;
                 octagon << QPointF(16 + 13 * std::cos(a), 16 + 13 * std::sin(a));
             }
             p.drawPolygon(octagon);
             p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(17, 9), QPointF(17, 23));
             p.drawLine(QPointF(17, 9), QPointF(13, 12));
         }},
        {"UtilityBrowseButt",
         [](QPainter& p) {
             Outline(p, QColor(230, 230, 235));
             p.drawRoundedRect(QRectF(3, 6, 22, 20), 2, 2);
             Outline(p, QColor(40, 170, 60), 1);
             // Two bars of 4 by 14 crossing at (23, 19) form a plus sign over the window's lower
             // right corner.
             p.drawRect(QRectF(21, 12, 4, 14));
             p.drawRect(QRectF(16, 17, 14, 4));
         }},
    };
    return pictures;
}

// Picture i fills the columns from i * size on: at size 16, picture 3 covers x 48 to 63.
QImage Strip(int size) {
    const auto& pictures = Pictures();
    QImage strip(size * static_cast<int>(pictures.size()), size, QImage::Format_ARGB32);
    strip.fill(ButtonTransparentColour);
    for (size_t i = 0; i < pictures.size(); ++i) {
        // Drawn smooth on a clear square first, so that no edge pixel blends with the magenta.
        QImage one(size, size, QImage::Format_ARGB32);
        // A new QImage has undefined contents, so the square has to be cleared before the alpha
        // test below means anything.
        one.fill(Qt::transparent);
        QPainter p(&one);
        p.setRenderHint(QPainter::Antialiasing);
        // Lets the drawings keep their 32-unit coordinates at either size; at 16 pixels the factor
        // is 0.5.
        p.scale(size / 32.0, size / 32.0);
        pictures[i].second(p);
        p.end();
        // ARGB32 keeps colour separate from alpha, so setting the alpha to 255 leaves an edge
        // pixel its own hue. An alpha of 96 becomes fully opaque, one of 95 leaves the background
        // colour.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                // Pixels mostly clear stay the transparent colour; the rest are painted opaque.
                if (qAlpha(one.pixel(x, y)) >= 96)
                    strip.setPixel(static_cast<int>(i) * size + x, y, one.pixel(x, y) | 0xFF000000);
    }
    return strip;
}

} // namespace

QImage ButtonResource(const std::string& name) {
    if (name == "BIGBUTTS") return Strip(BigButtonSize);
    if (name == "SMALLBUTTS") return Strip(SmallButtonSize);
    // An unknown name gives a null image, whose height of 0 makes LoadImageList return an empty
    // list.
    return QImage();
}

// The name must match exactly, capitals included; -1 means there is no such picture and must not
// be used as an index.
int ButtonPictureIndex(const std::string& buttonName) {
    const auto& pictures = Pictures();
    for (size_t i = 0; i < pictures.size(); ++i)
        if (buttonName == pictures[i].first) return static_cast<int>(i);
    return -1;
}

std::vector<QPixmap> LoadImageList(const QImage& strip, QRgb transparent) {
    std::vector<QPixmap> list;
    const int size = strip.height();
    if (size <= 0) return list;
    // The strip's height is taken as the cell width, and a remainder narrower than a cell is
    // dropped: a strip of 100 by 32 gives three pictures.
    for (int left = 0; left + size <= strip.width(); left += size) {
        QImage one = strip.copy(left, 0, size, size).convertToFormat(QImage::Format_ARGB32);
        // Alpha is forced to full on both sides, so only red, green and blue count. The match has
        // to be exact; a shade one step off stays visible. Writing 0 makes the pixel fully clear,
        // which needs the ARGB32 format chosen above.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if ((one.pixel(x, y) | 0xFF000000) == (transparent | 0xFF000000)) one.setPixel(x, y, 0);
        list.push_back(QPixmap::fromImage(one));
    }
    return list;
}

QImage DefaultMDIBackground() {
    // Wider than 399 pixels, so it is stretched over the document area: a steel-blue sky over a
    // faint grid, with a pocket's tool path drawn large and pale.
    QImage picture(640, 480, QImage::Format_RGB32);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, picture.height());
    sky.setColorAt(0, QColor(38, 64, 96));
    sky.setColorAt(1, QColor(112, 146, 178));
    // Covers the whole picture, whose pixels are undefined until now, before the translucent lines
    // go on top.
    p.fillRect(picture.rect(), sky);
    p.setPen(QPen(QColor(255, 255, 255, 28), 1));
    for (int x = 0; x <= picture.width(); x += 32)
        p.drawLine(x, 0, x, picture.height());
    for (int y = 0; y <= picture.height(); y += 32)
        p.drawLine(0, y, picture.width(), y);
    // The pocket's passes, each one a cutter's width further out.
    p.setBrush(Qt::NoBrush);
    // Each rectangle grows around the same centre, (320, 240), while its line fades. Pass 0 is 40
    // by 80 with alpha 70; pass 5 has grow 110, so it starts at (190, 123), measures 260 by 234,
    // and has corner radius 67 and alpha 30.
    for (int pass = 0; pass < 6; ++pass) {
        const double grow = 22.0 * pass;
        p.setPen(QPen(QColor(255, 255, 255, 70 - 8 * pass), 3));
        p.drawRoundedRect(QRectF(300 - grow, 200 - grow * 0.7, 40 + 2 * grow, 80 + 1.4 * grow), 12 + grow / 2,
                          12 + grow / 2);
    }
    // The cutter standing over the pocket's start.
    p.setPen(QPen(QColor(255, 255, 255, 90), 2));
    p.setBrush(QColor(255, 255, 255, 40));
    // Shank and narrower tip are both centred on x 320, the middle of the passes. The tip ends at
    // y 190, ten pixels above the innermost rectangle.
    p.drawRect(QRectF(308, 60, 24, 70));
    p.drawRect(QRectF(312, 130, 16, 60));
    return picture;
}
