/*
 * Draws the help pictures for G and M codes and highlights the dimension that belongs to the word
 * being edited. SetupBmp picks the picture for a code and stores it twice: Image is drawn on,
 * LineBmp stays without dimensions. DrawLines starts again from LineBmp and adds the black
 * dimensions; EditEnter and GroupReturnClick call it first and then paint one dimension in yellow.
 * Positions come from tables indexed by a code's place in TGCode, so the enum order, the tables
 * and the name lists must change together.
 */
#include "editors/WizSketch.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <cmath>

namespace WizSketchTables {
// G00, G28, G01 share the straight-move picture; G02 and G03 the arc; G73 stands for every cycle.
const std::array<TWizLine, 6> XLines = {{{12, 46, 40, 46},
                                         {12, 46, 40, 46},
                                         {12, 46, 40, 46},
                                         {12, 146, 61, 146},
                                         {12, 146, 61, 146},
                                         {10, 125, 50, 125}}};
// Indexed like XLines: code minus one for the moves and arcs, entry 5 for the cycles. The lines of
// these three tables run parallel to an axis, which the arrowheads of DrawLine require.
const std::array<TWizLine, 6> YLines = {{{73, 73, 73, 129},
                                         {73, 73, 73, 129},
                                         {73, 73, 73, 129},
                                         {86, 114, 86, 84},
                                         {86, 114, 86, 84},
                                         {88, 110, 88, 70}}};
const std::array<TWizLine, 6> ZLines = {{{152, 48, 152, 79},
                                         {152, 48, 152, 79},
                                         {152, 48, 152, 79},
                                         {152, 48, 152, 79},
                                         {152, 48, 152, 79},
                                         {165, 40, 165, 120}}};
// Entry 0 belongs to G02 and entry 1 to G03, so the index is the code minus gcG02.
const std::array<TWizLine, 2> ILines = {{{50, 87, 32, 87}, {50, 87, 32, 87}}};
const std::array<TWizLine, 2> JLines = {{{55, 92, 55, 113}, {55, 92, 55, 113}}};
// The first two entries are the slanted radius of the arcs; the third is the R level of the
// cycles, used as index 2.
const std::array<TWizLine, 3> RLines = {{{50, 92, 26, 104}, {50, 92, 26, 104}, {97, 30, 153, 30}}};
const TWizLine QLine = {127, 91, 127, 109};
const TWizLine ILLine = {97, 14, 153, 14};
// Both lines leave (31, 114), the centre of the quarter circle in ArcMove, so they must move with
// that picture.
const TWizLines G02Lines = {{31, 114, 31, 84}, {31, 114, 58, 114}};
const TWizLines G03Lines = {{31, 114, 31, 84}, {31, 114, 58, 114}};
// Entries for G51, G50 and G68, indexed by code minus gcG51. The empty one says that G50 has no
// lines. G69 would be index 3, past the end, so code that reads these tables must rule it out
// first. The X and Y lines meet at (123, 152) for G51 and (105, 77) for G68, the points that
// Transform marks.
const std::array<TWizLine, 3> X1Lines = {{{123, 152, 162, 125}, {}, {105, 77, 165, 150}}};
const std::array<TWizLine, 3> Y1Lines = {{{16, 125, 123, 152}, {}, {12, 150, 105, 77}}};
const std::array<TWizLines, 3> Z1Lines = {
    {{{140, 107, 140, 94}, {140, 114, 140, 129}}, {}, {{172, 60, 172, 40}, {172, 94, 172, 114}}}};
// Top left corners of the labels, one entry for each code from G00 to G84. The index is the code
// minus one even for a cycle, unlike in the line tables.
const std::array<QPoint, 14> XText = {{{24, 33},
                                       {24, 33},
                                       {24, 33},
                                       {32, 133},
                                       {32, 133},
                                       {26, 127},
                                       {26, 127},
                                       {26, 127},
                                       {26, 127},
                                       {26, 127},
                                       {26, 127},
                                       {26, 127},
                                       {26, 127},
                                       {26, 127}}};
const std::array<QPoint, 14> YText = {{{78, 97},
                                       {78, 97},
                                       {78, 97},
                                       {90, 92},
                                       {90, 92},
                                       {91, 84},
                                       {91, 84},
                                       {91, 84},
                                       {91, 84},
                                       {91, 84},
                                       {91, 84},
                                       {91, 84},
                                       {91, 84},
                                       {91, 84}}};
const std::array<QPoint, 14> ZText = {{{159, 59},
                                       {159, 59},
                                       {159, 59},
                                       {159, 59},
                                       {159, 59},
                                       {168, 74},
                                       {168, 74},
                                       {168, 74},
                                       {168, 74},
                                       {168, 74},
                                       {168, 74},
                                       {168, 74},
                                       {168, 74},
                                       {168, 74}}};
// Four entries, one more than the line tables, because G69 has labels but no lines.
const std::array<QPoint, 4> X1Text = {{{150, 140}, {150, 140}, {150, 132}, {150, 132}}};
const std::array<QPoint, 4> Y1Text = {{{18, 133}, {18, 133}, {30, 128}, {30, 128}}};
const std::array<QPoint, 4> Z1Text = {{{147, 93}, {147, 93}, {162, 68}, {162, 68}}};
const std::array<QPoint, 2> IText = {{{40, 74}, {40, 74}}};
const std::array<QPoint, 2> JText = {{{62, 97}, {62, 97}}};
const std::array<QPoint, 3> RText = {{{20, 92}, {20, 92}, {158, 24}}};
const QPoint PText = {153, 142};
const QPoint QText = {139, 94};
const QPoint AText = {16, 87};
const QPoint InitialText = {100, 1};
} // namespace WizSketchTables

