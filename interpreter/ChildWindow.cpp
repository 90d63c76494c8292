/*
 * Frames a status window as an MDI child, a plain child widget or a top-level window, depending on
 * the owner, and sets the captions.
 */
#include "interpreter/ChildWindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>

namespace {

QMdiArea* MdiAreaOf(QWidget* owner) {
    if (!owner) return nullptr;
    if (auto* area = qobject_cast<QMdiArea*>(owner)) return area;
    return owner->findChild<QMdiArea*>();
}

} // namespace

QWidget* PlaceChildWindow(QWidget* window, QWidget* owner) {
    const Qt::WindowFlags frameFlags =
        Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
    if (QMdiArea* area = MdiAreaOf(owner)) {
        QWidget* frame = area->addSubWindow(window, Qt::SubWindow | frameFlags);
        // addSubWindow marks the frame it makes for deletion on close; with that cleared, pointers
        // to the frame and the window inside it outlive a close.
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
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
