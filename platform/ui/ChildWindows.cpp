#include "platform/ui/ChildWindows.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {

const char* const GroupProperty = "cvMenuGroup";

// Holds the menus a form offers for merging; a child object of the form, so it goes with it.
class TMergeMenus : public QObject {
public:
    explicit TMergeMenus(QWidget* form) : QObject(form) { setObjectName("cvMergeMenus"); }
    std::vector<QPointer<QMenu>> Menus;
};

TMergeMenus* MergeMenusOf(QWidget* form, bool create) {
    if (form == nullptr) return nullptr;
    auto* holder = form->findChild<TMergeMenus*>("cvMergeMenus", Qt::FindDirectChildrenOnly);
    if (holder == nullptr && create) holder = new TMergeMenus(form);
    return holder;
}

int GroupOf(const QAction* action) {
    const QVariant v = action->property(GroupProperty);
    return v.isValid() ? v.toInt() : 0;
}

// Merges the active child's menus into the bar; undoes the last merge first. The main window's own
// menus always stay: a child's menu goes in after every main menu of its group or a lower one.
class TMenuMerger : public QObject {
public:
    TMenuMerger(QMenuBar* bar, QMdiArea* area) : QObject(bar), FBar(bar), FArea(area) {
        connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) { Merge(w); });
    }

private:
    void Unmerge() {
        for (const QPointer<QAction>& a : FInserted)
            if (a) FBar->removeAction(a);
        FInserted.clear();
    }
    void Merge(QMdiSubWindow* window) {
        Unmerge();
        if (window == nullptr) return;
        for (QMenu* menu : vclui::MergeMenus(window->widget())) {
            const int group = vclui::MenuGroup(menu);
            QAction* before = nullptr;
            for (QAction* a : FBar->actions()) {
                if (IsInserted(a) || GroupOf(a) <= group) continue;
                before = a;
                break;
            }
            FBar->insertAction(before, menu->menuAction());
            FInserted.push_back(menu->menuAction());
        }
    }
    bool IsInserted(QAction* a) const {
        for (const QPointer<QAction>& p : FInserted)
            if (p == a) return true;
        return false;
    }

    QMenuBar* FBar;
    QPointer<QMdiArea> FArea;
    std::vector<QPointer<QAction>> FInserted;
};

// Moves a child that is not maximised or minimised into the visible part of its MDI area, shrunk to
// it first as far as the child allows.
void KeepInsideArea(QMdiSubWindow* frame) {
    QMdiArea* area = frame->mdiArea();
    if (area == nullptr || frame->isMaximized() || frame->isMinimized() || !frame->isVisible()) return;
    const QSize room = area->viewport()->size();
    QRect r = frame->geometry();
    r.setSize(r.size().boundedTo(room).expandedTo(frame->minimumSizeHint()).expandedTo(frame->minimumSize()));
    r.moveLeft(std::max(0, std::min(r.left(), room.width() - r.width())));
    r.moveTop(std::max(0, std::min(r.top(), room.height() - r.height())));
    if (r != frame->geometry()) frame->setGeometry(r);
}

// A child's first appearance: once it is shown and its contents have taken their size, it is put
// inside the area's visible part (the area's own placement only sees the size it had when added).
class TPlaceOnFirstShow : public QObject {
public:
    explicit TPlaceOnFirstShow(QMdiSubWindow* frame) : QObject(frame), FFrame(frame) {
        frame->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FFrame && event->type() == QEvent::Show) {
            FFrame->removeEventFilter(this);
            QTimer::singleShot(0, FFrame, [frame = FFrame] { KeepInsideArea(frame); });
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QMdiSubWindow* FFrame;
};

Qt::WindowFlags FlagsFor(vclui::TBorderIcons icons) {
    Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (icons.SystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (icons.Minimize) flags |= Qt::WindowMinimizeButtonHint;
    if (icons.Maximize) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

} // namespace

QWidget* MainWindowWithMdi() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->findChild<QMdiArea*>()) return w;
    return nullptr;
}

QWidget* PlaceChildWindow(QWidget* window, QWidget* owner) {
    const Qt::WindowFlags frameFlags =
        Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
    if (QMdiArea* area = vclui::MdiAreaOf(owner)) {
        QMdiSubWindow* frame = area->addSubWindow(window, Qt::SubWindow | frameFlags);
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        new TPlaceOnFirstShow(frame);
        return frame;
    }
    if (owner)
        window->setParent(owner, Qt::Widget);
    else
        window->setWindowFlags(Qt::Window | frameFlags);
    return window;
}

void SetChildWindowCaption(QWidget* window, QWidget* frame, const QString& caption) {
    window->setWindowTitle(caption);
    if (frame && frame != window) frame->setWindowTitle(caption);
}

namespace vclui {

QMdiArea* MdiAreaOf(QWidget* owner) {
    if (!owner) return nullptr;
    if (auto* area = qobject_cast<QMdiArea*>(owner)) return area;
    return owner->findChild<QMdiArea*>();
}

QWidget* ShowMDIChild(QWidget* form, QWidget* owner, TBorderIcons icons) {
    if (QMdiArea* area = MdiAreaOf(owner)) {
        const QSize designed = form->size();
        QMdiSubWindow* frame = area->addSubWindow(form, FlagsFor(icons));
        // The frame takes the form's designed size around it.
        const int title = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame);
        const QMargins m = frame->contentsMargins();
        QSize size(designed.width() + m.left() + m.right(), designed.height() + m.top() + m.bottom() + title);
        // A new child opens inside the area's visible part: when the area is smaller, as small as the
        // form allows.
        if (area->viewport()->isVisible()) size = size.boundedTo(area->viewport()->size());
        frame->resize(size.expandedTo(frame->minimumSizeHint()));
        new TPlaceOnFirstShow(frame);
        // The frame goes when the form does, and the form when its frame is closed.
        QObject::connect(form, &QObject::destroyed, frame, [frame] { frame->deleteLater(); });
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        return frame;
    }
    if (owner)
        form->setParent(owner, Qt::Widget);
    else
        form->setWindowFlags((FlagsFor(icons) & ~Qt::SubWindow) | Qt::Window);
    return form;
}

QWidget* FrameOf(QWidget* form) {
    if (form == nullptr) return nullptr;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget())) return frame;
    return form;
}

void SetMenuGroup(QMenu* menu, int group) {
    menu->menuAction()->setProperty(GroupProperty, group);
}

int MenuGroup(QMenu* menu) {
    return GroupOf(menu->menuAction());
}

void SetActionGroup(QAction* action, int group) {
    action->setProperty(GroupProperty, group);
}

int ActionGroup(const QAction* action) {
    return GroupOf(action);
}

void SetMergeMenus(QWidget* form, const std::vector<QMenu*>& menus) {
    TMergeMenus* holder = MergeMenusOf(form, true);
    holder->Menus.assign(menus.begin(), menus.end());
}

std::vector<QMenu*> MergeMenus(QWidget* form) {
    std::vector<QMenu*> menus;
    if (TMergeMenus* holder = MergeMenusOf(form, false))
        for (const QPointer<QMenu>& m : holder->Menus)
            if (m) menus.push_back(m);
    return menus;
}

void InstallMenuMerging(QMenuBar* bar, QMdiArea* area) {
    new TMenuMerger(bar, area);
}

} // namespace vclui
