// TExpanded: the "Expanded Code" window in which program sources show macro- and cycle-expanded code.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;

// Borderless; its creator docks it (usually at the bottom of an editor window) and fills Code.
class TExpanded : public QWidget {
public:
    explicit TExpanded(QWidget* owner = nullptr);

    QLabel* Panel1; // the title "Expanded Code"
    QFrame* Code;   // the expanded code, filling the rest
};
