/*
 * Lets the user pick one of several utilities that can load a file. The list shows the candidates
 * in the order given, OK becomes available once a row is current, and Selected gives the result.
 * The candidates are only pointed to, so the caller must keep them alive while the dialog or its
 * result is in use.
 */
#include "control/MultiAppExt.h"

#include "control/Config_Menu_Tools.h"
#include "platform/app/Application.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TAppMultiExt::TAppMultiExt(QWidget* Owner, const std::vector<TMenuConfig*>& Candidates)
    : QDialog(Owner), candidates_(Candidates) {
    setWindowTitle("Multiple Applications");
    setObjectName("AppMultiExt");
    auto* layout = new QVBoxLayout(this);
    auto* text =
        new QLabel("More than one application has been defined that can load this file. Please select "
                   "one from the list below.",
                   this);
    text->setWordWrap(true);
    layout->addWidget(text);
    AppList = new QListWidget(this);
    QFileIconProvider icons;
    for (TMenuConfig* tool : candidates_)
        AppList->addItem(new QListWidgetItem(icons.icon(QFileInfo(QString::fromStdString(tool->Prog))),
                                             QString::fromStdString(tool->Title)));
    layout->addWidget(AppList);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton("OK", this);
    // No row is current yet; the currentRowChanged handler switches OK on.
    OKBtn->setEnabled(false);
    auto* cancel = new QPushButton("Cancel", this);
    auto* help = new QPushButton("Help", this);
    buttons->addWidget(OKBtn);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(AppList, &QListWidget::currentRowChanged, this, [this](int row) { OKBtn->setEnabled(row >= 0); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { vcl::Application.HelpContext(800); });
}

// Row n was made from candidate n, so the row is the index. Cancelling does not clear the row, so
// the dialog's own result has to be checked first.
TMenuConfig* TAppMultiExt::Selected() const {
    const int row = AppList->currentRow();
    return row >= 0 && row < static_cast<int>(candidates_.size()) ? candidates_[static_cast<size_t>(row)]
                                                                  : nullptr;
}
