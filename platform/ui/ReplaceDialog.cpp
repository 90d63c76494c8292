/*
 * Builds a small non-modal form and turns its button clicks into the two callbacks. The find text
 * decides whether the action buttons are enabled; a replace click goes through RaiseReplace, which
 * notes whether all matches are meant before the handler runs. The dialog itself searches nothing:
 * handlers read the texts back from it.
 */
#include "platform/ui/ReplaceDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vclui {

TReplaceDialog::TReplaceDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Replace");
    setObjectName("ReplaceDialog");
    setModal(false);
    auto* layout = new QGridLayout(this);
    FindEdit = new QLineEdit(this);
    ReplaceEdit = new QLineEdit(this);
    layout->addWidget(new QLabel("Fi&nd what:", this), 0, 0);
    layout->addWidget(FindEdit, 0, 1);
    layout->addWidget(new QLabel("Re&place with:", this), 1, 0);
    layout->addWidget(ReplaceEdit, 1, 1);
    auto* buttons = new QVBoxLayout;
    FindNext = new QPushButton("&Find Next", this);
    FindNext->setDefault(true);
    Replace = new QPushButton("&Replace", this);
    ReplaceAllButton = new QPushButton("Replace &All", this);
    auto* cancel = new QPushButton("Cancel", this);
    for (QPushButton* b : {FindNext, Replace, ReplaceAllButton, cancel})
        buttons->addWidget(b);
    buttons->addStretch(1);
    // The buttons span three rows, and the empty third row takes the spare height, so the edits
    // stay at the top.
    layout->addLayout(buttons, 0, 2, 3, 1);
    layout->setRowStretch(2, 1);
    connect(FindNext, &QPushButton::clicked, this, [this] {
        if (OnFind) OnFind(this);
    });
    connect(Replace, &QPushButton::clicked, this, [this] { RaiseReplace(false); });
    connect(ReplaceAllButton, &QPushButton::clicked, this, [this] { RaiseReplace(true); });
    // Cancel only hides the dialog, so both texts are still there at the next Execute.
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    const auto enable = [this] {
        const bool any = !FindEdit->text().isEmpty();
        FindNext->setEnabled(any);
        Replace->setEnabled(any);
        ReplaceAllButton->setEnabled(any);
    };
    connect(FindEdit, &QLineEdit::textChanged, this, enable);
    // No textChanged has fired yet, so this call disables the three buttons for the empty find
    // text.
    enable();
}

std::string TReplaceDialog::FindText() const {
    return FindEdit->text().toStdString();
}

void TReplaceDialog::SetFindText(const std::string& Text) {
    FindEdit->setText(QString::fromStdString(Text));
}

std::string TReplaceDialog::ReplaceText() const {
    return ReplaceEdit->text().toStdString();
}

void TReplaceDialog::SetReplaceText(const std::string& Text) {
    ReplaceEdit->setText(QString::fromStdString(Text));
}

void TReplaceDialog::Execute() {
    show();
    raise();
    activateWindow();
    FindEdit->setFocus();
}

void TReplaceDialog::RaiseReplace(bool All) {
    // The flag is set around the callback only, so ReplaceAll() answers false again once the
    // handler has returned.
    FReplaceAll = All;
    if (OnReplace) OnReplace(this);
    FReplaceAll = false;
}

} // namespace vclui
