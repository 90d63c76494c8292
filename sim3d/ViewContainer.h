// What the two windows that host the 3D view share: an MDI child captioned "Morvane VR" with a
// "Simu&lation" menu merged into the main menu bar as group 3, whose items call the hosted view.
#pragma once

#include "sim3d/MorvisFrame.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <memory>

class TFormPosSize;

class TViewContainer : public QWidget {
public:
    TViewContainer(QWidget* owner, const char* name);
    ~TViewContainer() override;

    std::unique_ptr<TMorvisFrame> MorvisXFrame;
    bool Initialised = false;
    QMenu* Simulation;
    QAction *MBilletMaterials = nullptr, *MSelectMode = nullptr, *MOptions = nullptr,
            *MDatumPosition = nullptr, *MTurboSettings = nullptr, *MGraphicalInfo = nullptr,
            *MShowOptionsAsButtons = nullptr;
    QMenu *SelectModeMenu = nullptr, *OptionsMenu = nullptr;
    // The option items by their Tag (TxClickBtn); null where the window has none.
    QAction* OptionItem(int32_t Tag) const;

    // The option handler: the view's button by the item's Tag, and the items that go together.
    virtual void OptionClick(QAction* Item);
    // Opening "Select Mode" or "Options".
    virtual void OptionsOpening();
    // The view reported a button change: "Select Mode" follows the view, the option item its button;
    // "Overrides" and "Light" exclude each other.
    virtual void ButtonChanged(TxClickBtn Button);

protected:
    // Builds the view, hosts it and starts it.
    void CreateView();
    QAction* Item(QMenu* menu, const char* name, const char* caption, std::function<void()> click);
    QAction* Option(QMenu* menu, const char* name, const char* caption, int32_t tag, bool checked = false);
    void AddSelectMode(bool withVR);
    // The "Options" menu with the option items both windows have; each window adds its own after them.
    void AddOptionsMenu();
    void AddDatumPosition();
    // After "Datum Position..." chose a position.
    virtual void DatumPositionChosen() {}
    TFormPosSize* FormPosSize1 = nullptr;
};
