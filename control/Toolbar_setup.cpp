/*
 * Mirrors a window's toolbars and their actions in a tree, where each node keeps a shown or hidden
 * mark and a pointer to the live object. FillTree must run first, as it sets the window and reads
 * the marks from it. Changing a mark goes through SetPicture and then Apply, which passes it on to
 * the object; closing applies all the marks again. Saving works from the window itself, not from
 * the tree. The pointers are not owned, so the window, its toolbars and its actions must outlive
 * their use here.
 */
#include "control/Toolbar_setup.h"

#include "core/NetUtils.h"
#include "core/UiUtils.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/IniFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Item data roles above Qt's own: the first holds the mark, 1 or 0, the second the toolbar or
// action behind the node.
constexpr int kPictureRole = Qt::UserRole + 1;
constexpr int kObjectRole = Qt::UserRole + 2;
} // namespace

TToolbar_SetupForm::TToolbar_SetupForm(QWidget* Owner) : QDialog(Owner) {
    setWindowTitle("ToolBar Setup");
    setObjectName("Toolbar_SetupForm");
    setProperty("HelpContext", 690);
    auto* layout = new QVBoxLayout(this);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(TreeView1);
    Hidden = new QCheckBox("Hidden", this);
    layout->addWidget(Hidden);
    auto* buttons = new QHBoxLayout;
    auto* close = new QPushButton("Close", this);
    auto* showAll = new QPushButton("Show All", this);
    auto* save = new QPushButton("Save", this);
    auto* menu = new QMenu(save);
    const char* levels[] = {"Main Default", "Level 1 Default", "Level 2 Default", "Level 3 Default"};
    // The position in the array is the tag given to SaveClick, so "Level 2 Default" saves with 2.
    // It is captured by value because the loop variable is gone when the menu is used.
    for (int tag = 0; tag < 4; ++tag)
        connect(menu->addAction(levels[tag]), &QAction::triggered, this, [this, tag] { SaveClick(tag); });
    save->setMenu(menu);
    auto* help = new QPushButton("Help", this);
    for (QPushButton* b : {close, showAll, save, help})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* n) { NodeClick(n); });
    // clicked comes only from the user, unlike toggled, so the setChecked in NodeClick does not
    // come back as a change to the node.
    connect(Hidden, &QCheckBox::clicked, this, [this](bool on) { HiddenClick(on); });
    connect(showAll, &QPushButton::clicked, this, [this] { ShowAllClick(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseClick(); });
    connect(help, &QPushButton::clicked, this, [] { vcl::Application.HelpContext(690); });
}

int32_t TToolbar_SetupForm::Picture(const QTreeWidgetItem* Node) {
    return Node ? Node->data(0, kPictureRole).toInt() : 0;
}

// The stored number is what the other methods read; the icon only displays it.
void TToolbar_SetupForm::SetPicture(QTreeWidgetItem* Node, int32_t Picture) {
    Node->setData(0, kPictureRole, Picture);
    Node->setIcon(
        0, style()->standardIcon(Picture == 1 ? QStyle::SP_DialogYesButton : QStyle::SP_DialogNoButton));
}

void TToolbar_SetupForm::FillTree(QMainWindow* Form) {
    TheForm = Form;
    TreeView1->clear();
    if (!Form) return;
    for (QToolBar* bar : Form->findChildren<QToolBar*>()) {
        // Toolbars without actions get no node. One holding only separators gets a node without
        // children.
        if (bar->actions().isEmpty()) continue;
        auto* top = new QTreeWidgetItem(TreeView1, {bar->windowTitle()});
        top->setData(0, kObjectRole, QVariant::fromValue<QObject*>(bar));
        // A toolbar counts as visible only while its window is shown too. Call FillTree with the
        // window on screen, or the bars are all marked 0 and CloseClick hides them.
        SetPicture(top, bar->isVisible() ? 1 : 0);
        for (QAction* action : bar->actions()) {
            if (action->isSeparator()) continue;
            const QString caption = action->text().isEmpty() ? action->toolTip() : action->text();
            auto* child = new QTreeWidgetItem(top, {caption});
            // Stored as QObject* like the toolbar above, so Apply reads both kinds of node the
            // same way.
            child->setData(0, kObjectRole, QVariant::fromValue<QObject*>(action));
            SetPicture(child, action->isVisible() ? 1 : 0);
        }
    }
}

void TToolbar_SetupForm::NodeClick(QTreeWidgetItem* Node) {
    // The tree reports a null node when it has no current item; the box then keeps its state.
    if (Node) Hidden->setChecked(Picture(Node) == 0);
}

// Carries the node's mark to its object. QToolBar and QAction are unrelated classes, so at most
// one of the casts succeeds.
void TToolbar_SetupForm::Apply(QTreeWidgetItem* Node) {
    QObject* target = Node->data(0, kObjectRole).value<QObject*>();
    const bool shown = Picture(Node) == 1;
    if (auto* bar = qobject_cast<QToolBar*>(target)) bar->setVisible(shown);
    if (auto* action = qobject_cast<QAction*>(target)) action->setVisible(shown);
}

void TToolbar_SetupForm::HiddenClick(bool hidden) {
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node) return;
    // The mark must be set before Apply, which reads it. Hiding a toolbar leaves the marks of its
    // buttons as they are.
    SetPicture(node, hidden ? 0 : 1);
    Apply(node);
}

void TToolbar_SetupForm::ShowAllClick() {
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = TreeView1->topLevelItem(i);
        SetPicture(top, 1);
        Apply(top);
        for (int c = 0; c < top->childCount(); ++c) {
            SetPicture(top->child(c), 1);
            Apply(top->child(c));
        }
    }
}

// Applies every mark again, so a toolbar shown or hidden by other means since the tree was filled
// goes back to its mark.
void TToolbar_SetupForm::CloseClick() {
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = TreeView1->topLevelItem(i);
        Apply(top);
        for (int c = 0; c < top->childCount(); ++c)
            Apply(top->child(c));
    }
    accept();
}

void TToolbar_SetupForm::SaveClick(int32_t Tag) {
    if (!TheForm || !NetUtil) return;
    // The main default goes into the INI object that NetUtil already holds, then NetUtil is told
    // to update it.
    if (Tag == 0) {
        MemIniSaveToolbarPositions(*TheForm, *NetUtil->MainIni);
        NetUtil->UpdateMemINI();
        return;
    }
    // Tag 2 gives "default2.ini". The path is joined without a separator, so the program path has
    // to end with one.
    const std::string file = NetUtil->Get_app_path() + "default" + std::to_string(Tag) + ".ini";
    vcl::TMemIniFile layout(file);
    MemIniSaveToolbarPositions(*TheForm, layout);
    // The layout is written to disk here, so this is where a folder without write permission shows
    // up.
    if (!layout.UpdateFile())
        vcl::MessageDlg("Cannot write to: " + file + " Check permissions !", vcl::mtWarning, {vcl::mbOK});
}
