#include "platform/ui/Glyphs.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygon>

#include "platform/ui/Colors.h"

namespace vclui {

namespace {

// A filled arrow head: width cells wide at its base, pointing up or down.
QPixmap Arrow(int width, bool up) {
    const int height = (width + 1) / 2;
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::NoPen);
    p.setBrush(ColorToQColor(clBtnText));
    for (int row = 0; row < height; ++row) {
        const int inset = up ? height - 1 - row : row;
        p.drawRect(inset, row, width - 2 * inset, 1);
    }
    return pixmap;
}

// A pocket calculator: a case, a display strip and three rows of three keys.
QPixmap Calculator() {
    QPixmap pixmap(14, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor ink = ColorToQColor(clBtnText);
    p.setPen(ink);
    p.setBrush(ColorToQColor(clWindow));
    p.drawRect(0, 0, 13, 15);
    p.setBrush(ColorToQColor(clTeal));
    p.drawRect(2, 2, 9, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(2 + 4 * col, 7 + 3 * row, 2, 2);
    return pixmap;
}

} // namespace

QPixmap GlyphResource(std::string_view name) {
    if (name == "SPNUP") return Arrow(5, true);
    if (name == "SPNDWN") return Arrow(5, false);
    if (name == "RSpinUp") return Arrow(7, true);
    if (name == "RSpinDown") return Arrow(7, false);
    if (name == "CALC") return Calculator();
    return QPixmap();
}

} // namespace vclui
