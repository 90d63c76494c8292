// Help buttons that press F1: the window then opens its own help as the key would.
#pragma once

class QWidget;

// Sends F1 (press and release) to Target.
void PressHelpKey(QWidget& Target);
