/*
 * Connects the program to Qt's windows: it reads a screen's usable area, shows menus, draws scaled
 * images, types keys and keeps toolbar layouts. A typed key is translated from its virtual key
 * code by QtKeyOf, with NamedQtKeys for keys that are neither characters nor numbered, and then
 * queued through PostKey between the modifier presses and releases. Toolbar layouts pass through
 * an INI object supplied by the caller, with saving and loading sharing the same window lookup,
 * section name and version.
 */
#include "core/UiUtils.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QRect>
#include <QScreen>

#include <iterator>

#include "platform/rtl/IniFiles.h"

// ---- Monitor --------------------------------------------------------------------------------------

TExtMonitor::TExtMonitor(QScreen* screen) : FScreen(screen) {}

TWorkArea TExtMonitor::GetWorkArea() const {
    // The primary screen is looked up on each call rather than stored, so a monitor built without
    // a screen follows a change of primary. With no screen at all the result is a default
    // TWorkArea.
    QScreen* screen = FScreen != nullptr ? FScreen : QGuiApplication::primaryScreen();
    if (screen == nullptr) return {};
    const QRect r = screen->availableGeometry();
    // The leading :: is needed, because inside the class WorkArea names the member function.
    return ::WorkArea(r.left(), r.top(), r.width(), r.height());
}

// ---- Menus and drawing ----------------------------------------------------------------------------

void PopupHere(QMenu& menu) {
    menu.popup(QCursor::pos());
}

void DrawImage(QPainter& canvas, const QRect& destRect, const QImage& bitmap) {
    // Saving and restoring the painter keeps the brush origin and smoothing set here out of the
    // caller's later drawing.
    canvas.save();
    canvas.setBrushOrigin(0, 0);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    canvas.drawImage(destRect, bitmap);
    canvas.restore();
}

// ---- Key strokes ----------------------------------------------------------------------------------

