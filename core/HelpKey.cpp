/*
 * Delivers an F1 press and then its release synchronously, so Target has handled both when
 * PressHelpKey returns.
 */
#include "core/HelpKey.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

void PressHelpKey(QWidget& Target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&Target, &press);
    QCoreApplication::sendEvent(&Target, &release);
}
