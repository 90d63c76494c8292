// The dialog that names a camera position button: a tool window on top, centred on the control, of
// one fixed size, its OK only with a name.
#include "activex/MrvsPosBtnEditName.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

// Lays out a small naming dialog at fixed pixel positions and wires its buttons to accept and
// reject. Each change of the text passes through EditNameChange, which switches OK on or off; OK
// starts disabled because an untouched field sends no change. Showing the dialog centres it and
// records its size, which resizeEvent then enforces.
TMrvsPosBtnEditNameF::TMrvsPosBtnEditNameF(QWidget* Owner)
    : QDialog(Owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FOwner(Owner) {
    setObjectName("MrvsPosBtnEditNameF");
    setWindowTitle("Edit Position Button Name");
    setFont(QFont("Liberation Sans", 8));
    resize(286, 109);
    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(7, 8, 273, 57);
    EditName = new QLineEdit(this);
    EditName->setObjectName("EditName");
    EditName->setGeometry(31, 24, 225, 21);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setGeometry(118, 76, 75, 25);
    OKBtn->setDefault(true);
    OKBtn->setEnabled(false);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setGeometry(202, 76, 75, 25);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(EditName, &QLineEdit::textChanged, this, [this] { EditNameChange(); });
    EditName->setFocus();
}

void TMrvsPosBtnEditNameF::EditNameChange() {
    // Only an empty text blocks OK; a single space counts as a name.
    OKBtn->setEnabled(!EditName->text().isEmpty());
}

void TMrvsPosBtnEditNameF::showEvent(QShowEvent* e) {
    if (FOwner) {
        // With an 800 x 600 owner at (100, 50) the centre is (500, 350), and the 286 x 109 dialog
        // goes to (357, 296).
        const QPoint c = FOwner->mapToGlobal(QPoint(FOwner->width() / 2, FOwner->height() / 2));
        move(c.x() - width() / 2, c.y() - height() / 2);
    }
    // Until this is set FSize is invalid, so resizeEvent lets earlier sizes through.
    FSize = size();
    QDialog::showEvent(e);
}

void TMrvsPosBtnEditNameF::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // One size only: neither maximised, minimised nor resized.
    if (FSize.isValid() && size() != FSize) {
        // The resize below raises this event again, but the size then matches FSize and it ends
        // there.
        setWindowState(Qt::WindowNoState);
        resize(FSize);
    }
}
