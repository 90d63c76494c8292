/*
 * Draws the control functions' pictures from a table of symbol, colour and label, so no image
 * files are needed. The first call of FunctionPicture runs DrawPicture over kPictures and keeps
 * the results; later calls only index that list. DrawPicture prepares a transparent pixmap, lets
 * DrawGlyph paint the symbol and puts the label on top. All coordinates are written for a square
 * of 26 pixels, so changing kPictureSize alone would not scale the shapes. Rows are found by
 * position, so their order must stay that of the function numbers.
 */
#include "tools/padloom/FunctionPictures.h"

#include "tools/padloom/KeyLayout.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>
#include <vector>

namespace {

// What a picture shows; each kind is drawn by one branch of DrawGlyph.
enum class TGlyph {
    Play,
    Stop,
    Pause,
    Rewind,
    Hand,
    Toggle,
    Letter,
    Rapid,
    Right,
    Left,
    Up,
    Down,
    SpinCW,
    SpinCCW,
    SpinStop,
    DropOff,
    DropOn,
    Home,
    Book,
    Tool,
    Block,
    Load,
    File,
    Turbo,
    Skip,
    Single,
    Screen,
    Plus,
    Minus,
    Axes,
    Offset
};

struct TPictureSpec {
    TGlyph Glyph;
    // Written as red, green and blue with no alpha part; the conversion in DrawGlyph makes the
    // colour opaque.
    QRgb Color;
    // Must not be null, since DrawPicture reads its first character to see whether there is a
    // label.
    const char* Label; // small text drawn over the symbol ("" for none)
};

// One row per control function, in the functions' order.
const std::array<TPictureSpec, kFunctionCount> kPictures = {{
    {TGlyph::Play, 0x20A020, ""},      {TGlyph::Stop, 0xD02020, ""},     {TGlyph::Pause, 0xE0A000, ""},
    {TGlyph::Rewind, 0x2060D0, ""},    {TGlyph::Hand, 0x806040, ""},     {TGlyph::Toggle, 0x6060A0, ""},
    {TGlyph::Letter, 0x208020, "A"},   {TGlyph::Rapid, 0xC04000, ""},    {TGlyph::Right, 0x0000C0, "X"},
    {TGlyph::Left, 0x0000C0, "X"},     {TGlyph::Up, 0x008000, "Y"},      {TGlyph::Down, 0x008000, "Y"},
    {TGlyph::Up, 0xA00000, "Z"},       {TGlyph::Down, 0xA00000, "Z"},    {TGlyph::SpinCW, 0x404040, ""},
    {TGlyph::SpinCCW, 0x404040, ""},   {TGlyph::SpinStop, 0xC02020, ""}, {TGlyph::DropOff, 0x2080E0, ""},
    {TGlyph::DropOn, 0x2080E0, ""},    {TGlyph::Home, 0x805000, "X"},    {TGlyph::Home, 0x805000, "Y"},
    {TGlyph::Home, 0x805000, "Z"},     {TGlyph::Home, 0x805000, "*"},    {TGlyph::Home, 0x404080, "M"},
    {TGlyph::Book, 0x804020, ""},      {TGlyph::Tool, 0x606060, ""},     {TGlyph::Block, 0xA07030, ""},
    {TGlyph::Load, 0x2060A0, ""},      {TGlyph::Letter, 0x404040, "mm"}, {TGlyph::File, 0xC0A040, ""},
    {TGlyph::Turbo, 0xE06000, ""},     {TGlyph::Skip, 0x606060, "/"},    {TGlyph::Single, 0x606060, "1"},
    {TGlyph::Screen, 0x207020, "2D"},  {TGlyph::Screen, 0x207020, "3D"}, {TGlyph::Screen, 0x204070, "C"},
    {TGlyph::Screen, 0x204070, "P"},   {TGlyph::Screen, 0x702070, "VR"}, {TGlyph::Screen, 0x703020, "M"},
    {TGlyph::Plus, 0x008080, "F"},     {TGlyph::Minus, 0x008080, "F"},   {TGlyph::Plus, 0x800080, "S"},
    {TGlyph::Minus, 0x800080, "S"},    {TGlyph::Axes, 0x303030, ""},     {TGlyph::Offset, 0xA00000, "Z"},
    {TGlyph::Offset, 0x0000C0, "X"},   {TGlyph::Offset, 0x008000, "Y"},  {TGlyph::Offset, 0xA00000, "Z"},
    {TGlyph::Letter, 0x303080, "MDI"}, {TGlyph::Letter, 0x803030, "M"},
}};

// Builds a block arrow that points right, from -len to len along its axis, then turns it about its
// middle and moves it to c. With len 10 around (13, 13) and angle 0 the tail is at x 3 and the tip
// at x 23.
QPolygonF Arrow(qreal angleDeg, const QPointF& c, qreal len) {
    QPolygonF a;
    a << QPointF(len, 0) << QPointF(0, -len * 0.6) << QPointF(0, -len * 0.25) << QPointF(-len, -len * 0.25)
      << QPointF(-len, len * 0.25) << QPointF(0, len * 0.25) << QPointF(0, len * 0.6);
    // QTransform applies the operation added last to the points first: the arrow is rotated about
    // the origin and then moved. In the other order it would swing away from c.
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(angleDeg);
    return t.map(a);
}

// Sets its own pen and brush, so it does not depend on what the caller had chosen, and leaves c as
// the brush.
void DrawSpin(QPainter& p, const QColor& c, bool clockwise) {
    p.setPen(QPen(c, 2.5));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree and takes a positive span as
    // counter-clockwise. The arc starts at 30 degrees and covers 300, which leaves a gap of 60 on
    // the right.
    const QRectF circle(5, 5, 16, 16);
    p.drawArc(circle, 30 * 16, clockwise ? -300 * 16 : 300 * 16);
    // The arrow head at the end of the arc.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPolygonF head;
    if (clockwise)
        head << QPointF(20, 3) << QPointF(24, 10) << QPointF(16, 10);
    else
        head << QPointF(20, 23) << QPointF(24, 16) << QPointF(16, 16);
    p.drawPolygon(head);
}

void DrawDrop(QPainter& p, const QColor& c, bool on) {
    QPainterPath drop;
    // One closed outline: from the tip at (13, 3) down the left side to (5, 17), along the lower
    // half circle to (21, 17), and back up to the tip.
    drop.moveTo(13, 3);
    drop.cubicTo(13, 3, 5, 13, 5, 17);
    drop.arcTo(QRectF(5, 9, 16, 16), 180, 180);
    drop.cubicTo(21, 13, 13, 3, 13, 3);
    p.setPen(QPen(c.darker(), 1));
    p.setBrush(on ? QBrush(c) : QBrush(Qt::NoBrush));
    p.drawPath(drop);
    // The off state differs twice, by the missing fill and by the red stroke, so it does not rest
    // on colour alone.
    if (!on) {
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.drawLine(4, 22, 22, 4);
    }
}

// Paints the symbol only, without its label. Each branch starts with no pen and a solid brush in
// the row's colour; branches that change them need not restore them, because one painter draws one
// symbol and the label sets its own pen.
void DrawGlyph(QPainter& p, const TPictureSpec& spec) {
    // QColor::fromRgb ignores the alpha bits. They are zero in the table and would mean fully
    // transparent if they were used.
    const QColor c = QColor::fromRgb(spec.Color);
    const QPointF mid(kPictureSize / 2.0, kPictureSize / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    switch (spec.Glyph) {
    case TGlyph::Play:
        p.drawPolygon(QPolygonF({QPointF(6, 4), QPointF(22, 13), QPointF(6, 22)}));
        break;
    case TGlyph::Stop:
        p.drawRect(QRectF(6, 6, 14, 14));
        break;
    case TGlyph::Pause:
        p.drawRect(QRectF(6, 5, 5, 16));
        p.drawRect(QRectF(15, 5, 5, 16));
        break;
    case TGlyph::Rewind:
        p.drawPolygon(QPolygonF({QPointF(13, 5), QPointF(3, 13), QPointF(13, 21)}));
        p.drawPolygon(QPolygonF({QPointF(23, 5), QPointF(13, 13), QPointF(23, 21)}));
        break;
    case TGlyph::Hand:
        // The palm goes first, then four fingers 3 pixels apart. The outer two start at y 7 and
        // the inner two at y 4, which makes them look shorter.
        p.drawRoundedRect(QRectF(7, 11, 12, 11), 3, 3);
        for (int f = 0; f < 4; ++f)
            p.drawRoundedRect(QRectF(7 + f * 3, 4 + (f == 0 || f == 3 ? 3 : 0), 2.5, 9), 1, 1);
        break;
    case TGlyph::Toggle:
        // Two opposite arrows, moved apart sideways as well: the upper one spans x 7 to 21, the
        // lower one x 5 to 19.
        p.drawPolygon(Arrow(0, QPointF(14, 9), 7));
        p.drawPolygon(Arrow(180, QPointF(12, 18), 7));
        break;
    case TGlyph::Rapid:
        p.drawPolygon(QPolygonF({QPointF(3, 5), QPointF(13, 13), QPointF(3, 21)}));
        p.drawPolygon(QPolygonF({QPointF(12, 5), QPointF(22, 13), QPointF(12, 21)}));
        break;
    case TGlyph::Right:
        p.drawPolygon(Arrow(0, mid, 10));
        break;
    case TGlyph::Left:
        p.drawPolygon(Arrow(180, mid, 10));
        break;
    case TGlyph::Up:
        // The y axis runs downwards, so a positive angle turns clockwise on screen and -90 points
        // up.
        p.drawPolygon(Arrow(-90, mid, 10));
        break;
    case TGlyph::Down:
        p.drawPolygon(Arrow(90, mid, 10));
        break;
    case TGlyph::SpinCW:
        DrawSpin(p, c, true);
        break;
    case TGlyph::SpinCCW:
        DrawSpin(p, c, false);
        break;
    case TGlyph::SpinStop:
        // The arc is a fixed grey here; the row's colour goes to the stroke across it.
        DrawSpin(p, QColor(90, 90, 90), true);
        p.setPen(QPen(c, 2.5));
        p.drawLine(5, 5, 21, 21);
        break;
    case TGlyph::DropOff:
        DrawDrop(p, c, false);
        break;
    case TGlyph::DropOn:
        DrawDrop(p, c, true);
        break;
    case TGlyph::Home:
        p.drawPolygon(QPolygonF({QPointF(13, 3), QPointF(24, 12), QPointF(2, 12)}));
        p.drawRect(QRectF(5, 12, 16, 11));
        break;
    case TGlyph::Book:
        p.drawRect(QRectF(5, 4, 16, 18));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 7, 10, 3));
        break;
    case TGlyph::Tool:
        p.drawRect(QRectF(10, 2, 6, 8));
        p.drawPolygon(
            QPolygonF({QPointF(10, 10), QPointF(16, 10), QPointF(15, 22), QPointF(13, 24), QPointF(11, 22)}));
        break;
    case TGlyph::Block:
        p.drawPolygon(QPolygonF({QPointF(3, 10), QPointF(10, 5), QPointF(23, 5), QPointF(23, 16),
                                 QPointF(16, 21), QPointF(3, 21)}));
        // The outline is filled without a pen first. The three darker lines then meet at (16, 10)
        // and divide it into the visible faces of a box.
        p.setPen(QPen(c.darker(), 1));
        p.drawLine(QPointF(3, 10), QPointF(16, 10));
        p.drawLine(QPointF(16, 10), QPointF(23, 5));
        p.drawLine(QPointF(16, 10), QPointF(16, 21));
        break;
    case TGlyph::Load:
        p.drawRect(QRectF(4, 16, 18, 6));
        // The tip ends at y 15, one pixel above the tray that starts at y 16.
        p.drawPolygon(Arrow(90, QPointF(13, 8), 7));
        break;
    case TGlyph::File:
        p.drawPolygon(QPolygonF({QPointF(3, 7), QPointF(10, 7), QPointF(12, 9), QPointF(23, 9),
                                 QPointF(23, 21), QPointF(3, 21)}));
        break;
    case TGlyph::Turbo:
        p.drawPolygon(QPolygonF({QPointF(15, 2), QPointF(6, 15), QPointF(12, 15), QPointF(10, 24),
                                 QPointF(20, 10), QPointF(14, 10)}));
        break;
    // Both show the same page with text lines at y 7, 11, 15 and 19; only the label from the table
    // tells them apart.
    case TGlyph::Skip:
    case TGlyph::Single:
        p.setBrush(Qt::white);
        p.setPen(QPen(c, 1));
        p.drawRect(QRectF(3, 3, 20, 20));
        for (int y = 7; y < 22; y += 4)
            p.drawLine(6, y, 14, y);
        break;
    case TGlyph::Screen:
        p.drawRect(QRectF(2, 3, 22, 16));
        p.drawRect(QRectF(9, 19, 8, 4));
        break;
    case TGlyph::Plus:
    case TGlyph::Minus:
        p.drawRect(QRectF(4, 11, 18, 5));
        // The bar across is common to both; the upright one turns a minus into a plus.
        if (spec.Glyph == TGlyph::Plus) p.drawRect(QRectF(10.5, 4, 5, 18));
        break;
    case TGlyph::Axes:
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.drawLine(6, 20, 23, 20);
        p.setPen(QPen(QColor(0, 150, 0), 2));
        p.drawLine(6, 20, 13, 12);
        p.setPen(QPen(QColor(0, 0, 200), 2));
        p.drawLine(6, 20, 6, 3);
        break;
    case TGlyph::Offset:
        p.setPen(QPen(c, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5, 5, 16, 16));
        p.drawLine(13, 2, 13, 24);
        p.drawLine(2, 13, 24, 13);
        break;
    case TGlyph::Letter:
        p.setBrush(c.lighter(170));
        // A pale tint of the row's colour, so the black label drawn later stays readable on it.
        p.setPen(QPen(c, 1));
        p.drawRoundedRect(QRectF(2, 2, 22, 22), 4, 4);
        break;
    }
}

