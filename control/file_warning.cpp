/*
 * Builds a small dialog with a heading, a read-only text list and OK and Help buttons; its creator
 * fills List before showing it.
 */
#include "control/file_warning.h"

#include "platform/app/Application.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFile_warn::TFile_warn(QWidget* Owner) : QDialog(Owner) {
    setWindowTitle("Warning");
    setObjectName("File_warn");
    setProperty("HelpContext", 880);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("WARNING - The following File(s) are not present", this));
    List = new QPlainTextEdit(this);
    List->setObjectName("List");
    List->setReadOnly(true);
    // Without wrapping, an entry stays on one line however long its path is, and the horizontal
    // scroll bar reaches the rest.
    List->setLineWrapMode(QPlainTextEdit::NoWrap);
    List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    List->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(List);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    auto* help = new QPushButton("Help", this);
    buttons->addWidget(ok);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    // OK only closes the dialog, so its caller carries on after it.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this, [] { vcl::Application.HelpContext(880); });
}
