/*
 * Edits the properties of one utility in fields that the caller fills before showing the form and
 * reads once it was accepted. CheckFields alone decides whether OK can be pressed, and it runs on
 * each change of title or program, typed or set by code. The browse buttons write into the same
 * fields, so a chosen program passes the same check.
 */
#include "control/MenuToolProp.h"

#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

TToolPropForm::TToolPropForm(QWidget* Owner) : QDialog(Owner) {
    setWindowTitle("Utility Properties");
    setObjectName("ToolPropForm");
    auto* grid = new QGridLayout(this);
    // Builds one caption and edit pair in grid row r. The buddy link lets a caption's shortcut,
    // such as Alt+T for "&Title:", move the focus to its edit.
    auto row = [&](int r, const char* caption, const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        auto* label = new QLabel(caption, this);
        label->setBuddy(edit);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
        return edit;
    };
    TitleEdit = row(0, "&Title:", "TitleEdit");
    ProgEdit = row(1, "&Program:", "ProgEdit");
    WorkEdit = row(2, "&Working dir:", "WorkEdit");
    ParamEdit = row(3, "P&arameters:", "ParamEdit");
    ExtentEdit = row(4, "Extention", "ExtentEdit");
    // Letters, digits, ".", ";", "%" and "'" only.
    ExtentEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[A-Za-z0-9.;%']*"), ExtentEdit));
    auto* progBrowse = new QPushButton("...", this);
    auto* workBrowse = new QPushButton("...", this);
    grid->addWidget(progBrowse, 1, 2);
    grid->addWidget(workBrowse, 2, 2);
    ShowCheck = new QCheckBox("&Show on toolbar:", this);
    grid->addWidget(ShowCheck, 5, 1);
    OKBtn = new QPushButton("&OK", this);
    OKBtn->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    auto* help = new QPushButton("&Help", this);
    grid->addWidget(OKBtn, 6, 0);
    grid->addWidget(cancel, 6, 1);
    grid->addWidget(help, 6, 2);
    connect(TitleEdit, &QLineEdit::textChanged, this, [this] { CheckFields(); });
    connect(ProgEdit, &QLineEdit::textChanged, this, [this] { CheckFields(); });
    connect(progBrowse, &QPushButton::clicked, this, [this] { ProgBrowseClick(); });
    connect(workBrowse, &QPushButton::clicked, this, [this] { WorkBrowseClick(); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { vcl::Application.HelpContext(10); });
    // The fields start empty and no change has been signalled yet, so OK is switched off here.
    CheckFields();
}

// The working directory, parameters and extents do not hold OK back.
void TToolPropForm::CheckFields() {
    OKBtn->setEnabled(!TitleEdit->text().isEmpty() && vcl::FileExists(ProgEdit->text().toStdString()));
}

void TToolPropForm::ProgBrowseClick() {
    vcl::TOpenDialog dialog;
    dialog.Filter = "Any file (*.*)|*.*";
    // The dialog opens at the current program: "/apps/cad.exe" gives the folder "/apps/" and the
    // name "cad.exe".
    dialog.InitialDir = vcl::ExtractFilePath(ProgEdit->text().toStdString());
    dialog.FileName = vcl::ExtractFileName(ProgEdit->text().toStdString());
    if (dialog.Execute()) ProgEdit->setText(QString::fromStdString(dialog.FileName));
}

void TToolPropForm::WorkBrowseClick() {
    std::string folder = WorkEdit->text().toStdString();
    // folder goes in as the present entry and is written back only when a directory was chosen.
    if (vcl::SelectDirectory("Select Working Directory", "", folder))
        WorkEdit->setText(QString::fromStdString(folder));
}
