/*
 * Builds the 3D view's small pictures and textures in code at run time. ViewButtonImage looks up a
 * text and colour and hands them to Glyph, ViewCursor passes a drawing function to DrawnCursor,
 * and NavPicture sorts resource names between BarPicture and ButtonPicture. The navigation
 * pictures carry flat marker colours that FloodFill can replace in place, while the textures come
 * back as packed RGBA bytes. No call leaves state behind for the next, but pixmaps, cursors and
 * text need the QGuiApplication object to exist first.
 */
#include "sim3d/MorvisPictures.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cstring>
#include <map>
#include <vector>

namespace {

struct TButtonLook {
    const char* Text;
    // A default-constructed QColor is invalid, and that alone marks an index without a picture;
    // the text is not tested.
    QColor Colour;
};

// Image list order: position, highlighted position, moved-away position, paths, swarf, datum, sounds,
// overrides, section, zoom all, VR, 3D, 2D, light, (14-16 unused), turbo, hide billet, door, body.
const TButtonLook kLooks[21] = {
    {"P", QColor(90, 90, 90)},
    {"P", QColor(0, 120, 0)},
    {"P", QColor(200, 120, 0)},
    {"~", QColor(0, 0, 200)},
    {"*", QColor(150, 110, 40)},
    {"+", QColor(200, 0, 0)},
    {"S", QColor(120, 0, 120)},
    {"%", QColor(0, 120, 120)},
    {"/", QColor(80, 80, 160)},
    {"[]", QColor(60, 60, 60)},
    {"VR", QColor(0, 90, 160)},
    {"3D", QColor(0, 130, 60)},
    {"2D", QColor(150, 60, 0)},
    {"L", QColor(200, 170, 0)},
    {"", QColor()},
    {"", QColor()},
    {"", QColor()},
    {">>", QColor(180, 0, 0)},
    {"B", QColor(100, 100, 100)},
    {"D", QColor(60, 100, 60)},
    {"E", QColor(60, 60, 100)},
};

QPixmap Glyph(const TButtonLook& look) {
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(look.Colour.darker(140), 1));
    p.setBrush(look.Colour.lighter(170));
    p.drawRoundedRect(QRectF(1.5, 1.5, 19, 19), 4, 4);
    QFont f("Liberation Sans");
    f.setPixelSize(std::string(look.Text).size() > 1 ? 9 : 12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(look.Colour.darker(160));
    p.drawText(QRect(0, 0, 22, 22), Qt::AlignCenter, look.Text);
    return pm;
}

// A 32 x 32 cursor: a ring with the drawing of the cursor's movement inside.
QCursor DrawnCursor(const std::function<void(QPainter&)>& draw) {
    // The drawing runs twice, with a 3-pixel white pen and then a 1.5-pixel black one, which
    // leaves a white edge of 0.75 pixel on each side of a line. The function passed in must
    // therefore leave the pen as it is.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 3));
    draw(p);
    p.setPen(QPen(Qt::black, 1.5));
    draw(p);
    return QCursor(pm, 16, 16);
}

// Draws a shaft and two barbs that go 4 back along the direction d and 3 sideways along its normal
// n. From (16, 16) to (16, 4), d is (0, -1) and n is (1, 0), so the barbs end at (19, 8) and (13,
// 8). The floor of 1.0 keeps two equal points from dividing by zero.
void Arrow(QPainter& p, QPointF from, QPointF to) {
    p.drawLine(from, to);
    const QPointF d = (to - from) / std::max(1.0, std::hypot((to - from).x(), (to - from).y()));
    const QPointF n(-d.y(), d.x());
    p.drawLine(to, to - d * 4 + n * 3);
    p.drawLine(to, to - d * 4 - n * 3);
}

constexpr QRgb kMagenta = 0xFFFF00FF, kLime = 0xFF00FF00;

QImage ButtonPicture(const std::string& name, bool disabled) {
    QImage img(30, 33, QImage::Format_ARGB32);
    img.fill(kMagenta);
    // Antialiasing stays off, unlike in the cursors: FloodFill compares exact colours, so blended
    // edge pixels would be left behind as a fringe.
    QPainter p(&img);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(disabled ? QColor(kLime) : QColor(200, 200, 200));
    p.drawEllipse(QRect(1, 1, 27, 30));
    // The outline closes this circle off from the disc around it, so a fill started in one lime
    // area does not run into the other.
    if (disabled && name == "PANZOOM") p.drawEllipse(QRect(10, 20, 10, 10));
    p.setPen(QPen(disabled ? QColor(140, 140, 140) : QColor(0, 0, 0), 2));
    const QPointF c(14.5, 16);
    if (name == "PANZOOM") {
        Arrow(p, c, c + QPointF(0, -9));
        Arrow(p, c, c + QPointF(0, 9));
    } else if (name == "ROTATE" || name == "AROUND") {
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree from three o'clock: the arc starts at 30
        // degrees and sweeps 300, leaving a 60-degree gap on the right.
        p.drawArc(QRectF(6, 8, 17, 17), 30 * 16, 300 * 16);
        if (name == "AROUND") p.drawEllipse(c, 2, 2);
    } else {
        for (QPointF d : {QPointF(0, -9), QPointF(0, 9), QPointF(-9, 0), QPointF(9, 0)})
            Arrow(p, c, c + d);
    }
    return img;
}

QImage BarPicture(bool around) {
    QImage img(150, 41, QImage::Format_ARGB32);
    img.fill(kMagenta);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(170, 170, 170));
    p.drawRoundedRect(QRect(4, 2, 142, 37), 16, 16);
    p.setBrush(QColor(kLime));
    p.drawRect(QRect(18, 18, 6, 6)); // the shadow the fill colours
    p.setPen(QColor(40, 40, 40));
    QFont f("Liberation Sans");
    f.setPixelSize(8);
    p.setFont(f);
    p.drawText(QRect(126, 4, 22, 33), Qt::AlignCenter, around ? "AR" : "NAV");
    return img;
}

} // namespace

