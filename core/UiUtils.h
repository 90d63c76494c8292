// Window helpers of the general utilities: monitor work area, popup menus, stretched bitmaps, key
// strokes typed into the program's focused window, and toolbar layout kept in the main INI.
#pragma once

#include <cstdint>

#include "core/GeneralUtils.h"
#include "core/KeyCodes.h"

class QImage;
class QMenu;
class QPainter;
class QRect;
class QScreen;
class QWidget;

namespace vcl {
class TCustomIniFile;
}

// One monitor with the part of it that windows may use (the screen less panels and task bars).
class TExtMonitor {
public:
    // nullptr: the primary screen.
    explicit TExtMonitor(QScreen* screen = nullptr);

    TWorkArea GetWorkArea() const;
    TWorkArea WorkArea() const { return GetWorkArea(); }
    int32_t WorkLeft() const { return GetWorkArea().Left; }
    int32_t WorkTop() const { return GetWorkArea().Top; }
    int32_t WorkWidth() const { return GetWorkArea().Width; }
    int32_t WorkHeight() const { return GetWorkArea().Height; }

private:
    QScreen* FScreen;
};

// Shows the popup menu at the mouse cursor.
void PopupHere(QMenu& menu);

// Stretches the whole bitmap into the rectangle with smooth (half-tone quality) scaling.
void DrawImage(QPainter& canvas, const QRect& destRect, const QImage& bitmap);

// Types a key into this program's focused window as if the user had pressed it: the modifiers of the
// shift state go down (Ctrl, Shift, Alt), the key goes down and up, the modifiers come up (Alt, Shift,
// Ctrl). The events are queued, so they arrive once the caller returns to the event loop. Nothing
// reaches other programs. Help buttons call vcl::Application.HelpContext instead of typing F1.
void PostKeyEx32(uint16_t key, TShiftState shift, bool extended);

// Toolbar positions and visibility of a window (a QMainWindow, or the first one inside it) saved to
// and restored from the main INI, section "<window name> Toolbars". Toolbars need an object name.
void MemIniSaveToolbarPositions(QWidget& form, vcl::TCustomIniFile& ini);
void MemIniLoadToolbarPositions(QWidget& form, vcl::TCustomIniFile& ini);
