/*
 * Freezes a dialog at the size its contents ask for, places it over its owner, and makes the
 * button that opens a help topic.
 */
#include "sim3d/ViewDialogs.h"

#include "platform/app/Application.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace viewdlg {

void FixAndCentre(QDialog& dialog, const QWidget* owner) {
    dialog.adjustSize();
    dialog.setFixedSize(dialog.size());
    if (!owner) owner = dialog.parentWidget();
    QPoint centre;
    if (owner)
        centre = owner->mapToGlobal(owner->rect().center());
    else if (QScreen* s = QGuiApplication::primaryScreen())
        centre = s->availableGeometry().center();
    // The size must be final by now: a 300 by 200 dialog centred on 800,500 has its corner at
    // 650,400.
    dialog.move(centre - QPoint(dialog.width() / 2, dialog.height() / 2));
}

QPushButton* HelpButton(QWidget* parent, int32_t helpContext) {
    auto* b = new QPushButton("Help", parent);
    QObject::connect(b, &QPushButton::clicked, [helpContext] { vcl::Application.HelpContext(helpContext); });
    return b;
}

} // namespace viewdlg
