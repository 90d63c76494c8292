#include "core/ToolPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

constexpr int kWidth = 64, kHeight = 88;
constexpr qreal kAxis = kWidth / 2.0;
const QColor kSteel(200, 205, 212), kOutline(60, 60, 70), kFlute(120, 125, 135);

// The shank every cutter is held by, down to Bottom.
void Shank(QPainter& p, qreal HalfWidth, qreal Bottom) {
    p.drawRect(QRectF(kAxis - HalfWidth, 4, 2 * HalfWidth, Bottom - 4));
}

// Helical flute lines across a body.
void Flutes(QPainter& p, qreal Left, qreal Right, qreal Top, qreal Bottom, int Count) {
    p.save();
    p.setPen(QPen(kFlute, 1.2));
    const qreal step = (Bottom - Top) / Count;
    for (int i = 0; i < Count; ++i)
        p.drawLine(QPointF(Left, Top + i * step + step), QPointF(Right, Top + i * step));
    p.restore();
}

void Draw(QPainter& p, int Ordinal) {
    const qreal body = 12; // half width of a standard cutter
    switch (Ordinal) {
    case 1: // slot mill: flat end, two flutes
    case 2: // end mill: flat end, more flutes
        Shank(p, 9, 40);
        p.drawRect(QRectF(kAxis - body, 40, 2 * body, 40));
        Flutes(p, kAxis - body, kAxis + body, 40, 80, Ordinal == 1 ? 2 : 4);
        break;
    case 3: { // ball nose
        Shank(p, 9, 40);
        QPainterPath path;
        path.moveTo(kAxis - body, 40);
        path.lineTo(kAxis - body, 68);
        path.arcTo(QRectF(kAxis - body, 56, 2 * body, 2 * body), 180, 180);
        path.lineTo(kAxis + body, 40);
        path.closeSubpath();
        p.drawPath(path);
        Flutes(p, kAxis - body, kAxis + body, 40, 68, 3);
        break;
    }
    case 4: // slab mill: a wide cylinder on its arbor
        Shank(p, 6, 46);
        p.drawRect(QRectF(6, 46, kWidth - 12, 24));
        Flutes(p, 6, kWidth - 6, 46, 70, 5);
        p.drawRect(QRectF(kAxis - 6, 70, 12, 6));
        break;
    case 5: // drill: a 118 degree point
        Shank(p, 8, 30);
        p.drawPolygon(QPolygonF({QPointF(kAxis - 8, 30), QPointF(kAxis + 8, 30), QPointF(kAxis + 8, 74),
                                 QPointF(kAxis, 79), QPointF(kAxis - 8, 74)}));
        Flutes(p, kAxis - 8, kAxis + 8, 30, 74, 4);
        break;
    case 6: // centre drill: a body, a cone and the small pilot
        Shank(p, 10, 50);
        p.drawPolygon(QPolygonF({QPointF(kAxis - 10, 50), QPointF(kAxis + 10, 50), QPointF(kAxis + 3, 64),
                                 QPointF(kAxis - 3, 64)}));
        p.drawPolygon(QPolygonF({QPointF(kAxis - 3, 64), QPointF(kAxis + 3, 64), QPointF(kAxis + 3, 74),
                                 QPointF(kAxis, 78), QPointF(kAxis - 3, 74)}));
        break;
    case 7: // V cutter: the tapered tool, narrowing to its tip
        Shank(p, 9, 36);
        p.drawPolygon(QPolygonF({QPointF(kAxis - 16, 36), QPointF(kAxis + 16, 36), QPointF(kAxis, 80)}));
        break;
    case 8: // dove tail: widest at the bottom
        Shank(p, 7, 56);
        p.drawPolygon(QPolygonF({QPointF(kAxis - 7, 56), QPointF(kAxis + 7, 56), QPointF(kAxis + 20, 76),
                                 QPointF(kAxis - 20, 76)}));
        break;
    case 9: // T slot: a thin neck and the wide disc
        Shank(p, 9, 50);
        p.drawRect(QRectF(kAxis - 5, 50, 10, 16));
        p.drawRect(QRectF(kAxis - 22, 66, 44, 10));
        break;
    case 10: // engraving: a fine point
        Shank(p, 6, 50);
        p.drawPolygon(QPolygonF({QPointF(kAxis - 6, 50), QPointF(kAxis + 6, 50), QPointF(kAxis + 1, 80),
                                 QPointF(kAxis - 1, 80)}));
        break;
    default:
        break;
    }
}

} // namespace

QPixmap ToolPicture(const std::string& Name) {
    if (Name.size() < 5 || Name.compare(0, 4, "TOOL") != 0) return {};
    int ordinal = 0;
    for (size_t i = 4; i < Name.size(); ++i) {
        if (Name[i] < '0' || Name[i] > '9' || ordinal > 100) return {};
        ordinal = ordinal * 10 + (Name[i] - '0');
    }
    if (ordinal < 1 || ordinal > 10) return {};
    QPixmap picture(kWidth, kHeight);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(kSteel);
    Draw(p, ordinal);
    return picture;
}

QPixmap DatumPicture(int Axis, bool Plus) {
    constexpr int size = 40;
    QPixmap picture(size, size);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(kSteel);
    const qreal c = size / 2.0;
    // The tool in the middle, the datum face on the side the offset points to.
    p.drawEllipse(QPointF(c, c), 7, 7);
    p.setBrush(QColor(150, 110, 70));
    const int sign = Plus ? 1 : -1;
    QPointF tip;
    if (Axis == 2) {
        p.drawRect(QRectF(4, Plus ? 2 : size - 6, size - 8, 4));
        tip = QPointF(c, Plus ? 8 : size - 8);
    } else {
        p.drawRect(QRectF(Plus ? size - 6 : 2, 4, 4, size - 8));
        tip = QPointF(Plus ? size - 8 : 8, c);
    }
    // The arrow from the tool's edge to the face.
    p.setPen(QPen(QColor(0, 110, 0), 2));
    const QPointF from = Axis == 2 ? QPointF(c, c - sign * 8) : QPointF(c + sign * 8, c);
    p.drawLine(from, tip);
    const QPointF back = Axis == 2 ? QPointF(0, sign * 4) : QPointF(-sign * 4, 0);
    const QPointF side = Axis == 2 ? QPointF(3, 0) : QPointF(0, 3);
    p.setBrush(QColor(0, 110, 0));
    p.drawPolygon(QPolygonF({tip, tip + back + side, tip + back - side}));
    return picture;
}
