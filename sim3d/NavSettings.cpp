/*
 * Builds a fixed-size modal dialog around a speed slider and a check box, and puts both back
 * unless the dialog is accepted. The slider's signal copies each new value into FPos, which is
 * what Pos() returns.
 */
#include "sim3d/NavSettings.h"

#include "sim3d/ViewDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

TNavSetForm::TNavSetForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Navigation Setttings");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(345, 175);
    SpeedLabel = new QLabel("Navigation Speed", this);
    SpeedLabel->move(12, 12);
    SlowLabel = new QLabel("Slow", this);
    SlowLabel->move(20, 48);
    FastLabel = new QLabel("Fast", this);
    FastLabel->move(292, 48);
    // A plain track bar: no selection range drawn on it.
    TrackBar = new QSlider(Qt::Horizontal, this);
    TrackBar->setGeometry(60, 40, 225, 33);
    TrackBar->setRange(1, 100);
    TrackBar->setTickInterval(10);
    TrackBar->setTickPosition(QSlider::TicksBelow);
    // Set before the connect below, so the lambda does not run for it; FPos starts at 51 through
    // its own initialiser, and the two numbers must stay equal.
    TrackBar->setValue(51);
    connect(TrackBar, &QSlider::valueChanged, this, [this](int v) { FPos = v; });
    ShowNavPanel = new QCheckBox("Show VR Navigation Panel", this);
    ShowNavPanel->move(60, 90);
    ShowNavPanel->setChecked(true);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setDefault(true);
    OKBtn->setGeometry(90, 135, 75, 25);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setGeometry(172, 135, 75, 25);
    HelpBtn = viewdlg::HelpButton(this, 830);
    HelpBtn->setToolTip("Help");
    HelpBtn->setGeometry(254, 135, 75, 25);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TNavSetForm::SetPos(int value) {
    TrackBar->setValue(value);
    // Read back, because the slider clamps to 1..100: SetPos(150) leaves 100 in FPos.
    FPos = TrackBar->value();
}

bool TNavSetForm::Execute() {
    // Saved before exec(), since the user edits the live widgets.
    const bool checked = ShowNavPanel->isChecked();
    const int pos = FPos;
    viewdlg::FixAndCentre(*this, parentWidget());
    const bool ok = exec() == QDialog::Accepted;
    if (!ok) {
        ShowNavPanel->setChecked(checked);
        SetPos(pos);
    }
    return ok;
}
