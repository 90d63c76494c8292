/*
 * Paints the keys of the emulated control and supplies the table from which the 21i operator panel
 * is laid out. Blank faces come from the picture functions; a button is handed one and draws its
 * LED and legend over it, so the pictures hold no text or state. The button's setters store a
 * value and, apart from the font colour, request a repaint, and painting works from those stored
 * values alone. A button needs its picture first, since both its size and the centring of its
 * legend follow from it.
 */
#include "fanuc/FanucButtons.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

// A row's index is its key number, which TLedPlaces relies on: row 26 is +X (XPLED) and row 35 is
// CYCLE START (STRTLED). Moving a row without changing those places would light the wrong key.
// Keys stand 40 pixels apart and take 37 each.
const std::array<TButtType, NUMOFBUTTS + 1> ButtArray = {{
    {20, 7, "AUTO", "", 0, false, 1003},        {60, 7, "EDIT", "", 0, false, 1039},
    {100, 7, "MDI", "", 0, false, 1000},        {180, 7, "HOME", "", 0, false, 1002},
    {220, 7, "JOG", "", 0, false, 1001},        {260, 7, "INC", "JOG", 0, false, 1012},
    {300, 7, "MPG", "", 0, false, 999},         {340, 7, "", "", 0, false, 999},
    {380, 7, "TEACH", "", 0, false, 999},       {420, 7, "OFSET", "MESUR", 0, false, 999},
    {20, 47, "SINGL", "BLOCK", 0, false, 1026}, {60, 47, "BLOCK", "DELET", 0, false, 1027},
    {100, 47, "OPT", "STOP", 0, false, 999},    {180, 47, "LOW", "X1", 0, false, 1034},
    {220, 47, "MEDL", "X10", 0, false, 1035},   {260, 47, "MED", "X100", 0, false, 1036},
    {380, 47, "+Y", "", 1, false, 1040},        {420, 47, "+Z", "", 1, false, 1006},
    {20, 87, "DRY", "RUN", 0, false, 999},      {60, 87, "PRG", "TEST", 0, false, 999},
    {100, 87, "AXIS", "INHIBT", 0, false, 999}, {180, 87, "MEDH", "X1K", 0, false, 1037},
    {220, 87, "HIGH", "", 0, false, 1038},      {260, 87, "", "", 0, false, 999},
    {340, 87, "-X", "", 1, false, 1005},        {380, 87, "TRVRS", "", 0, false, 999},
    {420, 87, "+X", "", 1, false, 1004},        {20, 127, "", "", 0, false, 999},
    {60, 127, "", "", 0, false, 999},           {100, 127, "", "", 0, false, 999},
    {180, 127, "SPDL", "DEC", 0, false, 1011},  {220, 127, "SPDL", "100%", 0, false, 999},
    {260, 127, "SPDL", "INC", 0, false, 1010},  {340, 127, "-Z", "", 1, false, 1007},
    {380, 127, "-Y", "", 1, false, 1041},       {20, 167, "CYCLE", "START", 1, false, 1021},
    {60, 167, "CYCLE", "STOP", 2, true, 1022},  {100, 167, "CYCLE", "PAUSE", 0, false, 1023},
    {180, 167, "SPDL", "CW", 1, false, 1024},   {220, 167, "SPDL", "STOP", 2, true, 1013},
    {260, 167, "SPDL", "CCW", 0, false, 1025},  {340, 167, "CLNT", "ON", 1, false, 1015},
    {380, 167, "CLNT", "OFF", 2, true, 1016},   {420, 167, "CLNT", "AUTO", 0, false, 999},
}};

QImage OpsKeyPicture(int32_t Colour) {
    static const QColor faces[] = {QColor(0xA0, 0x70, 0x40), QColor(0xF0, 0xF0, 0xE8),
                                   QColor(0x20, 0x20, 0x20)};
    // A colour outside 0 to 2 falls back to the brown face instead of reading past the array.
    return OpsKeyFace(faces[Colour >= 0 && Colour <= 2 ? Colour : 0], QColor(0x50, 0x50, 0x50), 4, 125);
}

