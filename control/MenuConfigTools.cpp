/*
 * Lets the user keep a list of utilities: Tools holds the entries and the list box mirrors it row
 * for row. Construction loads Tools from the ini file, the button handlers change it and call
 * FillList to rebuild the box, and destruction writes it back. Add and edit share TToolPropForm
 * and TakeProperties, while the search offers programs named in the ini file that the list does
 * not hold yet. The ini object must outlive the dialog.
 */
#include "control/MenuConfigTools.h"

#include "control/AppSearch.h"
#include "control/MenuToolProp.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ShowModal.h"

#include <QCheckBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr const char* kCompatibles = "Morvane Compatibles";
}

TMenuConfigTools::TMenuConfigTools(QWidget* Owner, vcl::TCustomIniFile* Ini) : QDialog(Owner), ini_(Ini) {
    setWindowTitle("Configure Utilities");
    setObjectName("MenuToolsConfig");
    setProperty("HelpContext", 800);
    auto* layout = new QHBoxLayout(this);
    ToolList = new QListWidget(this);
    ToolList->setObjectName("ToolList");
    layout->addWidget(ToolList);
    auto* buttons = new QVBoxLayout;
    auto button = [&](const char* caption) {
        auto* b = new QPushButton(caption, this);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* add = button("&Add...");
    EditBtn = button("&Edit...");
    DeleteBtn = button("&Delete");
    QPushButton* up = button(QString::fromUtf8("\u2191").toUtf8().constData());
    QPushButton* down = button(QString::fromUtf8("\u2193").toUtf8().constData());
    SearchBtn = button("Search...");
    SearchBtn->setToolTip("Search for installed Morvane compatible applications");
    QPushButton* close = button("&Close");
    QPushButton* help = button("Help");
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(up, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(SearchBtn, &QPushButton::clicked, this, [this] { SearchBtnClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this, [] { vcl::Application.HelpContext(800); });
    connect(ToolList, &QListWidget::currentRowChanged, this, [this](int row) {
        EditBtn->setEnabled(row >= 0);
        DeleteBtn->setEnabled(row >= 0);
    });
    connect(ToolList, &QListWidget::itemDoubleClicked, this, [this] { EditBtnClick(); });
    if (ini_) LoadToolTitles(*ini_, Tools);
    FillList(-1);
}

TMenuConfigTools::~TMenuConfigTools() {
    // Runs however the dialog was closed, so leaving it with Escape keeps the changes too.
    if (ini_) SaveToolTitles(*ini_, Tools);
}

void TMenuConfigTools::FillList(int Selected) {
    ToolList->clear();
    QFileIconProvider icons;
    for (const auto& tool : Tools)
        ToolList->addItem(new QListWidgetItem(icons.icon(QFileInfo(QString::fromStdString(tool->Prog))),
                                              QString::fromStdString(tool->Title)));
    ToolList->setCurrentRow(Selected);
    // Set here too, because currentRowChanged is silent when the row stays the same: the first
    // fill goes from no row to no row, and the new buttons would stay enabled.
    EditBtn->setEnabled(Selected >= 0);
    DeleteBtn->setEnabled(Selected >= 0);
}

// Looks for the name anywhere in the stored program, so a bare "cad.exe" is found in
// "C:\Tools\CAD.EXE". The empty name is refused first, as it would be found in every string.
bool TMenuConfigTools::FindInList(const std::string& FileName) const {
    if (FileName.empty()) return false;
    const std::string name = vcl::UpperCase(FileName);
    for (const auto& tool : Tools)
        if (vcl::UpperCase(tool->Prog).find(name) != std::string::npos) return true;
    return false;
}

void TMenuConfigTools::TakeProperties(TMenuConfig& tool, TToolPropForm& form) {
    tool.Title = form.TitleEdit->text().toStdString();
    tool.Prog = form.ProgEdit->text().toStdString();
    std::string work = form.WorkEdit->text().toStdString();
    // Trailing separators go, but a single character stays: "/work//" becomes "/work", and "/"
    // remains the root.
    while (work.size() > 1 && (work.back() == '/' || work.back() == '\\'))
        work.pop_back();
    tool.Work = work;
    tool.Param = form.ParamEdit->text().toStdString();
    tool.Extent = form.ExtentEdit->text().toStdString();
    tool.VisBtn = form.ShowCheck->isChecked();
    // Depends on the program, so it is worked out anew whenever Prog may have changed.
    tool.AppType = GetExeType(tool.Prog);
}

void TMenuConfigTools::AddBtnClick() {
    TToolPropForm form(this);
    if (vclui::ShowModal(form) != QDialog::Accepted) return;
    auto tool = std::make_unique<TMenuConfig>();
    TakeProperties(*tool, form);
    Tools.push_back(std::move(tool));
    FillList(static_cast<int>(Tools.size()) - 1);
}

void TMenuConfigTools::EditBtnClick() {
    const int row = ToolList->currentRow();
    // The row doubles as the index into Tools, so both ends are checked before use.
    if (row < 0 || row >= static_cast<int>(Tools.size())) return;
    TMenuConfig& tool = *Tools[static_cast<size_t>(row)];
    TToolPropForm form(this);
    form.TitleEdit->setText(QString::fromStdString(tool.Title));
    form.ProgEdit->setText(QString::fromStdString(tool.Prog));
    form.WorkEdit->setText(QString::fromStdString(tool.Work));
    form.ParamEdit->setText(QString::fromStdString(tool.Param));
    form.ExtentEdit->setText(QString::fromStdString(tool.Extent));
    form.ShowCheck->setChecked(tool.VisBtn);
    if (vclui::ShowModal(form) != QDialog::Accepted) return;
    TakeProperties(tool, form);
    FillList(row);
}

void TMenuConfigTools::DeleteBtnClick() {
    const int row = ToolList->currentRow();
    if (row < 0 || row >= static_cast<int>(Tools.size())) return;
    if (vcl::MessageDlgCaption("Confirm",
                               "Delete the item entitled " + Tools[static_cast<size_t>(row)]->Title + "?",
                               vcl::mtConfirmation, vcl::mbYesNo, 0) != vcl::mrYes)
        return;
    Tools.erase(Tools.begin() + row);
    // No row is selected afterwards, so a repeated click cannot delete the neighbour that moved
    // up.
    FillList(-1);
}

// Swaps the entry with its neighbour, -1 for up and 1 for down, and keeps it selected so that
// repeated clicks carry it along. Without a selection row is -1, and moving down would give 0, a
// valid index; that is why row has its own check.
void TMenuConfigTools::MoveSelected(int By) {
    const int row = ToolList->currentRow();
    const int to = row + By;
    if (row < 0 || to < 0 || to >= static_cast<int>(Tools.size())) return;
    std::swap(Tools[static_cast<size_t>(row)], Tools[static_cast<size_t>(to)]);
    FillList(to);
}

// Each key of the compatibles section is a title, and its value splits into a program file and its
// extents. Entries new to the list become candidates for the search dialog, and those it hands
// back join Tools.
void TMenuConfigTools::SearchBtnClick() {
    if (!ini_) return;
    // Off for the length of the search; both ways out below switch it on again.
    SearchBtn->setEnabled(false);
    TSearchApps search(this);
    vcl::TStringList keys;
    ini_->ReadSection(kCompatibles, keys);
    for (int i = 0; i < keys.Count(); ++i) {
        std::string file, extents;
        SplitCompatible(ini_->ReadString(kCompatibles, keys[i], ""), file, extents);
        if (file.empty() || FindInList(file)) continue;
        auto tool = std::make_unique<TMenuConfig>();
        tool->Title = keys[i];
        tool->Prog = file;
        tool->Extent = extents;
        search.AddCandidate(std::move(tool));
    }
    if (search.Candidates().empty()) {
        vcl::ShowMessage("All Morvane compatible applications have been added.");
        SearchBtn->setEnabled(true);
        return;
    }
    if (vclui::ShowModal(search) == QDialog::Accepted) {
        for (auto& tool : search.TakeCandidates()) {
            // Prog may still name no existing file after the dialog, and such a candidate is
            // dropped.
            if (!vcl::FileExists(tool->Prog)) continue;
            tool->Work = vcl::ExcludeTrailingPathDelimiter(vcl::ExtractFilePath(tool->Prog));
            tool->Param.clear();
            tool->VisBtn = true;
            tool->AppType = GetExeType(tool->Prog);
            Tools.push_back(std::move(tool));
        }
        FillList(-1);
    }
    SearchBtn->setEnabled(true);
}
