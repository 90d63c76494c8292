/*
 * Draws the wizard's small pictures with QPainter instead of loading them. The TPicModule
 * constructor renders them once into image lists, and Picture, Draw and DrawCheck then serve them
 * by index. The free size functions depend on the global PicModule and give 0 while it is null.
 */
#include "cam/PicUnit.h"

#include "cam/CutTypeUnit.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

TPicModule* PicModule = nullptr;

namespace {

QImage Blank(int size) {
    QImage img(size, size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be filled before anything is drawn.
    img.fill(Qt::transparent);
    return img;
}

QImage Check(bool ticked) {
    QImage img = Blank(16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    // A pen one pixel wide centred on 1.5 covers whole pixels, which keeps the edges sharp under
    // antialiasing.
    p.drawRect(QRectF(1.5, 1.5, 12, 12));
    if (ticked) {
        p.setPen(QPen(QColor(0, 120, 0), 2));
        p.drawPolyline(QPolygonF({{4, 8}, {7, 11}, {12, 4}}));
    }
    return img;
}

// The outline a cut is made about: a plate with one rounded corner.
QPainterPath Part(double inset) {
    QPainterPath path;
    // A positive inset shrinks the plate and a negative one enlarges it: 3.5 gives 9.5 .. 22.5 and
    // -3.5 gives 2.5 .. 29.5, still within the 32 pixel picture.
    const double a = 6 + inset, b = 26 - inset;
    path.moveTo(a, a);
    path.lineTo(b, a);
    path.lineTo(b, b - 6);
    path.quadTo(b, b, b - 6, b);
    path.lineTo(a, b);
    path.closeSubpath();
    return path;
}

QImage CutPicture(int kind) {
    QImage img = Blank(32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen part(Qt::black, 1.5), tool(QColor(231, 161, 125), 2, Qt::SolidLine, Qt::RoundCap);
    switch (kind) {
    case ctFollow:
        p.setPen(part);
        p.drawPath(Part(0));
        p.setPen(tool);
        p.drawPolyline(QPolygonF({{6, 6}, {26, 6}, {26, 20}}));
        break;
    case ctOffInside:
        p.setPen(part);
        p.drawPath(Part(0));
        p.setPen(tool);
        p.drawPath(Part(3.5));
        break;
    case ctOffOutside:
        p.setPen(tool);
        p.drawPath(Part(-3.5));
        p.setPen(part);
        p.drawPath(Part(0));
        break;
    case ctAreaClear:
        p.setPen(part);
        p.drawPath(Part(0));
        p.setPen(tool);
        for (double i = 3; i <= 9; i += 3)
            p.drawPath(Part(i));
        break;
    case ctRasterClear:
        p.setPen(part);
        p.drawPath(Part(0));
        p.setPen(tool);
        // Five lines, at y = 9, 12, 15, 18 and 21, all inside the plate's 6 .. 26.
        for (int y = 9; y <= 23; y += 3)
            p.drawLine(9, y, 23, y);
        break;
    case ctDrill:
        p.setPen(part);
        p.drawEllipse(QRectF(8, 8, 16, 16));
        p.setPen(tool);
        p.drawLine(16, 4, 16, 28);
        p.drawLine(4, 16, 28, 16);
        break;
    default:
        break;
    }
    return img;
}

} // namespace

TPicModule::TPicModule() {
    CheckImages = {Check(false), Check(true)};
    TickImages = CheckImages;
    // Pushed in the order of the kinds, so a cut kind is directly the index of its picture.
    for (int kind = 0; kind < CutTypeCount; ++kind)
        LargeCheckImages.push_back(CutPicture(kind));
}

// An index out of range gives a null image, which Draw then skips.
QImage TPicModule::Picture(int32_t Index) const {
    return Index >= 0 && Index < static_cast<int32_t>(FUseImages->size())
               ? (*FUseImages)[static_cast<size_t>(Index)]
               : QImage();
}

void TPicModule::Draw(QPainter& Canvas, int32_t X, int32_t Y, int32_t Index) const {
    const QImage img = Picture(Index);
    if (!img.isNull()) Canvas.drawImage(X, Y, img);
}

void TPicModule::DrawCheck(QPainter& Canvas, int32_t X, int32_t Y, bool Ticked) const {
    // Reads CheckImages directly, so the list chosen in FUseImages has no effect here.
    Canvas.drawImage(X, Y, CheckImages[Ticked ? 1 : 0]);
}

int32_t GetPicWidth() {
    // Must agree with the size given to Blank in CutPicture, as it is not read from the images.
    return PicModule ? 32 : 0;
}
int32_t GetPicHeight() {
    return PicModule ? 32 : 0;
}
int32_t GetCheckWidth() {
    return PicModule ? 16 : 0;
}
int32_t GetCheckHeight() {
    return PicModule ? 16 : 0;
}

QLabel* PageHeader(QWidget* Page, const QString& Text) {
    // The label is a child of Page, which deletes it.
    auto* header = new QLabel(Text, Page);
    header->setObjectName("Image1");
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    return header;
}
