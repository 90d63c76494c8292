// TMenuConfigTools: "Configure Utilities", the list of user utilities with add, edit, delete, order
// and the search for compatible programs.
#pragma once

#include "control/Config_Menu_Tools.h"

#include <QDialog>

#include <string>

class QListWidget;
class QPushButton;

namespace vcl {
class TCustomIniFile;
}

class TMenuConfigTools : public QDialog {
public:
    // Loads the list from Ini's "Menu Tools" (not owned; null leaves the list empty).
    TMenuConfigTools(QWidget* Owner, vcl::TCustomIniFile* Ini);
    // Writes the list back into "Menu Tools".
    ~TMenuConfigTools() override;

    TMenuConfigList& GetUtilsList() { return Tools; }
    // True when the name is not empty and some utility's program holds it (upper-cased).
    bool FindInList(const std::string& FileName) const;

    void AddBtnClick();
    void EditBtnClick();
    void DeleteBtnClick();
    void MoveSelected(int By);
    void SearchBtnClick();
    // Rebuilds the list box from Tools, keeping the row selected.
    void FillList(int Selected);

    QListWidget* ToolList = nullptr;
    QPushButton* EditBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* SearchBtn = nullptr;
    TMenuConfigList Tools;

private:
    void TakeProperties(TMenuConfig& tool, class TToolPropForm& form);
    vcl::TCustomIniFile* ini_;
};
