// Showing our help pages: in the desktop's browser when there is one, otherwise in a small help
// window of the program's own that follows the pages' links; the emulated controls' key help as a
// pop-up at the key. The F1 key opens the help context of the focused control's window when no
// window of the program took the key itself.
#pragma once

#include <string>

class QWidget;

namespace vcl {

enum class THelpViewer {
    Auto,    // the desktop's browser when one is set up, else the own help window
    Desktop, // only the desktop's browser (through the process launcher): a page it does not open
             // is not shown
    Own,     // always the own help window
};
void SetHelpViewer(THelpViewer Viewer);
THelpViewer HelpViewer();

// Shows the page file, scrolled to Anchor when given; false when it could not be shown.
bool ShowHelpPage(const std::string& PageFile, const std::string& Anchor);
// Shows the page at the screen point in a frameless pop-up (closed by the next click or Escape).
bool ShowHelpPopup(const std::string& PageFile, const std::string& Anchor, int X, int Y);

// The own help window and the pop-up while they are on show (nullptr otherwise).
QWidget* HelpWindow();
QWidget* HelpPopupWindow();

// The help context of a control: its own "HelpContext" property, else that of the nearest parent
// that has one; 0 for none.
int HelpContextOfWidget(const QWidget* Control);

} // namespace vcl
