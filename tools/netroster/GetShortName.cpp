/*
 * Asks for a shortcut name in a small dialog and leaves the answer in Edit1, which the caller
 * fills beforehand and reads after acceptance. The constructor ties the two buttons to accept and
 * reject and sends the field's key presses through eventFilter, so that Enter ends in the same OK
 * click as the mouse.
 */
#include "tools/netroster/GetShortName.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace netroster {

TGetShortName::TGetShortName(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Enter shortcut name");
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel("Please enter name for shortcut:", this));
    Edit1 = new QLineEdit(this);
    Edit1->setMinimumWidth(300);
    Edit1->installEventFilter(this);
    column->addWidget(Edit1);
    auto* note = new QLabel("Default: Start Menu\\Programs\\Morvane\\Cutvane User.lnk", this);
    QFont italic = note->font();
    italic.setItalic(true);
    note->setFont(italic);
    column->addWidget(note);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkButton = new QPushButton("OK", this);
    OkButton->setDefault(true);
    CancelButton = new QPushButton("Cancel", this);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    column->addLayout(buttons);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TGetShortName::Edit1KeyDown(int Key) {
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) OkButton->click();
}

bool TGetShortName::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == Edit1 && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Edit1KeyDown(key);
            // Consuming the key keeps it from travelling on to the dialog, whose own handling of
            // Enter would press the default button a second time.
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

} // namespace netroster
