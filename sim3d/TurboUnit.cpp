/*
 * Asks how often a turbo run redraws and turns two radio buttons and a spin box into one number,
 * TurboCount. Execute loads the controls from it, runs the dialog modally and writes it back only
 * on OK, so Cancel leaves the earlier value.
 */
#include "sim3d/TurboUnit.h"

#include "sim3d/ViewDialogs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

TTurboOps::TTurboOps(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Turbo Opions");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Opions", this);
    auto* grid = new QGridLayout(group);
    EveryRadio = new QRadioButton("Update simulation every time this many moves has been completed.", group);
    CountEdit = new QSpinBox(group);
    CountEdit->setRange(1, std::numeric_limits<int32_t>::max());
    CountEdit->setValue(100);
    AtEndRadio = new QRadioButton("Update simulation at end.", group);
    grid->addWidget(EveryRadio, 0, 0);
    grid->addWidget(CountEdit, 1, 0);
    grid->addWidget(AtEndRadio, 2, 0);
    layout->addWidget(group);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->addButton(viewdlg::HelpButton(box, 790), QDialogButtonBox::HelpRole);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Watching one radio button is enough: both share a parent, so Qt makes them exclusive and
    // choosing either one toggles EveryRadio.
    connect(EveryRadio, &QRadioButton::toggled, this, [this] { ShowEnabled(); });
    EveryRadio->setChecked(true);
    ShowEnabled();
}

void TTurboOps::ShowEnabled() {
    const bool on = EveryRadio->isChecked();
    CountEdit->setEnabled(on);
    CountEdit->setStyleSheet(on ? "QSpinBox { background: white; }"
                                : "QSpinBox { background: #d3d3d3; color: palette(mid); }");
}

bool TTurboOps::Execute() {
    // A count below 1 selects the redraw at the end; the spin box starts at 1 and could not show
    // it, so it keeps its number.
    if (TurboCount < 1) {
        AtEndRadio->setChecked(true);
    } else {
        EveryRadio->setChecked(true);
        CountEdit->setValue(TurboCount);
    }
    viewdlg::FixAndCentre(*this, parentWidget());
    if (exec() != QDialog::Accepted) return false;
    // The end choice is stored as -1, so a TurboCount of 0 comes back from OK as -1.
    TurboCount = EveryRadio->isChecked() ? CountEdit->value() : -1;
    return true;
}