// Shade is a percentage for Qt's lighter and darker: 125 makes the top edge 25 % brighter and
// divides the brightness by 1.25 at the bottom.
QImage OpsKeyFace(const QColor& Face, const QColor& Background, double Radius, int Shade) {
    QImage image(36, 36, QImage::Format_ARGB32_Premultiplied);
    image.fill(Background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 36);
    g.setColorAt(0, Face.lighter(Shade));
    g.setColorAt(1, Face.darker(Shade));
    p.setBrush(g);
    p.setPen(QPen(Face.darker(160), 1));
    // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it sharp
    // under antialiasing.
    p.drawRoundedRect(QRectF(1.5, 1.5, 33, 33), Radius, Radius);
    return image;
}

QImage KeypadKeyBlank() {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x2C, 0x2C, 0x2C));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xD8, 0xD8, 0xD0));
    p.setPen(QColor(0x90, 0x90, 0x88));
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 3, 3);
    return image;
}

QFont KeypadLegendFont(int PixelSize) {
    QFont font("Liberation Sans Narrow");
    font.setPixelSize(PixelSize);
    font.setBold(true);
    return font;
}

TLedButton::TLedButton(QWidget* Parent) : QAbstractButton(Parent) {
    // Clicking a key must not take the keyboard focus from the widget that has it.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoMousePropagation);
}

void TLedButton::Background(const QImage& Picture) {
    FButtImage = Picture;
    // The extra pixel leaves room for the pressed picture, which paintEvent draws one pixel right
    // and down.
    setFixedSize(Picture.width() + 1, Picture.height() + 1);
    update();
}

void TLedButton::SetLedStatus(bool On) {
    if (On == FLedOn) return;
    FLedOn = On;
    update();
}

void TLedButton::SetLegend(const QString& Text1, const QString& Text2) {
    Ftext1 = Text1;
    Ftext2 = Text2;
    update();
}

void TLedButton::mouseReleaseEvent(QMouseEvent* Event) {
    // Read before the base class handles the release, because that clears the down state. If a
    // mouse move has already taken the pointer off the key, Qt has reported the release and
    // wasDown is false, so it isn't reported twice.
    const bool wasDown = isDown();
    QAbstractButton::mouseReleaseEvent(Event);
    if (wasDown && Event->button() == Qt::LeftButton && !hitButton(Event->position().toPoint()))
        emit released();
}

void TLedButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int d = isDown() ? 1 : 0;
    p.drawImage(d, d, FButtImage);
    const QColor led = FLedOn ? QColor(0xFF, 0x77, 0x77) : QColor(0x70, 0x00, 0x00);
    p.setPen(led);
    p.setBrush(led);
    // Both corner points belong to the rectangle, so the LED is 8 by 6 pixels.
    p.drawEllipse(QRect(QPoint(d + 3, d + 4), QPoint(d + 10, d + 9)));
    QFont font("Liberation Sans Narrow");
    font.setPointSize(8);
    p.setFont(font);
    p.setPen(FFontColor);
    p.setBrush(Qt::NoBrush);
    const QFontMetrics metrics(font);
    const int width = FButtImage.width();
    auto line = [&](const QString& text, int y) {
        // A 20-pixel text on a 36-pixel picture starts at x = 8. drawText expects the baseline,
        // hence the added ascent.
        const int x = d + qRound(width / 2.0 - metrics.horizontalAdvance(text) / 2.0);
        p.drawText(x, y + metrics.ascent(), text);
    };
    // A single line sits at 16; two lines sit at 7 and 17.
    const int y1 = d + (Ftext2.isEmpty() ? 16 : 7);
    line(Ftext1, y1);
    if (!Ftext2.isEmpty()) line(Ftext2, y1 + 10);
}
