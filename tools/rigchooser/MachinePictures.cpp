/*
 * Paints the machine pictures with QPainter at run time. A constant table pairs each model with
 * one of four shapes and a colour; DrawMachinePicture picks the shape's routine, runs it on a
 * scaled painter and then writes the hint beneath in real pixels. The shape routines set only
 * brushes and rely on the pen, scale and antialiasing prepared by their caller. Inside a routine
 * the order of calls is the stacking order, as later parts cover earlier ones.
 */
#include "MachinePictures.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

namespace rigchooser {

namespace {

// The size is spelled out: a tenth row needs it raised or the table won't compile, and a removed
// row without lowering it leaves a last entry whose Name and Hint are null.
const std::array<TMachinePicture, 9> kPictures = {{
    {"Turn510Pro", "Turn 510 Pro", TMachineShape::Lathe, 0x2E6FB7},
    {"Turn530Pro", "Turn 530 Pro", TMachineShape::Lathe, 0x1F8A4C},
    {"VMC9100Pro", "VMC 9100 Pro", TMachineShape::BedMill, 0x3A7BD5},
    {"Router7700Pro", "Router 7700 Pro", TMachineShape::Router, 0xD35400},
    {"Router4100Pro", "Router 4100 Pro", TMachineShape::Router, 0x8E44AD},
    {"TambletPro", "Tamblet Pro", TMachineShape::Bench, 0x16A085},
    {"KLV200", "KLV200 (Z9 Router)", TMachineShape::Router, 0xC0392B},
    {"Compact3300Pro", "Compact 3300 Pro", TMachineShape::BedMill, 0x7F8C8D},
    {"Wrenbench", "Wrenbench", TMachineShape::Bench, 0x2C3E50},
}};

const QColor kSteel(0x9A, 0xA4, 0xAE);
const QColor kDark(0x3B, 0x3F, 0x44);

// The shapes are drawn on a 100 x 100 grid; the painter is scaled to the picture.
void DrawLathe(QPainter& p, const QColor& c) {
    p.setBrush(kDark);
    p.drawRect(QRectF(8, 70, 84, 8)); // bed
    p.drawRect(QRectF(14, 78, 8, 8)); // feet
    p.drawRect(QRectF(78, 78, 8, 8));
    p.setBrush(c);
    p.drawRect(QRectF(8, 34, 24, 36)); // headstock
    p.setBrush(kSteel);
    p.drawEllipse(QRectF(30, 40, 10, 24)); // chuck
    p.drawRect(QRectF(40, 49, 32, 6));     // work
    p.setBrush(c.darker(130));
    p.drawRect(QRectF(74, 44, 16, 26)); // tailstock
    p.setBrush(kSteel);
    p.drawRect(QRectF(48, 60, 16, 10)); // carriage
    // The tool fills y 55 to 60, from the underside of the work (49 + 6) to the top of the
    // carriage, so moving either part means moving this one.
    p.setBrush(kDark);
    p.drawRect(QRectF(54, 55, 4, 5)); // tool
}

void DrawBedMill(QPainter& p, const QColor& c) {
    p.setBrush(kDark);
    p.drawRect(QRectF(12, 78, 76, 8)); // base
    p.setBrush(c);
    p.drawRect(QRectF(60, 14, 22, 64)); // column
    p.drawRect(QRectF(30, 14, 34, 18)); // head
    p.setBrush(kSteel);
    p.drawRect(QRectF(40, 32, 10, 12)); // spindle
    p.setBrush(kDark);
    p.drawRect(QRectF(43, 44, 4, 10)); // cutter
    // Drawn after the column because they overlap: the table spans x 16 to 68 and the column
    // starts at 60.
    p.setBrush(kSteel);
    p.drawRect(QRectF(16, 64, 52, 8)); // table
    p.drawRect(QRectF(22, 72, 40, 6)); // saddle
}

void DrawRouter(QPainter& p, const QColor& c) {
    p.setBrush(kDark);
    p.drawRect(QRectF(6, 66, 88, 8)); // bed
    p.drawRect(QRectF(10, 74, 6, 14));
    p.drawRect(QRectF(84, 74, 6, 14));
    p.setBrush(c);
    p.drawRect(QRectF(14, 30, 8, 36)); // gantry legs
    p.drawRect(QRectF(78, 30, 8, 36));
    p.drawRect(QRectF(10, 24, 80, 10)); // gantry beam
    p.setBrush(kSteel);
    p.drawRect(QRectF(44, 30, 14, 22)); // carriage and motor
    p.setBrush(kDark);
    p.drawRect(QRectF(49, 52, 4, 10)); // cutter
    p.setBrush(QColor(0xD8, 0xC0, 0x90));
    p.drawRect(QRectF(26, 62, 48, 4)); // sheet
}

void DrawBench(QPainter& p, const QColor& c) {
    p.setBrush(kDark);
    p.drawRect(QRectF(16, 80, 68, 6)); // bench top
    p.setBrush(c);
    QPainterPath guard;
    guard.addRoundedRect(QRectF(20, 24, 60, 56), 6, 6);
    p.drawPath(guard);
    // The window must come after the guard and before the spindle, table and cutter, or it would
    // hide them.
    p.setBrush(QColor(0xDD, 0xEE, 0xF6));
    p.drawRect(QRectF(28, 34, 44, 34)); // window
    p.setBrush(kSteel);
    p.drawRect(QRectF(45, 34, 10, 14)); // spindle
    p.drawRect(QRectF(32, 60, 36, 6));  // table
    p.setBrush(kDark);
    p.drawRect(QRectF(48, 48, 4, 8)); // cutter
}

} // namespace

// Returns a view of the static table, not a copy, so it stays valid for the whole run.
std::span<const TMachinePicture> MachinePictures() {
    return kPictures;
}

QImage DrawMachinePicture(const TMachinePicture& Picture, int Size) {
    QImage image(Size, Size, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the shapes leave much of the square bare.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.save();
    // At Size 200 the factor is 2, so the lathe bed at (8, 70) lands on pixel (16, 140) and the
    // 0.8 pen draws 1.6 pixels wide.
    p.scale(Size / 100.0, Size / 100.0);
    p.setPen(QPen(Qt::black, 0.8));
    const QColor colour(static_cast<QRgb>(Picture.Colour));
    switch (Picture.Shape) {
    case TMachineShape::Lathe:
        DrawLathe(p, colour);
        break;
    case TMachineShape::BedMill:
        DrawBedMill(p, colour);
        break;
    case TMachineShape::Router:
        DrawRouter(p, colour);
        break;
    case TMachineShape::Bench:
        DrawBench(p, colour);
        break;
    }
    // Drops the grid scale, so the text is laid out in pixels: at Size 200 the font is 14 pixels
    // high and the strip runs from y 176 to 200.
    p.restore();
    QFont f = p.font();
    f.setPixelSize(std::max(8, Size / 14));
    f.setBold(true);
    p.setFont(f);
    p.setPen(kDark);
    p.drawText(QRect(0, Size * 88 / 100, Size, Size * 12 / 100), Qt::AlignCenter, Picture.Hint);
    return image;
}

} // namespace rigchooser
