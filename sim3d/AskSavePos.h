// The question whether to save a billet position the user has moved.
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

enum TAsk_ShowPos { daaYes_, daaNo_Show, daaNo_DontShow };

class TSavePosAsk : public QDialog {
public:
    explicit TSavePosAsk(QWidget* owner = nullptr);

    TAsk_ShowPos AskShowPos = daaYes_;
    // True to save. Asks only while AskShowPos is daaYes_; otherwise answers from it unseen.
    bool Execute();

    QCheckBox* DontShowCheck;
    QPushButton* YesBtn;
    QPushButton* NoBtn;
};
