// Windows inside the main window's MDI area: MDI children with a chosen set of border icons, the
// merging of a child's menus into the main menu bar by group, and the placement of the small status
// windows of the program sources.
#pragma once

#include <QString>

#include <vector>

class QAction;
class QMdiArea;
class QMenu;
class QMenuBar;
class QWidget;

// Shows window as a child of owner: an MDI child with a fixed frame and no border icons when the
// owner holds an MDI area (the frame is kept when the child is closed), else a child widget of the
// owner, else a window of its own with that frame. Returns the widget that frames it (window itself
// unless it became an MDI child).
QWidget* PlaceChildWindow(QWidget* window, QWidget* owner);
// The application's main window with its MDI area, where the child windows go; null when none.
QWidget* MainWindowWithMdi();

// Sets the caption of window and of its frame when that is another widget.
void SetChildWindowCaption(QWidget* window, QWidget* frame, const QString& caption);

namespace vclui {

// The border icons of a child window's frame.
struct TBorderIcons {
    bool SystemMenu = true; // the close box comes with the system menu
    bool Minimize = true;
    bool Maximize = true;
};
inline constexpr TBorderIcons biNone{false, false, false};
inline constexpr TBorderIcons biMinMax{false, true, true};

// The MDI area of owner: owner itself, or the first one among its children; nullptr when none.
QMdiArea* MdiAreaOf(QWidget* owner);

// Makes form an MDI child of owner's MDI area with a sizeable frame and the given icons; the frame
// is freed with the form, and closing the frame closes (and, with WA_DeleteOnClose, frees) the form.
// Without an MDI area the form becomes a child widget of owner, or a window of its own. Returns the
// widget that frames it.
QWidget* ShowMDIChild(QWidget* form, QWidget* owner, TBorderIcons icons);
// The frame ShowMDIChild gave the form (the form itself when it has none).
QWidget* FrameOf(QWidget* form);

// Menu merging. Every top-level item of the main menu bar and of a child's menus has a group (0 when
// none is set). While a child is the active MDI child, each of its menus is inserted before the first
// main item of a higher group; the main items all stay, so File, Setup and Help are always there.
// When another child becomes active or none is, the main menu bar is as it was.
void SetMenuGroup(QMenu* menu, int group);
int MenuGroup(QMenu* menu);
// The group of a plain entry (kept for menus merged into it).
void SetActionGroup(QAction* action, int group);
int ActionGroup(const QAction* action);
// The menus form offers for merging (not shown on the form itself). They stay the form's.
void SetMergeMenus(QWidget* form, const std::vector<QMenu*>& menus);
std::vector<QMenu*> MergeMenus(QWidget* form);
// Merges the menus of area's active child into bar from now on.
void InstallMenuMerging(QMenuBar* bar, QMdiArea* area);

} // namespace vclui
