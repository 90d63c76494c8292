#include "platform/ui/FindDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vclui {

TFindDialog::TFindDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Find");
    setObjectName("FindDialog");
    setModal(false);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel("Fi&nd what:", this));
    FindEdit = new QLineEdit(this);
    layout->addWidget(FindEdit, 1);
    FindNext = new QPushButton("&Find Next", this);
    FindNext->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    layout->addWidget(FindNext);
    layout->addWidget(cancel);
    connect(FindNext, &QPushButton::clicked, this, [this] {
        if (OnFind) OnFind(this);
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    connect(FindEdit, &QLineEdit::textChanged, this,
            [this] { FindNext->setEnabled(!FindEdit->text().isEmpty()); });
    FindNext->setEnabled(false);
}

std::string TFindDialog::FindText() const {
    return FindEdit->text().toStdString();
}

void TFindDialog::SetFindText(const std::string& Text) {
    FindEdit->setText(QString::fromStdString(Text));
}

void TFindDialog::Execute() {
    show();
    raise();
    activateWindow();
    FindEdit->setFocus();
}

} // namespace vclui
