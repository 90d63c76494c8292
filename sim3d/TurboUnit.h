// The turbo options: how often a turbo run redraws the simulation.
#pragma once

#include <QDialog>

#include <cstdint>

class QRadioButton;
class QSpinBox;

class TTurboOps : public QDialog {
public:
    explicit TTurboOps(QWidget* owner = nullptr);

    // Moves between redraws in turbo mode; -1 redraws only at the end.
    int32_t TurboCount = 100;
    bool Execute();

    QRadioButton* EveryRadio;
    QRadioButton* AtEndRadio;
    QSpinBox* CountEdit;

private:
    void ShowEnabled();
};
