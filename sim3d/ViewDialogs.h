// Habits the 3D view's dialogs share: a fixed size taken when shown, centring on the owner's centre,
// and a help button that opens the dialog's help topic.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QPushButton;

namespace viewdlg {

// Fixes the dialog at its present size and centres it on the owner's centre (in screen
// co-ordinates); without an owner it centres on the dialog's parent, else on the screen.
void FixAndCentre(QDialog& dialog, const QWidget* owner);
// A "Help" button that opens the help topic of the context.
QPushButton* HelpButton(QWidget* parent, int32_t helpContext);

} // namespace viewdlg
