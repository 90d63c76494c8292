// Running a form modally, with a seam for tests: an installed hook plays the user's part (fills
// fields, clicks) and answers the dialog's result instead of the event loop of exec().
#pragma once

#include <functional>

class QDialog;

namespace vclui {

// The dialog's result (QDialog::Accepted or Rejected); through the hook when one is installed.
int ShowModal(QDialog& Dialog);
// Installs a hook (empty removes it) and answers the previous one.
std::function<int(QDialog&)> SetModalHook(std::function<int(QDialog&)> Hook);

} // namespace vclui
