// The window that hosts the simulated machine's 3D view.
#pragma once

#include "sim3d/ViewContainer.h"

class TMorvisContain : public TViewContainer {
public:
    explicit TMorvisContain(QWidget* owner);

    std::function<void(void* Sender)> OnAutoDatumChange;
    QAction *MBaseType, *MSetBilletPosition, *MAutoDatum, *MNavigationSetting;
    QMenu* WorkHolderMenu;
    std::array<QAction*, 5> WorkHolderItems{};

    // Besides the shared rules: a hidden billet checks "Tool Path", "Tool Path" off shows the billet.
    void ButtonChanged(TxClickBtn Button) override;
    void OptionClick(QAction* Item) override;

protected:
    void showEvent(QShowEvent* e) override;
    void DatumPositionChosen() override;

private:
    bool FShown = false;
};
