/*
 * Lets the user pick the base under the billet and its height, offering just the types that the
 * machine's work area allows. The caller sets WorkArea, BaseType and BaseHeight, then calls
 * ShowModal, which fills the controls from them and writes back on OK. Select keeps the radio
 * buttons and the height field in step.
 */
#include "sim3d/BaseTypeForm.h"

#include "platform/rtl/NumberText.h"
#include "sim3d/ViewDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Rows by TWorkArea; columns None, MDF, T-Slot.
constexpr bool kOffers[6][3] = {
    {true, false, false}, // waNone
    {true, true, false},  // waMDFNone
    {true, false, true},  // waSlotNone
    {false, true, true},  // waMDFSlot
    {true, true, true},   // waMDFSlotNone
    {false, false, true}, // waSlot
};

} // namespace

TBaseTypeF::TBaseTypeF(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setWindowTitle("Select Workspace Base Type");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Workspace Base Type", this);
    auto* g = new QVBoxLayout(group);
    const char* names[3] = {"None", "MDF", "T-Slot"};
    for (int i = 0; i < 3; ++i) {
        Radios[i] = new QRadioButton(names[i], group);
        Radios[i]->setAutoExclusive(false); // a disabled stored choice must still show as selected
        g->addWidget(Radios[i]);
        connect(Radios[i], &QRadioButton::clicked, this, [this, i] { Select(i); });
    }
    layout->addWidget(group);
    auto* form = new QFormLayout;
    HeightEdit = new QLineEdit("10", this);
    form->addRow("Base Height", HeightEdit);
    layout->addLayout(form);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->addButton(viewdlg::HelpButton(box, 890), QDialogButtonBox::HelpRole);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The unsigned casts turn a negative value into a large one, so a single comparison rejects both
// ends before the table is indexed.
bool TBaseTypeF::Offers(TWorkArea area, TBaseType type) {
    return unsigned(area) < 6 && unsigned(type) < 3 && kOffers[area][type];
}

// Does the work of the switched-off auto-exclusion, and checks a button again if a click on it has
// just cleared it. The buttons listen to clicked, which setChecked does not emit, so this does not
// call itself.
void TBaseTypeF::Select(int index) {
    for (int i = 0; i < 3; ++i)
        Radios[i]->setChecked(i == index);
    const bool height = index != btNone;
    HeightEdit->setEnabled(height);
    HeightEdit->setStyleSheet(height ? "QLineEdit { background: white; }"
                                     : "QLineEdit { background: palette(button); }");
}

int TBaseTypeF::ShowModal(const QWidget* mainWindow) {
    for (int i = 0; i < 3; ++i)
        Radios[i]->setEnabled(Offers(WorkArea, TBaseType(i)));
    HeightEdit->setText(QString::fromStdString(vcl::FloatToStr(BaseHeight)));
    // The stored type is selected even when its button is disabled, so OK without a click returns
    // it unchanged.
    Select(BaseType);
    viewdlg::FixAndCentre(*this, mainWindow);
    const int result = exec();
    if (result == QDialog::Accepted) {
        for (int i = 0; i < 3; ++i)
            if (Radios[i]->isChecked()) BaseType = TBaseType(i);
        // Text that is not a number keeps the old height.
        BaseHeight = float(vcl::StrToFloatDef(HeightEdit->text().toStdString(), BaseHeight));
    }
    return result;
}
