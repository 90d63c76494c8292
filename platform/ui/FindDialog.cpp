/*
 * Builds a non-blocking find dialog and keeps its search settings in its own widgets. The text and
 * direction accessors read and write the edit and the radio buttons directly, so there is no
 * second copy to keep in step. A search starts from the button's click, which hands the dialog to
 * OnFind; the callback then asks the dialog for text and direction.
 */
#include "platform/ui/FindDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vclui {

TFindDialog::TFindDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Find");
    setObjectName("FindDialog");
    setModal(false);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* what = new QHBoxLayout;
    auto* label = new QLabel("Fi&nd what:", this);
    what->addWidget(label);
    FindEdit = new QLineEdit(this);
    label->setBuddy(FindEdit);
    what->addWidget(FindEdit, 1);
    left->addLayout(what);
    Direction = new QGroupBox("Direction", this);
    Direction->setObjectName("Direction");
    auto* directions = new QHBoxLayout(Direction);
    UpButton = new QRadioButton("&Up", Direction);
    UpButton->setObjectName("Up");
    DownButton = new QRadioButton("&Down", Direction);
    DownButton->setObjectName("Down");
    DownButton->setChecked(true);
    directions->addWidget(UpButton);
    directions->addWidget(DownButton);
    left->addWidget(Direction, 0, Qt::AlignRight);
    Direction->setVisible(false);
    layout->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    FindNext = new QPushButton("&Find Next", this);
    FindNext->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    buttons->addWidget(FindNext);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(FindNext, &QPushButton::clicked, this, [this] {
        // An unset OnFind is skipped, as calling an empty std::function would throw.
        if (OnFind) OnFind(this);
    });
    // Cancel hides the dialog, so the text and direction are still there at the next Execute.
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    connect(FindEdit, &QLineEdit::textChanged, this,
            [this] { FindNext->setEnabled(!FindEdit->text().isEmpty()); });
    // The edit starts empty without emitting textChanged, so the button's first state has to be
    // set here.
    FindNext->setEnabled(false);
}

std::string TFindDialog::FindText() const {
    return FindEdit->text().toStdString();
}

void TFindDialog::SetFindText(const std::string& Text) {
    FindEdit->setText(QString::fromStdString(Text));
}

void TFindDialog::SetDirectionShown(bool Shown) {
    Direction->setVisible(Shown);
    adjustSize();
}

bool TFindDialog::Down() const {
    return DownButton->isChecked();
}

// The buttons share a parent and exclude each other, so checking one unchecks the other.
void TFindDialog::SetDown(bool Value) {
    (Value ? DownButton : UpButton)->setChecked(true);
}

void TFindDialog::Execute() {
    show();
    raise();
    activateWindow();
    FindEdit->setFocus();
}

} // namespace vclui
