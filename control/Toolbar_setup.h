// TToolbar_SetupForm: "ToolBar Setup", which toolbars and toolbar buttons of a window are shown, and
// saving the layout as the main default or as one of the level defaults.
#pragma once

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QMainWindow;
class QTreeWidget;
class QTreeWidgetItem;

class TToolbar_SetupForm : public QDialog {
public:
    explicit TToolbar_SetupForm(QWidget* Owner);

    // One top node per toolbar holding a button, one child per button; picture 1 shown, 0 hidden.
    void FillTree(QMainWindow* Form);
    static int32_t Picture(const QTreeWidgetItem* Node);
    void NodeClick(QTreeWidgetItem* Node);
    // "Hidden" changed: the selected node and its toolbar or button follow at once.
    void HiddenClick(bool Hidden);
    void ShowAllClick();
    // Shows exactly what is marked shown, and closes.
    void CloseClick();
    // Tag 0 the main INI, 1..3 the program folder's "default<n>.ini".
    void SaveClick(int32_t Tag);

    QTreeWidget* TreeView1 = nullptr;
    QCheckBox* Hidden = nullptr;
    QMainWindow* TheForm = nullptr;

private:
    void Apply(QTreeWidgetItem* Node);
    void SetPicture(QTreeWidgetItem* Node, int32_t Picture);
};
