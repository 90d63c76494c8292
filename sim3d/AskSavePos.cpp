/*
 * Asks a yes/no question about saving and can remember the answer for later calls. The buttons end
 * the dialog with codes that Execute turns into a bool, storing the choice in AskShowPos if the
 * box is ticked.
 */
#include "sim3d/AskSavePos.h"

#include "sim3d/ViewDialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSavePosAsk::TSavePosAsk(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Save Billet Position");
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        "The Billet position has changed, do you wish to save this position before continuing.", this);
    text->setWordWrap(true);
    layout->addWidget(text);
    DontShowCheck =
        new QCheckBox("Don't show this dialog again and continue to us the selected option.", this);
    layout->addWidget(DontShowCheck);
    auto* buttons = new QHBoxLayout;
    YesBtn = new QPushButton("Yes", this);
    NoBtn = new QPushButton("No", this);
    YesBtn->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(YesBtn);
    buttons->addWidget(NoBtn);
    layout->addLayout(buttons);
    connect(YesBtn, &QPushButton::clicked, this, [this] { done(6); });
    connect(NoBtn, &QPushButton::clicked, this, [this] { done(7); });
}

// A remembered answer returns before anything is shown. Closing the dialog with Esc gives 0 rather
// than 6, so it counts as No, and with the box ticked that No is remembered too.
bool TSavePosAsk::Execute() {
    if (AskShowPos == daaNo_Show) return true;
    if (AskShowPos == daaNo_DontShow) return false;
    viewdlg::FixAndCentre(*this, parentWidget());
    const int result = exec();
    const bool yes = result == 6;
    if (DontShowCheck->isChecked()) AskShowPos = yes ? daaNo_Show : daaNo_DontShow;
    return yes;
}
