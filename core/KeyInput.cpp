#include "core/KeyInput.h"

#include "platform/ui/KeyEvents.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

// The text a key types with the modifiers held: letters in their case, Ctrl with a letter as its
// control character, digits and the blank as themselves; nothing for the other keys.
QString TextOf(int qtKey, vclui::TShiftState shift) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        if (shift & vclui::ssCtrl) return QString(QChar(qtKey - Qt::Key_A + 1));
        if (shift & vclui::ssAlt) return {};
        return QString(QChar((shift & vclui::ssShift) ? qtKey : qtKey - Qt::Key_A + 'a'));
    }
    if (shift & (vclui::ssCtrl | vclui::ssAlt)) return {};
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9 && !(shift & vclui::ssShift)) || qtKey == Qt::Key_Space)
        return QString(QChar(qtKey));
    if (qtKey == Qt::Key_Return) return QStringLiteral("\r");
    return {};
}

// A key may close the window it is typed into: the rest of the stroke then goes nowhere.
void Send(const QPointer<QWidget>& target, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
          const QString& text = {}) {
    if (!target) return;
    QKeyEvent event(type, key, mods, text);
    QApplication::sendEvent(target.data(), &event);
}

} // namespace

bool PostKeyEx32(uint16_t Key, vclui::TShiftState Shift, bool SpecialKey, QWidget* Target) {
    bool keypad = false;
    const int qtKey = vclui::QtKeyOf(Key, keypad);
    if (qtKey == 0) return false;
    QPointer<QWidget> target = Target != nullptr ? Target : QApplication::focusWidget();
    if (target == nullptr) return false;
    Qt::KeyboardModifiers held;
    struct TModifier {
        vclui::TShiftState Flag;
        int Key;
        Qt::KeyboardModifier Modifier;
    };
    constexpr TModifier modifiers[] = {{vclui::ssShift, Qt::Key_Shift, Qt::ShiftModifier},
                                       {vclui::ssCtrl, Qt::Key_Control, Qt::ControlModifier},
                                       {vclui::ssAlt, Qt::Key_Alt, Qt::AltModifier}};
    for (const TModifier& m : modifiers)
        if (Shift & m.Flag) {
            held |= m.Modifier;
            Send(target, QEvent::KeyPress, m.Key, held);
        }
    Qt::KeyboardModifiers mods = held;
    if (keypad || SpecialKey) mods |= Qt::KeypadModifier;
    const QString text = TextOf(qtKey, Shift);
    Send(target, QEvent::KeyPress, qtKey, mods, text);
    Send(target, QEvent::KeyRelease, qtKey, mods, text);
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
        if (Shift & it->Flag) {
            held &= ~Qt::KeyboardModifiers(it->Modifier);
            Send(target, QEvent::KeyRelease, it->Key, held);
        }
    return true;
}
