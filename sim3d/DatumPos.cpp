/*
 * Lets the user place the datum on a corner or the centre of a billet face, with an optional
 * shift, and shows the choice in a small drawing. FValue holds the result and the controls mirror
 * it: SetDatumPosShift copies the value into the controls, and Redraw reads them back, moves the
 * radio buttons and paints the picture. Each change of a control runs Redraw, so FFilling has to
 * hold it back while the controls are being filled.
 */
#include "sim3d/DatumPos.h"

#include "platform/rtl/NumberText.h"
#include "sim3d/ViewDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QRegion>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace {

constexpr int kPictureW = 220, kPictureH = 150;

// The billet in the picture: top face corners back-left, back-right, front-right, front-left, and the
// same 40 pixels lower for the bottom face.
const QPoint kTop[4] = {{70, 25}, {190, 25}, {150, 75}, {30, 75}};
constexpr int kDrop = 40;

std::string Number(double v) {
    return vcl::FloatToStr(v);
}

// Empty or half-typed text reads as 0, so the picture can follow each keystroke without an error.
double Read(const QLineEdit* e) {
    return vcl::StrToFloatDef(e->text().toStdString(), 0);
}

// The head is a filled triangle in the pen's colour, with its two back corners 7 pixels from the
// tip and 0.4 radians either side of the shaft.
void Arrow(QPainter& p, QPointF from, QPointF to) {
    p.drawLine(from, to);
    const double a = std::atan2(to.y() - from.y(), to.x() - from.x());
    QPainterPath head;
    head.moveTo(to);
    head.lineTo(to - QPointF(7 * std::cos(a - 0.4), 7 * std::sin(a - 0.4)));
    head.lineTo(to - QPointF(7 * std::cos(a + 0.4), 7 * std::sin(a + 0.4)));
    head.closeSubpath();
    p.fillPath(head, p.pen().color());
}

} // namespace

TRoundRadio::TRoundRadio(TDatumPos tag, QWidget* parent) : QRadioButton(parent), Tag(tag) {
    setFixedSize(13, 13);
    setMask(QRegion(0, 0, 13, 13, QRegion::Ellipse));
}

TAutoDatumPosFrom::TAutoDatumPosFrom(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Datum Position");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Select where the datum is to be positioned.", this);
    auto* g = new QGridLayout(group);
    Picture = new QLabel(group);
    Picture->setFixedSize(kPictureW, kPictureH);
    g->addWidget(Picture, 0, 0, 1, 4);
    for (int i = 0; i < 5; ++i) {
        // The radio buttons are children of the picture, which places them in its co-ordinates and
        // makes them exclude one another.
        Radios[i] = new TRoundRadio(TDatumPos(i), Picture);
        connect(Radios[i], &QRadioButton::toggled, this, [this] { Redraw(); });
    }
    TopCheck = new QCheckBox("Top", group);
    TopCheck->setChecked(true);
    UseShiftCheck = new QCheckBox("Use shift values", group);
    g->addWidget(TopCheck, 1, 0);
    g->addWidget(UseShiftCheck, 1, 1, 1, 3);
    QLineEdit** edits[3] = {&XEdit, &YEdit, &ZEdit};
    const char* labels[3] = {"X :", "Y :", "Z :"};
    for (int i = 0; i < 3; ++i) {
        *edits[i] = new QLineEdit("0", group);
        auto* label = new QLabel(labels[i], group);
        label->setBuddy(*edits[i]);
        g->addWidget(label, 2 + i, 0);
        g->addWidget(*edits[i], 2 + i, 1, 1, 3);
        connect(*edits[i], &QLineEdit::textChanged, this, [this] { Redraw(); });
    }
    connect(TopCheck, &QCheckBox::toggled, this, [this] { Redraw(); });
    connect(UseShiftCheck, &QCheckBox::toggled, this, [this] { Redraw(); });
    layout->addWidget(group);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->addButton(viewdlg::HelpButton(box, 150), QDialogButtonBox::HelpRole);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Comes last because it ends in Redraw, which touches the radio buttons, check boxes and edits
    // alike.
    SetDatumPosShift(FValue);
}

// Corner values index kTop directly, so the enum and that table must keep the same order. The
// centre is the midpoint of two opposite corners: (110, 50) on the top face and (110, 90) on the
// bottom one.
QPoint TAutoDatumPosFrom::RadioCentre(TDatumPos pos, bool upper) {
    const int drop = upper ? 0 : kDrop;
    if (pos == adCenter)
        return QPoint((kTop[0].x() + kTop[2].x()) / 2, (kTop[0].y() + kTop[2].y()) / 2 + drop);
    return kTop[pos] + QPoint(0, drop);
}

