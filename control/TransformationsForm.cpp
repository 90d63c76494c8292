/*
 * Builds a small window with three group boxes for rotation, scaling and mirroring, and fills them
 * from a set of transform flags and data. The constructor creates each box hidden and keeps
 * pointers to the value labels. SetTransforms then picks the visible boxes from the flags,
 * rewrites the numbers and fits the window to what remains.
 */
#include "control/TransformationsForm.h"

#include "core/GeneralUtils.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Marks a rotation without a Z value. SetTransforms compares it exactly, so the data must carry
// this same number for the question marks to appear.
constexpr double kNoZ = 9e9;

// The caller's array must have room for one label per caption: four for rotation, six for scaling.
// Qt's parent links own the widgets, so values holds plain pointers.
QWidget* Panel(QWidget* parent, const char* name, const char* title,
               const std::initializer_list<const char*>& captions, QLabel** values) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    auto* grid = new QGridLayout(box);
    int i = 0;
    for (const char* caption : captions) {
        grid->addWidget(new QLabel(caption, box), i, 0);
        values[i] = new QLabel(box);
        values[i]->setObjectName(QString(name) + QString::number(i));
        grid->addWidget(values[i], i, 1);
        ++i;
    }
    box->hide();
    return box;
}

} // namespace

TfrmTransformations::TfrmTransformations(QWidget* Parent) : QWidget(Parent) {
    setWindowTitle("Coordinate Transformations");
    setObjectName("frmTransformations");
    auto* layout = new QVBoxLayout(this);
    // Ties the window to its layout's size hint, so hidden boxes take up no room.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Rotation = Panel(this, "Rotation", "Rotation", {"X:", "Y:", "Z:", "Angle:"}, RotValues);
    Scaling = Panel(this, "Scaling", "Scaling", {"X:", "Y:", "Z:", "I:", "J:", "K:"}, ScaleValues);
    auto* mirror = new QGroupBox("Mirror", this);
    mirror->setObjectName("Mirror");
    auto* row = new QHBoxLayout(mirror);
    MirrorX = new QLabel(QString::fromUtf8("\u2194 X"), mirror);
    MirrorY = new QLabel(QString::fromUtf8("\u2195 Y"), mirror);
    row->addWidget(MirrorX);
    row->addWidget(MirrorY);
    mirror->hide();
    Mirror = mirror;
    layout->addWidget(Rotation);
    layout->addWidget(Scaling);
    layout->addWidget(Mirror);
}

void TfrmTransformations::SetTransforms(const TTransforms& Transforms, const TTransformationData& Data,
                                        TUnits Units) {
    MirrorX->setVisible(Transforms[tranMirrorX]);
    MirrorY->setVisible(Transforms[tranMirrorY]);
    Mirror->setVisible(Transforms[tranMirrorX] || Transforms[tranMirrorY]);
    Scaling->setVisible(Transforms[tranScaling]);
    Rotation->setVisible(Transforms[tranRotation]);
    auto length = [&](double mm) { return QString::fromStdString(FloatToStrU(mm, Units)); };
    // Passes Metric whatever the display units are, for the values that are not lengths: the I, J
    // and K factors and the angle.
    auto plain = [](double v) { return QString::fromStdString(FloatToStrU(v, Metric)); };
    ScaleValues[0]->setText(length(Data.Xscale));
    ScaleValues[1]->setText(length(Data.Yscale));
    ScaleValues[2]->setText(length(Data.Zscale));
    ScaleValues[3]->setText(plain(Data.Iscale));
    ScaleValues[4]->setText(plain(Data.Jscale));
    ScaleValues[5]->setText(plain(Data.Kscale));
    RotValues[0]->setText(length(Data.Xrot));
    RotValues[1]->setText(length(Data.Yrot));
    RotValues[2]->setText(Data.Zrot == kNoZ ? QString("???") : length(Data.Zrot));
    RotValues[3]->setText(plain(Data.Arot));
    adjustSize();
}