using namespace WizSketchTables;

// Black shows the dimensions at rest and yellow the one picked out by EditEnter or
// GroupReturnClick.
const QColor TWizSketch::Black = QColor(0, 0, 0);
const QColor TWizSketch::Yellow = QColor(255, 255, 0);

namespace {

// The pictures' own colours: never the black or yellow of the dimensions drawn over them.
const QColor Outline(112, 112, 112), Stock(222, 222, 222), Path(0, 64, 200), Tool(150, 90, 40),
    Caption(40, 40, 140);

int Sign(int v) {
    return (v > 0) - (v < 0);
}

// Relies on the order of TGCode, not on the G numbers: in the order that GNames follows, G74 lies
// inside this span and G80 just behind it.
bool IsCycle(int o) {
    return o >= gcG73 && o <= gcG84;
}

// Sizes are in pixels so that labels fit the fixed coordinates at any screen resolution. Without
// antialiasing, a yellow label drawn over the same black one replaces its pixels with no dark
// fringe.
QFont SketchFont(int Pixels, bool Bold = false) {
    QFont f("DejaVu Sans");
    f.setPixelSize(Pixels);
    f.setBold(Bold);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// A new QImage holds undefined pixels, so the fill is needed before anything is drawn.
QImage Blank() {
    QImage image(TWizSketch::Width, TWizSketch::Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Changes the font and pen of the painter, which is why the pictures call it last.
void CaptionText(QPainter& p, const char* Text) {
    p.setFont(SketchFont(10, true));
    p.setPen(Caption);
    p.drawText(QRect(2, 148, 60, 12), Qt::AlignLeft | Qt::AlignTop, Text);
}

// A cutter seen from the side: shank above, flutes down to the tip at (x, tipY).
void Cutter(QPainter& p, int x, int tipY, int width = 10) {
    p.setPen(Tool);
    p.setBrush(QColor(200, 160, 110));
    // With the tip at 79 the shank covers y 29 to 49 and the flutes 49 to 79. The shank is 4
    // pixels wider than the flutes.
    p.drawRect(x - width / 2 - 2, tipY - 50, width + 4, 20);
    p.setBrush(QColor(230, 200, 160));
    p.drawRect(x - width / 2, tipY - 30, width, 30);
    for (int y = tipY - 26; y < tipY; y += 6)
        p.drawLine(x - width / 2, y, x + width / 2, y + 4);
    p.setBrush(Qt::NoBrush);
}

// The brush is cleared again at the end, since shapes drawn later by the same painter would
// otherwise be filled.
void Marker(QPainter& p, int x, int y) {
    p.setPen(Path);
    p.setBrush(Path);
    p.drawEllipse(QPoint(x, y), 3, 3);
    p.setBrush(Qt::NoBrush);
}

void StraightMove(QPainter& p, bool Rapid, const char* Text) {
    p.setPen(Outline);
    p.setBrush(Stock);
    p.drawRect(12, 50, 125, 85);
    p.setBrush(Qt::NoBrush);
    // Dashes stand for a rapid move; GPicture asks for them for G00 and G28 but not for G01.
    QPen pen(Path, 2, Rapid ? Qt::DashLine : Qt::SolidLine);
    p.setPen(pen);
    p.drawLine(25, 122, 110, 62);
    Marker(p, 25, 122);
    Marker(p, 110, 62);
    Cutter(p, 165, 79);
    CaptionText(p, Text);
}

void ArcMove(QPainter& p, bool Clockwise, const char* Text) {
    p.setPen(Outline);
    p.setBrush(Stock);
    p.drawRect(10, 60, 100, 80);
    p.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock, so 90 * 16
    // covers the quarter from (61, 114) to (31, 84). Both directions share this curve and differ
    // in the arrowhead.
    p.setPen(QPen(Path, 2));
    // A quarter circle about (31, 114) from the top to the right.
    p.drawArc(QRect(1, 84, 60, 60), 0, 90 * 16);
    Marker(p, 31, 84);
    Marker(p, 61, 114);
    // The direction of travel.
    p.setBrush(Path);
    // The tip sits on the end point of the travel: clockwise at (61, 114) with its base above, so
    // it points down; counter-clockwise at (31, 84) with its base to the right, so it points left.
    if (Clockwise)
        p.drawPolygon(QPolygon({QPoint(61, 114), QPoint(57, 106), QPoint(65, 106)}));
    else
        p.drawPolygon(QPolygon({QPoint(31, 84), QPoint(39, 80), QPoint(39, 88)}));
    p.setBrush(Qt::NoBrush);
    Cutter(p, 165, 79);
    CaptionText(p, Text);
}

void Cycle(QPainter& p, int o, const char* Text) {
    // The hole from above on the left, in section on the right.
    p.setPen(Outline);
    p.setBrush(Stock);
    p.drawRect(10, 40, 70, 70);
    p.drawRect(92, 40, 68, 112);
    p.setBrush(Qt::white);
    p.drawEllipse(QPoint(50, 70), 6, 6);
    // The hole in section is 12 wide from x 121, which puts its axis at x 127, where the dashed
    // approach and QLine also lie.
    p.drawRect(121, 40, 12, 80);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Path, 1, Qt::DashLine));
    p.drawLine(127, 16, 127, 40);
    // Replaces the dashed pen, so that the marks below are solid.
    p.setPen(Path);
    // Marks at y 56, 72, 88 and 104, for the same two codes that get the "Q" dimension in
    // DrawLines.
    if (o == gcG73 || o == gcG83) // pecks
        for (int y = 56; y < 120; y += 16)
            p.drawLine(122, y, 132, y);
    if (o == gcG74 || o == gcG84) // thread
        for (int y = 44; y < 118; y += 6) {
            p.drawLine(121, y, 133, y + 3);
        }
    // Keep this set equal to the one that gets the "P" label in DrawLines.
    if (o == gcG82 || o == gcG89 || o == gcG74 || o == gcG84) { // a dwell at the bottom
        p.drawEllipse(QPoint(146, 134), 5, 5);
        p.drawLine(146, 134, 146, 130);
        p.drawLine(146, 134, 149, 134);
    }
    if (o == gcG85 || o == gcG86 || o == gcG89) // a boring bar's tip
        p.drawLine(127, 112, 133, 112);
    if (o == gcG86) // the spindle stops at the bottom
        p.drawText(QRect(96, 124, 24, 12), Qt::AlignLeft, "S0");
    p.setPen(Tool);
    p.drawPolygon(
        QPolygon({QPoint(123, 4), QPoint(131, 4), QPoint(131, 10), QPoint(127, 13), QPoint(123, 10)}));
    CaptionText(p, Text);
}

// Side is -1 for G41, 1 for G42 and 0 for G40. The path rises to the right through (90, 80), so
// its left is up and to the left: Side -1 puts the cutter at (76, 56). With 0 the cutter sits on
// the path itself.
void Compensation(QPainter& p, int Side, const char* Text) {
    p.setPen(QPen(Path, 2));
    p.drawLine(20, 120, 160, 40);
    if (Side != 0) {
        // The cutter beside the path, to the left (G41) or right (G42) of the direction of travel.
        const int dx = Side < 0 ? -14 : 14, dy = Side < 0 ? -24 : 24;
        p.setPen(Tool);
        p.setBrush(QColor(230, 200, 160));
        p.drawEllipse(QPoint(90 + dx, 80 + dy), 12, 12);
        p.setBrush(Qt::NoBrush);
    } else {
        p.setPen(Tool);
        p.drawEllipse(QPoint(90, 80), 12, 12);
    }
    CaptionText(p, Text);
}

void WordPicture(QPainter& p, const char* Big, const char* Small, const char* Text) {
    p.setPen(Outline);
    p.drawRoundedRect(20, 30, 140, 90, 10, 10);
    p.setPen(Path);
    p.setFont(SketchFont(28, true));
    p.drawText(QRect(20, 40, 140, 40), Qt::AlignCenter, Big);
    p.setFont(SketchFont(12));
    p.drawText(QRect(20, 82, 140, 30), Qt::AlignCenter, Small);
    CaptionText(p, Text);
}

void Shape(QPainter& p, const QPolygonF& Outline_, const QColor& Colour) {
    p.setPen(QPen(Colour, 2));
    p.drawPolygon(Outline_);
}

// The small grey rectangle is drawn for each code that comes here. G51 adds one of twice its width
// and height, G68 a turned copy; G50 and G69 leave it alone.
void Transform(QPainter& p, int o, const char* Text) {
    const QPolygonF small({QPointF(60, 90), QPointF(100, 90), QPointF(100, 115), QPointF(60, 115)});
    Shape(p, small, Outline);
    if (o == gcG51) {
        Shape(p, QPolygonF({QPointF(40, 60), QPointF(120, 60), QPointF(120, 110), QPointF(40, 110)}), Path);
        Marker(p, 123, 152);
    } else if (o == gcG68) {
        QTransform turn;
        // QTransform applies these steps to a point in reverse: (105, 77) is moved to the origin,
        // the shape is turned, then moved back. As y grows downward, -30 turns it
        // counter-clockwise on the screen.
        turn.translate(105, 77);
        turn.rotate(-30);
        turn.translate(-105, -77);
        Shape(p, turn.map(small), Path);
        Marker(p, 105, 77);
    }
    CaptionText(p, Text);
}

// Indexed by TGCode value minus one. The limit of 18 in GPicture must match the number of entries.
const char* const GNames[] = {"G00", "G28", "G01", "G02", "G03", "G73", "G81", "G82", "G83",
                              "G85", "G86", "G89", "G74", "G84", "G80", "G40", "G41", "G42"};
const char* const GANames[] = {"G94", "G95", "G51", "G50", "G68", "G69"};
// Indexed by TMCode value minus one and read in step with MWords, so both lists need the same
// order and length, which MPicture limits to 16.
const char* const MNames[] = {"M70", "M80", "M71", "M81", "M03", "M04", "M05", "M13",
                              "M14", "M00", "M01", "M02", "M30", "M98", "M99", "M06"};
const char* const MWords[] = {"Mirror X",      "Mirror X off", "Mirror Y",      "Mirror Y off",
                              "Spindle CW",    "Spindle CCW",  "Spindle stop",  "CW + coolant",
                              "CCW + coolant", "Stop",         "Optional stop", "End",
                              "End, rewind",   "Call",         "Return",        "Tool change"};

} // namespace

// Index counts from 0, one less than the TGCode value. An index outside the list gives a plain
// white image rather than a null one.
QImage TWizSketch::GPicture(int Index) {
    QImage image = Blank();
    if (Index < 0 || Index >= 18) return image;
    QPainter p(&image);
    const int o = Index + 1;
    const char* name = GNames[Index];
    // In the enum G00 and G28 stand before G01, so this one comparison catches the three straight
    // moves.
    if (o <= gcG01)
        StraightMove(p, o != gcG01, name);
    else if (o == gcG02 || o == gcG03)
        ArcMove(p, o == gcG02, name);
    else if (IsCycle(o))
        Cycle(p, o, name);
    else if (o == gcG80)
        WordPicture(p, "G80", "Cycle off", name);
    else
        Compensation(p, o == gcG41 ? -1 : o == gcG42 ? 1 : 0, name);
    return image;
}

// Index counts from gcG94. The two feed modes get a word picture, and the remaining four codes go
// to Transform.
QImage TWizSketch::GAPicture(int Index) {
    QImage image = Blank();
    if (Index < 0 || Index >= 6) return image;
    QPainter p(&image);
    const int o = Index + gcG94;
    if (o == gcG94)
        WordPicture(p, "F", "per minute", GANames[Index]);
    else if (o == gcG95)
        WordPicture(p, "F", "per revolution", GANames[Index]);
    else
        Transform(p, o, GANames[Index]);
    return image;
}

QImage TWizSketch::MPicture(int Index) {
    QImage image = Blank();
    if (Index < 0 || Index >= 16) return image;
    QPainter p(&image);
    WordPicture(p, MNames[Index], MWords[Index], MNames[Index]);
    return image;
}

// Both images start white, so DrawLines has a valid picture to copy even before the first
// SetupBmp.
TWizSketch::TWizSketch() : Image(Blank()), LineBmp(Blank()) {}

// The drawing helpers call this one by one, so a single DrawLines or EditEnter can fire OnChange
// many times; a handler should be cheap.
void TWizSketch::Changed() {
    if (OnChange) OnChange();
}

// M matters just when G is gcMCode. The two spans of G codes have separate picture functions, each
// with its own base for the index.
void TWizSketch::SetupBmp(TGCode G, TMCode M) {
    FGCode = G;
    FMCode = M;
    Image = Blank();
    QImage picture;
    if (G == gcMCode)
        picture = MPicture(static_cast<int>(M) - 1);
    else if (G >= gcG00 && G <= gcG42)
        picture = GPicture(static_cast<int>(G) - 1);
    else if (G >= gcG94 && G <= gcG69)
        picture = GAPicture(static_cast<int>(G) - gcG94);
    // The picture is null when no branch matched, as for gcNone; Image then stays white.
    if (!picture.isNull()) {
        QPainter p(&Image);
        p.drawImage(0, 0, picture);
    }
    // Must be taken before a dimension is drawn, because DrawLines uses this copy to wipe the
    // earlier ones.
    LineBmp = Image.copy();
    Changed();
}

namespace {

// The filled arrowhead with its tip at (X, Y) pointing away from the line: along Y when the line
// is vertical, else along X, with D the sign of the line's direction at that end.
void ArrowHead(QPainter& p, bool Vertical, int X, int Y, int D) {
    // D leads from the tip back along the line. For the line from (12, 46) to (40, 46) the start
    // has D 1 and its base at x 17; the end has D -1 and its base at x 35.
    if (Vertical)
        p.drawPolygon(QPolygon({QPoint(X, Y), QPoint(X - 2, Y + 5 * D), QPoint(X + 2, Y + 5 * D)}));
    else
        p.drawPolygon(QPolygon({QPoint(X, Y), QPoint(X + 5 * D, Y - 2), QPoint(X + 5 * D, Y + 2)}));
}

} // namespace

// Ask for arrows on horizontal or vertical lines alone, since ArrowHead knows no slanted form; the
// slanted radius and centre lines are passed with false.
void TWizSketch::DrawLine(const TWizLine& L, const QColor& Colour, bool Arrows) {
    QPainter p(&Image);
    // Exact pixels let a yellow line cover the black one beneath it completely.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Colour);
    p.drawLine(L.SX, L.SY, L.EX, L.EY);
    if (Arrows) {
        p.setBrush(Colour);
        const bool vertical = L.SX == L.EX;
        const int d = vertical ? Sign(L.EY - L.SY) : Sign(L.EX - L.SX);
        ArrowHead(p, vertical, L.SX, L.SY, d);
        ArrowHead(p, vertical, L.EX, L.EY, -d);
    }
    Changed();
}

// Only the start of a line gets a head, so two lines point at each other across a gap. For G51 the
// first runs up from (140, 107), with its head pointing down; the second runs down from (140,
// 114), with its head pointing up. Empty lines are skipped, which makes the G50 entry harmless.
void TWizSketch::DrawStockLine(const TWizLines& Lines, const QColor& Colour) {
    QPainter p(&Image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Colour);
    p.setBrush(Colour);
    for (const TWizLine& L : {Lines.L1, Lines.L2}) {
        if (L.Empty()) continue;
        p.drawLine(L.SX, L.SY, L.EX, L.EY);
        const bool vertical = L.SX == L.EX;
        ArrowHead(p, vertical, L.SX, L.SY, vertical ? Sign(L.EY - L.SY) : Sign(L.EX - L.SX));
    }
    Changed();
}

// At is the top left corner of the text. The rectangle is as large as the whole image, so the
// label is not wrapped or cut before the image ends.
void TWizSketch::DrawText(const QPoint& At, const char* Text, const QColor& Colour) {
    QPainter p(&Image);
    p.setFont(SketchFont(11));
    p.setPen(Colour);
    // No background: only the letters' own pixels change.
    p.drawText(QRect(At, QSize(Width, Height)), Qt::AlignLeft | Qt::AlignTop, Text);
    Changed();
}

void TWizSketch::DrawAArc(const QColor& Colour) {
    // The ellipse inside (35, 35)-(175, 119), counter-clockwise from where the ray from its centre
    // toward (35, 80) meets it to where the ray toward (57, 110) meets it.
    const double cx = (35 + 175) / 2.0, cy = (35 + 119) / 2.0, rx = (175 - 35) / 2.0, ry = (119 - 35) / 2.0;
    // The y difference is negated because image y grows downward; angles then increase
    // counter-clockwise as seen.
    const auto rayAngle = [&](double x, double y) { return std::atan2(-(y - cy), x - cx); };
    // With the centre at (105, 77) these come to about -177.5 and -145.5 degrees, a sweep of 32.
    // The loop below adds a full turn whenever the end angle is not beyond the start, so the arc
    // keeps its direction if the points are changed.
    double a0 = rayAngle(35, 80), a1 = rayAngle(57, 110);
    while (a1 <= a0)
        a1 += 2 * M_PI;
    QPolygonF arc;
    const int steps = 48;
    for (int i = 0; i <= steps; ++i) {
        const double t = a0 + (a1 - a0) * i / steps;
        const double c = std::cos(t), s = std::sin(t);
        // Distance from the centre to the ellipse along the ray at angle t: 70 straight to the
        // right and 42 straight up. Using t as the usual ellipse parameter instead would miss the
        // two rays.
        const double r = 1.0 / std::sqrt(c * c / (rx * rx) + s * s / (ry * ry));
        arc << QPointF(cx + r * c, cy - r * s);
    }
    QPainter p(&Image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Colour);
    p.drawPolyline(arc);
    Changed();
}

// Copying LineBmp removes old black and yellow marks alike, so this can be called again at any
// time after SetupBmp.
void TWizSketch::DrawLines(bool RadiusTab) {
    Image = LineBmp.copy();
    const int o = FGCode;
    if (FGCode == gcMCode || FGCode == gcNone) {
        Changed();
        return;
    }
    if (o == gcG80 || (o >= gcG40 && o <= gcG42) || o == gcG94 || o == gcG95) {
        Changed();
        return;
    }
    // The codes without dimensions have returned above, so this leaves G00 to G84, the 14 entries
    // of the label tables. Their X, Y and Z lines are not drawn here; they show up in yellow from
    // EditEnter.
    if (o < gcG51) {
        DrawText(XText[o - 1], "X", Black);
        DrawText(YText[o - 1], "Y", Black);
        DrawText(ZText[o - 1], "Z", Black);
    } else {
        const int t = o - gcG51;
        // The test also guards the index: the line tables end at 2 (G68), while t is 3 for G69.
        if (o == gcG51 || o == gcG68) {
            DrawLine(X1Lines[t], Black, false);
            DrawLine(Y1Lines[t], Black, false);
            DrawStockLine(Z1Lines[t], Black);
            if (o == gcG68) DrawAArc(Black);
        }
        DrawText(X1Text[t], "X", Black);
        DrawText(Y1Text[t], "Y", Black);
        DrawText(Z1Text[t], "Z", Black);
    }
    if (o == gcG02 || o == gcG03) {
        const int a = o - gcG02;
        if (RadiusTab) {
            DrawLine(RLines[a], Black, false);
            DrawText(RText[a], "R", Black);
        } else {
            DrawLine(ILines[a], Black, true);
            DrawText(IText[a], "I", Black);
            DrawLine(JLines[a], Black, true);
            DrawText(JText[a], "J", Black);
            const TWizLines& marks = o == gcG02 ? G02Lines : G03Lines;
            DrawLine(marks.L1, Black, false);
            DrawLine(marks.L2, Black, false);
        }
    }
    // Cycles get the labels of both return levels here; the level lines come from EditEnter or
    // GroupReturnClick.
    if (IsCycle(o)) {
        DrawText(RText[2], "R", Black);
        DrawText(InitialText, "Intial Level", Black);
    }
    if (o == gcG73 || o == gcG83) {
        DrawLine(WizSketchTables::QLine, Black, true);
        DrawText(QText, "Q", Black);
    }
    if (o == gcG82 || o == gcG89 || o == gcG74 || o == gcG84) DrawText(PText, "P", Black);
    if (o == gcG68 || o == gcG69) DrawText(AText, "A", Black);
    Changed();
}

// Redrawing first turns the previously highlighted dimension black again or removes it. A word
// without a case leaves just the black dimensions.
void TWizSketch::EditEnter(char Word, bool RadiusTab) {
    DrawLines(RadiusTab);
    const int o = FGCode;
    if (FGCode == gcMCode || FGCode == gcNone) return;
    if (o <= gcG84) {
        // The straight moves, the arcs and the cycles; every cycle uses the G73 entry.
        const std::size_t line = static_cast<std::size_t>(IsCycle(o) ? gcG73 - 1 : o - 1);
        const std::size_t text = static_cast<std::size_t>(o - 1);
        const bool arc = o == gcG02 || o == gcG03;
        switch (Word) {
        case 'X':
            DrawLine(XLines[line], Yellow, true);
            DrawText(XText[text], "X", Yellow);
            break;
        case 'Y':
            DrawLine(YLines[line], Yellow, true);
            DrawText(YText[text], "Y", Yellow);
            break;
        case 'Z':
            DrawLine(ZLines[line], Yellow, true);
            DrawText(ZText[text], "Z", Yellow);
            break;
        case 'P':
            DrawText(PText, "P", Yellow);
            break;
        case 'Q':
            DrawLine(WizSketchTables::QLine, Yellow, true);
            DrawText(QText, "Q", Yellow);
            break;
        case 'R':
            if (arc || IsCycle(o)) {
                // Index 2 is the R level of the cycles; G02 gives 0 and G03 gives 1. The test
                // above keeps other codes from forming an index outside the table.
                const std::size_t r = IsCycle(o) ? 2 : static_cast<std::size_t>(o - gcG02);
                DrawLine(RLines[r], Yellow, false);
                DrawText(RText[r], "R", Yellow);
            }
            break;
        case 'I':
        case 'J':
            if (arc) {
                const std::size_t a = static_cast<std::size_t>(o - gcG02);
                DrawLine(Word == 'I' ? ILines[a] : JLines[a], Yellow, true);
                DrawText(Word == 'I' ? IText[a] : JText[a], Word == 'I' ? "I" : "J", Yellow);
            }
            break;
        default:
            break;
        }
        return;
    }
    if (o < gcG51) return; // G80, G40 to G42, G94 and G95: nothing to point at
    const std::size_t t = static_cast<std::size_t>(o - gcG51);
    const bool lines = o != gcG69; // G69 has labels only
    switch (Word) {
    case 'X':
        // The order of the tests matters: for G69 lines is false, so X1Lines[3], past the end, is
        // not read. For G50 the entry exists but is empty.
        if (lines && !X1Lines[t].Empty()) DrawLine(X1Lines[t], Yellow, false);
        DrawText(X1Text[t], "X", Yellow);
        break;
    case 'Y':
        if (lines && !Y1Lines[t].Empty()) DrawLine(Y1Lines[t], Yellow, false);
        DrawText(Y1Text[t], "Y", Yellow);
        break;
    case 'Z':
        // No test for an empty entry is needed, because DrawStockLine skips empty lines itself.
        if (lines) DrawStockLine(Z1Lines[t], Yellow);
        DrawText(Z1Text[t], "Z", Yellow);
        break;
    case 'R':
        if (o == gcG68 || o == gcG69) {
            DrawAArc(Yellow);
            DrawText(AText, "R", Yellow);
        }
        break;
    default:
        break;
    }
}

// Highlights the level to which a cycle returns: the R level at y 30 for G99, otherwise the
// initial level at y 14. FGCode is not tested, so call it while a cycle is shown.
void TWizSketch::GroupReturnClick(bool G99, bool RadiusTab) {
    DrawLines(RadiusTab);
    if (G99) {
        DrawLine(RLines[2], Yellow, false);
        DrawText(RText[2], "R", Yellow);
    } else {
        DrawLine(ILLine, Yellow, false);
        // Text and position must equal those in DrawLines, since the yellow letters are painted
        // over the black ones.
        DrawText(InitialText, "Intial Level", Yellow);
    }
}