QPixmap DrawPicture(const TPictureSpec& spec) {
    QPixmap picture(kPictureSize, kPictureSize);
    // A new pixmap has undefined content, so it is cleared before anything is drawn on it.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    DrawGlyph(p, spec);
    if (*spec.Label) {
        QFont font = p.font();
        font.setBold(true);
        // These two kinds carry their text as the main content. It gets the larger font and the
        // middle of the picture, while other labels are small marks in the corner.
        const bool wide = spec.Glyph == TGlyph::Letter || spec.Glyph == TGlyph::Screen;
        font.setPixelSize(wide ? 10 : 9);
        p.setFont(font);
        // Letters sit in the picture's middle; axis labels in its lower right corner.
        const QRectF box = wide ? QRectF(0, 0, kPictureSize, spec.Glyph == TGlyph::Screen ? 21 : kPictureSize)
                                : QRectF(14, 14, 12, 12);
        p.setPen(wide ? (spec.Glyph == TGlyph::Screen ? Qt::white : Qt::black) : Qt::black);
        // A nearly opaque white disc is laid under a corner label, since the symbol may reach into
        // that corner.
        if (!wide) {
            p.setBrush(QColor(255, 255, 255, 210));
            p.setPen(Qt::NoPen);
            p.drawEllipse(box);
            p.setPen(Qt::black);
        }
        p.drawText(box, Qt::AlignCenter, QString::fromLatin1(spec.Label));
    }
    return picture;
}

} // namespace

// The reference stays valid until the program ends. QPixmap needs the GUI application object, so
// the first call must come after that has been created.
const QPixmap& FunctionPicture(int32_t Number) {
    // Built once, at the first call, in table order, so that the index equals the function number.
    static const std::vector<QPixmap> pictures = [] {
        std::vector<QPixmap> list;
        for (const TPictureSpec& spec : kPictures)
            list.push_back(DrawPicture(spec));
        return list;
    }();
    static const QPixmap none;
    // The range is checked first because operator[] of the vector does not check it.
    return Number >= 0 && Number < kFunctionCount ? pictures[Number] : none;
}