QIcon ViewButtonImage(int index) {
    if (index < 0 || index > 20 || !kLooks[index].Colour.isValid()) return QIcon();
    return QIcon(Glyph(kLooks[index]));
}

QCursor ViewCursor(int number) {
    switch (number) {
    case crPanZoom:
        return DrawnCursor([](QPainter& p) {
            Arrow(p, {16, 16}, {16, 4});
            Arrow(p, {16, 16}, {16, 28});
        });
    case crRotate:
        return DrawnCursor([](QPainter& p) { p.drawArc(QRectF(5, 5, 22, 22), 30 * 16, 300 * 16); });
    case crUpDown:
        return DrawnCursor([](QPainter& p) {
            Arrow(p, {16, 12}, {16, 2});
            Arrow(p, {16, 20}, {16, 30});
        });
    case cr2DSection:
        return DrawnCursor([](QPainter& p) {
            p.drawLine(QPointF(2, 16), QPointF(30, 16));
            p.drawLine(QPointF(16, 2), QPointF(16, 30));
        });
    case cr2DPan:
        return DrawnCursor([](QPainter& p) {
            for (QPointF d : {QPointF(0, -12), QPointF(0, 12), QPointF(-12, 0), QPointF(12, 0)})
                Arrow(p, {16, 16}, QPointF(16, 16) + d);
        });
    case crAround:
        return DrawnCursor([](QPainter& p) {
            p.drawEllipse(QPointF(16, 16), 11, 6);
            p.drawEllipse(QPointF(16, 16), 2, 2);
        });
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

QImage NavPicture(const std::string& name) {
    // The bar names are tested first because they begin with N themselves: NAVBARAR would
    // otherwise be cut to AVBARAR and match nothing.
    if (name == "NAVBAR") return BarPicture(false);
    if (name == "NAVBARAR") return BarPicture(true);
    const bool disabled = name.size() > 1 && name[0] == 'N' && name != "NAVBAR";
    const std::string base = disabled ? name.substr(1) : name;
    for (const char* known : {"PANZOOM", "ROTATE", "PANUDLR", "AROUND"})
        if (base == known) return ButtonPicture(base, disabled);
    return QImage();
}

void FloodFill(QImage& image, int x, int y, QRgb with) {
    if (!image.valid(x, y)) return;
    const QRgb from = image.pixel(x, y);
    // Without this exit a repainted pixel would still match the old colour and the loop would
    // never end.
    if (from == with) return;
    std::vector<QPoint> stack{{x, y}};
    while (!stack.empty()) {
        const QPoint q = stack.back();
        stack.pop_back();
        // Neighbours are pushed untested, so points outside the image and pixels already filled
        // through another neighbour are dropped here.
        if (!image.valid(q) || image.pixel(q) != from) continue;
        image.setPixel(q, with);
        stack.push_back({q.x() + 1, q.y()});
        stack.push_back({q.x() - 1, q.y()});
        stack.push_back({q.x(), q.y() + 1});
        stack.push_back({q.x(), q.y() - 1});
    }
}

namespace {

gls::TGLImage FromQImage(const QImage& source) {
    // This format fixes the byte order R, G, B, A in memory on every processor, and a source
    // without alpha, such as the logo's, gets 255.
    const QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
    gls::TGLImage img;
    img.Width = rgba.width();
    img.Height = rgba.height();
    img.Pixels.resize(size_t(img.Width) * img.Height * 4);
    for (int y = 0; y < img.Height; ++y)
        std::memcpy(&img.Pixels[size_t(y) * img.Width * 4], rgba.constScanLine(y), size_t(img.Width) * 4);
    return img;
}

} // namespace

gls::TGLImage LogoTexture() {
    QImage board(512, 70, QImage::Format_RGB32);
    board.fill(QColor(245, 245, 240));
    QPainter p(&board);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f("Liberation Sans");
    f.setPixelSize(52);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(20, 60, 140));
    p.drawText(board.rect(), Qt::AlignCenter, "MORVANE");
    return FromQImage(board);
}

gls::TGLImage TileTexture(int tilePixels, QRgb tile, QRgb joint) {
    gls::TGLImage img;
    img.Width = img.Height = tilePixels * 4;
    img.Pixels.resize(size_t(img.Width) * img.Height * 4);
    for (int y = 0; y < img.Height; ++y)
        for (int x = 0; x < img.Width; ++x) {
            // The image is four tiles each way, and each tile has its joint only on its left and
            // top edge, so a repeated texture shows one joint of normal width at the seam. With
            // tilePixels 32 the image is 128 wide and columns 0, 1, 32, 33, 64, 65, 96 and 97 are
            // joint.
            const bool isJoint = x % tilePixels < 2 || y % tilePixels < 2;
            const QRgb c = isJoint ? joint : tile;
            uint8_t* px = &img.Pixels[(size_t(y) * img.Width + x) * 4];
            px[0] = uint8_t(qRed(c)), px[1] = uint8_t(qGreen(c)), px[2] = uint8_t(qBlue(c)), px[3] = 255;
        }
    return img;
}
