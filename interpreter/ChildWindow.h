// Placement of the small status windows the program sources show inside the main window.
#pragma once

class QString;
class QWidget;

// Shows window as a child of owner: an MDI child with a fixed frame and no border icons when the
// owner holds an MDI area (the frame is kept when the child is closed), else a child widget of the
// owner, else a window of its own with that frame. Returns the widget that frames it (window itself
// unless it became an MDI child).
QWidget* PlaceChildWindow(QWidget* window, QWidget* owner);

// Sets the caption of window and of its frame when that is another widget.
void SetChildWindowCaption(QWidget* window, QWidget* frame, const QString& caption);
