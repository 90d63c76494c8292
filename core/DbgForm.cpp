/*
 * Builds a small window with a memo and a button that clears it, and shows it at once. Both
 * reporting methods have empty bodies, so callers may call them at any rate without touching the
 * memo.
 */
#include "core/DbgForm.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDbgForm* DbgForm = nullptr;

TDbgForm::TDbgForm(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("DbgForm"));
    setWindowTitle(QStringLiteral("Debugging"));
    auto* layout = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btnClear = new QPushButton(QStringLiteral("Clear"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    layout->addWidget(Memo, 1);
    layout->addWidget(btnClear);
    // Connected directly to the memo's own slot, so clearing needs no method of this class.
    connect(btnClear, &QPushButton::clicked, Memo, &QPlainTextEdit::clear);
    show();
}

void TDbgForm::AddDbg(const std::string&) {}

void TDbgForm::ArcDbg(int, double, double, double, double, double, double, double, double) {}