namespace {

// The modifier keys in the order they go down.
struct TModifierKey {
    TShiftStateFlag Flag;
    uint16_t VirtualKey;
    Qt::Key QtKey;
    Qt::KeyboardModifier QtModifier;
};
// The order matters: PostKeyEx32 walks this table forwards for the presses and backwards for the
// releases.
constexpr TModifierKey ModifierKeys[] = {
    {ssCtrl, VK_CONTROL, Qt::Key_Control, Qt::ControlModifier},
    {ssShift, VK_SHIFT, Qt::Key_Shift, Qt::ShiftModifier},
    {ssAlt, VK_MENU, Qt::Key_Alt, Qt::AltModifier},
};

struct TQtKey {
    uint16_t VirtualKey;
    Qt::Key QtKey;
    const char* Text;
};
// Searched by virtual key, so two rows may share a Qt key, as VK_PRINT and VK_SNAPSHOT do. An
// empty text marks a key that types no character.
constexpr TQtKey NamedQtKeys[] = {
    {VK_BACK, Qt::Key_Backspace, "\b"},
    {VK_TAB, Qt::Key_Tab, "\t"},
    {VK_CLEAR, Qt::Key_Clear, ""},
    {VK_RETURN, Qt::Key_Return, "\r"},
    {VK_SHIFT, Qt::Key_Shift, ""},
    {VK_CONTROL, Qt::Key_Control, ""},
    {VK_MENU, Qt::Key_Alt, ""},
    {VK_PAUSE, Qt::Key_Pause, ""},
    {VK_CAPITAL, Qt::Key_CapsLock, ""},
    {VK_ESCAPE, Qt::Key_Escape, "\x1b"},
    {VK_SPACE, Qt::Key_Space, " "},
    {VK_PRIOR, Qt::Key_PageUp, ""},
    {VK_NEXT, Qt::Key_PageDown, ""},
    {VK_END, Qt::Key_End, ""},
    {VK_HOME, Qt::Key_Home, ""},
    {VK_LEFT, Qt::Key_Left, ""},
    {VK_UP, Qt::Key_Up, ""},
    {VK_RIGHT, Qt::Key_Right, ""},
    {VK_DOWN, Qt::Key_Down, ""},
    {VK_SELECT, Qt::Key_Select, ""},
    {VK_PRINT, Qt::Key_Print, ""},
    {VK_EXECUTE, Qt::Key_Execute, ""},
    {VK_SNAPSHOT, Qt::Key_Print, ""},
    {VK_INSERT, Qt::Key_Insert, ""},
    {VK_DELETE, Qt::Key_Delete, ""},
    {VK_HELP, Qt::Key_Help, ""},
    {VK_MULTIPLY, Qt::Key_Asterisk, "*"},
    {VK_ADD, Qt::Key_Plus, "+"},
    {VK_SEPARATOR, Qt::Key_Comma, ","},
    {VK_SUBTRACT, Qt::Key_Minus, "-"},
    {VK_DECIMAL, Qt::Key_Period, "."},
    {VK_DIVIDE, Qt::Key_Slash, "/"},
    {VK_NUMLOCK, Qt::Key_NumLock, ""},
    {VK_SCROLL, Qt::Key_ScrollLock, ""},
    {VK_OEM_1, Qt::Key_Semicolon, ";"},
    {VK_OEM_PLUS, Qt::Key_Equal, "="},
    {VK_OEM_COMMA, Qt::Key_Comma, ","},
    {VK_OEM_MINUS, Qt::Key_Minus, "-"},
    {VK_OEM_PERIOD, Qt::Key_Period, "."},
    {VK_OEM_2, Qt::Key_Slash, "/"},
    {VK_OEM_3, Qt::Key_QuoteLeft, "`"},
    {VK_OEM_4, Qt::Key_BracketLeft, "["},
    {VK_OEM_5, Qt::Key_Backslash, "\\"},
    {VK_OEM_6, Qt::Key_BracketRight, "]"},
    {VK_OEM_7, Qt::Key_Apostrophe, "'"},
    {VK_OEM_102, Qt::Key_Backslash, "\\"},
};

struct TTypedKey {
    int QtKey = 0;
    QString Text;
    bool Keypad = false;
};

// Letters and digits use their own code as the Qt key, since Qt numbers them by their ASCII
// capitals and digits. Key 'A' thus gives Qt key 65 with or without Shift, while the text is "A"
// or "a".
TTypedKey QtKeyOf(uint16_t key, TShiftState shift) {
    const bool shifted = (shift & ssShift) != 0;
    if (key >= '0' && key <= '9') return {key, QString(QChar(key)), false};
    if (key >= 'A' && key <= 'Z') return {key, QString(QChar(shifted ? key : key - 'A' + 'a')), false};
    // The offset from VK_NUMPAD0 is the digit itself: VK_NUMPAD0 + 7 gives Qt::Key_7 and the text
    // "7", marked as keypad.
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) {
        const char digit = static_cast<char>('0' + key - VK_NUMPAD0);
        return {Qt::Key_0 + key - VK_NUMPAD0, QString(QChar(digit)), true};
    }
    if (key >= VK_F1 && key <= VK_F24) return {Qt::Key_F1 + key - VK_F1, QString(), false};
    // The range test marks the keypad's operator keys, so VK_ADD counts as keypad but VK_OEM_PLUS
    // does not.
    for (const auto& named : NamedQtKeys)
        if (named.VirtualKey == key)
            return {named.QtKey, QString::fromLatin1(named.Text), key >= VK_MULTIPLY && key <= VK_DIVIDE};
    return {Qt::Key_unknown, QString(), false};
}

// The event must come from new, because postEvent takes ownership and Qt deletes it after
// delivery. The virtual key travels as the native key code, so it reaches the receiver even when
// the Qt key is unknown.
void PostKey(QWidget* target, QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers,
             const QString& text, uint16_t virtualKey) {
    QCoreApplication::postEvent(target, new QKeyEvent(type, qtKey, modifiers, 0, virtualKey, 0, text));
}

} // namespace

