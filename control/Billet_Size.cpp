/*
 * Edits five billet values that are stored in millimetres but typed and displayed in LocalUnits.
 * FormShow formats them and remembers each text in shown_; OKBtnClick compares against those texts
 * to tell which edits the user touched. FormShow must therefore have run before OKBtnClick, which
 * the show event takes care of.
 */
#include "control/Billet_Size.h"

#include "core/GeneralUtils.h"
#include "platform/app/Application.h"
#include "platform/rtl/Strings.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TB_Size::TB_Size(QWidget* Owner, TUnits Units) : QDialog(Owner), LocalUnits(Units) {
    setWindowTitle("Billet Size");
    setObjectName("B_Size");
    setProperty("HelpContext", 160);
    auto* form = new QFormLayout(this);
    auto edit = [&](const char* name, const char* caption) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        form->addRow(caption, e);
        return e;
    };
    X = edit("X", "X Size");
    Y = edit("Y", "Y Size");
    Z = edit("Z", "Z Size");
    Xp = edit("Xp", "X Position");
    Yp = edit("Yp", "Y Position");
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Help)->setToolTip("Get help about this item");
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OKBtnClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { vcl::Application.HelpContext(160); });
}

// Each show event refills the edits from the values, so text typed but not accepted is dropped.
void TB_Size::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TB_Size::FormShow() {
    // This order has to match the arrays in OKBtnClick, because shown_ is matched by index alone.
    const std::array<double, 5> values{Xv, Yv, Zv, Xpv, Ypv};
    const std::array<QLineEdit*, 5> edits{X, Y, Z, Xp, Yp};
    for (size_t i = 0; i < edits.size(); ++i) {
        shown_[i] = QString::fromStdString(FloatToStrU(values[i], LocalUnits));
        edits[i]->setText(shown_[i]);
    }
}

void TB_Size::OKBtnClick() {
    const std::array<double*, 5> values{&Xv, &Yv, &Zv, &Xpv, &Ypv};
    const std::array<QLineEdit*, 5> edits{X, Y, Z, Xp, Yp};
    for (size_t i = 0; i < edits.size(); ++i) {
        if (edits[i]->text() == shown_[i]) continue;
        // Each edit has its own try, so one bad entry neither blocks the others nor keeps the
        // dialog open.
        try {
            *values[i] = StrToFloatU(vcl::Trim(edits[i]->text().toStdString()), LocalUnits);
        } catch (...) {
            // Not a number: the value stays as it was.
        }
    }
    accept();
}