void TAutoDatumPosFrom::SetDatumPosShift(const TDatumPosShift& value) {
    // Without this flag the first control to change would run Redraw, which would overwrite FValue
    // from controls that still show the old value. It matters all the more as value may refer to
    // FValue itself, as in the constructor.
    FFilling = true;
    FValue = value;
    Radios[value.DatumPos]->setChecked(true);
    // X is shown with its sign reversed, and Redraw reverses it again on reading: a stored -5
    // appears as 5. The two places must change together.
    XEdit->setText(QString::fromStdString(Number(-value.DatumShift.X)));
    YEdit->setText(QString::fromStdString(Number(value.DatumShift.Y)));
    ZEdit->setText(QString::fromStdString(Number(value.DatumShift.Z)));
    TopCheck->setChecked(value.UpperPos);
    UseShiftCheck->setChecked(value.UseShift);
    FFilling = false;
    Redraw();
}

void TAutoDatumPosFrom::Redraw() {
    if (FFilling) return;
    FValue.UseShift = UseShiftCheck->isChecked();
    FValue.UpperPos = TopCheck->isChecked();
    for (auto* r : Radios) {
        if (r->isChecked()) FValue.DatumPos = r->Tag;
        // Moves the top left corner so that the middle pixel of the 13 x 13 button lies on the
        // point.
        r->move(RadioCentre(r->Tag, FValue.UpperPos) - QPoint(6, 6));
    }
    for (QLineEdit* e : {XEdit, YEdit, ZEdit}) {
        e->setEnabled(FValue.UseShift);
        e->setStyleSheet(FValue.UseShift ? "" : "QLineEdit { color: gray; background: #d3d3d3; }");
    }
    // With the shift switched off the stored shift stays as it was, so it is not lost while its
    // fields are grey.
    if (FValue.UseShift) FValue.DatumShift = {-Read(XEdit), Read(YEdit), Read(ZEdit)};
    DrawPicture();
}

void TAutoDatumPosFrom::DrawPicture() {
    QPixmap pm(kPictureW, kPictureH);
    pm.fill(palette().color(QPalette::Window));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygon top, front, side;
    for (const QPoint& c : kTop)
        top << c;
    // The front and side faces share their upper edges with the top face and drop by kDrop from
    // there.
    front << kTop[3] << kTop[2] << kTop[2] + QPoint(0, kDrop) << kTop[3] + QPoint(0, kDrop);
    side << kTop[2] << kTop[1] << kTop[1] + QPoint(0, kDrop) << kTop[2] + QPoint(0, kDrop);
    p.setPen(Qt::black);
    p.setBrush(QColor(0xC8, 0xB4, 0x8C));
    p.drawPolygon(front);
    p.setBrush(QColor(0xB0, 0x9C, 0x74));
    p.drawPolygon(side);
    p.setBrush(QColor(0xE0, 0xD0, 0xA8));
    p.drawPolygon(top);
    if (FValue.UseShift) {
        p.setPen(QPen(Qt::red, 2));
        const QPointF from = RadioCentre(FValue.DatumPos, FValue.UpperPos);
        // The picture looks at the billet diagonally: (X, -Y) turned by 45 degrees.
        const double x = Read(XEdit), y = -Read(YEdit);
        if (x != 0 || y != 0) {
            // Only the direction of the shift is drawn; the arrow is always 20 pixels long. X = 1,
            // Y = 0 gives 45 degrees, which points right and down because screen y grows
            // downwards, while Y = 1 alone points right and up.
            const double a = std::atan2(y, x) + std::numbers::pi / 4, c = std::cos(a), s = std::sin(a);
            Arrow(p, from, from + QPointF(20 * c, 20 * s));
        }
        const double z = Read(ZEdit);
        if (z != 0) {
            const QPointF base(kPictureW - 12, kPictureH / 2.0);
            // A positive Z points up, which is a negative y on the screen.
            Arrow(p, base, base + QPointF(0, z > 0 ? -20 : 20));
        }
    }
    // Painting has to be finished before the label is given the pixmap.
    p.end();
    Picture->setPixmap(pm);
}

bool TAutoDatumPosFrom::Execute() {
    // This must be a copy, since Redraw changes FValue while the dialog is open.
    const TDatumPosShift before = FValue;
    SetDatumPosShift(before);
    // exec blocks, so the timer is started beforehand and fires from the dialog's own event loop.
    QTimer::singleShot(100, this, [this] { Redraw(); });
    viewdlg::FixAndCentre(*this, parentWidget());
    if (exec() == QDialog::Accepted) {
        Redraw();
        return true;
    }
    SetDatumPosShift(before);
    return false;
}
