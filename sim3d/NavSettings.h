// The navigation settings dialog: the VR navigation speed and whether the navigation panel is shown.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

class TNavSetForm : public QDialog {
public:
    explicit TNavSetForm(QWidget* owner = nullptr);

    int Pos() const { return FPos; }
    void SetPos(int value);
    // Shows the dialog; Cancel puts the check box back as it was, so nothing of the dialog changes.
    bool Execute();

    QSlider* TrackBar;
    QCheckBox* ShowNavPanel;
    QLabel *SpeedLabel, *SlowLabel, *FastLabel;
    QPushButton *OKBtn, *CancelBtn, *HelpBtn;

private:
    int FPos = 51;
};