void PostKeyEx32(uint16_t key, TShiftState shift, bool extended) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    // The target is chosen once, before anything is queued, so a press that moves the focus cannot
    // send the matching release to another widget.
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) target = QApplication::activeWindow();
    if (target == nullptr) return;

    Qt::KeyboardModifiers modifiers;
    for (const auto& m : ModifierKeys) {
        if ((shift & m.Flag) == 0) continue;
        // The modifiers build up as they go down: for Ctrl+Shift the Ctrl press carries Ctrl, and
        // the Shift press carries both.
        modifiers |= m.QtModifier;
        PostKey(target, QEvent::KeyPress, m.QtKey, modifiers, QString(), m.VirtualKey);
    }
    const TTypedKey typed = QtKeyOf(key, shift);
    // The extended flag tells the grey navigation keys from the keypad's; Qt marks the keypad instead.
    Qt::KeyboardModifiers keyModifiers = modifiers;
    // Set on a copy, so that the keypad mark stays off the modifier releases that follow.
    if (typed.Keypad && !extended) keyModifiers |= Qt::KeypadModifier;
    PostKey(target, QEvent::KeyPress, typed.QtKey, keyModifiers, typed.Text, key);
    PostKey(target, QEvent::KeyRelease, typed.QtKey, keyModifiers, typed.Text, key);
    for (auto it = std::rbegin(ModifierKeys); it != std::rend(ModifierKeys); ++it) {
        if ((shift & it->Flag) == 0) continue;
        // The flag is removed before posting, so a release no longer reports its own key as held:
        // for Ctrl+Shift the Shift release carries Ctrl, and the Ctrl release carries nothing.
        modifiers &= ~Qt::KeyboardModifiers(it->QtModifier);
        PostKey(target, QEvent::KeyRelease, it->QtKey, modifiers, QString(), it->VirtualKey);
    }
}

// ---- Toolbar layout -------------------------------------------------------------------------------

namespace {

QMainWindow* ToolbarWindow(QWidget& form) {
    if (auto* window = qobject_cast<QMainWindow*>(&form)) return window;
    return form.findChild<QMainWindow*>();
}

// The window's object name is part of the storage key, so renaming the window loses its saved
// layout. Unnamed windows fall back to their class name, and two of the same class then share one
// section.
std::string ToolbarSection(const QMainWindow& window) {
    QString name = window.objectName();
    if (name.isEmpty()) name = QString::fromLatin1(window.metaObject()->className());
    return name.toStdString() + " Toolbars";
}

// Bumped when the meaning of the stored state changes, so an old layout is ignored, not misread.
constexpr int32_t ToolbarLayoutVersion = 1;

} // namespace

void MemIniSaveToolbarPositions(QWidget& form, vcl::TCustomIniFile& ini) {
    QMainWindow* window = ToolbarWindow(form);
    if (window == nullptr) return;
    const std::string section = ToolbarSection(*window);
    ini.WriteInteger(section, "Version", ToolbarLayoutVersion);
    // The state is binary, so it is stored as Base64 to fit on one INI line. The version also goes
    // into the state itself, where restoreState compares it.
    ini.WriteString(section, "State", window->saveState(ToolbarLayoutVersion).toBase64().toStdString());
}

void MemIniLoadToolbarPositions(QWidget& form, vcl::TCustomIniFile& ini) {
    QMainWindow* window = ToolbarWindow(form);
    if (window == nullptr) return;
    const std::string section = ToolbarSection(*window);
    // A missing version reads as 0, which never matches, so a first start keeps the layout the
    // window already has.
    if (ini.ReadInteger(section, "Version", 0) != ToolbarLayoutVersion) return;
    const std::string state = ini.ReadString(section, "State", "");
    if (state.empty()) return;
    // Qt finds toolbars by object name among those that exist now, so the window must have created
    // them before this call.
    window->restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)), ToolbarLayoutVersion);
}
