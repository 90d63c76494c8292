/*
 * Builds the window around the 3D view: menu items first, then the view, then two handlers that
 * carry the view's events back out. The menu actions look up MorvisXFrame when they are triggered,
 * so they can be made before CreateView runs. The Auto Save Bitmap choice is read from the main
 * ini settings here and written back when its action runs.
 */
#include "sim3d/Draw2D3DContainer.h"

#include "sim3d/MainSettings.h"

TDraw2D3DContain::TDraw2D3DContain(QWidget* owner) : TViewContainer(owner, "Draw2D3DContain") {
    // The drawing output owns the window and draws on its view: closing it hides it, and it is freed
    // with the output.
    MBilletMaterials = Item(Simulation, "MBilletMaterials", "Billet Materials...",
                            [this] { MorvisXFrame->MBilletMaterial(); });
    AddSelectMode(false);
    AddOptionsMenu();
    MRunTurbo =
        Item(OptionsMenu, "MRunTurbo", "Turbo", [this] { MorvisXFrame->Set_Turbo(MRunTurbo->isChecked()); });
    MRunTurbo->setCheckable(true);
    OptionsMenu->addSeparator();
    MShowOptionsAsButtons = Item(OptionsMenu, "MShowOptionsAsButtons", "Show Options as Buttons",
                                 [this] { MorvisXFrame->Set_OptionBtns(true); });
    MShowOptionsAsButtons->setCheckable(true);
    MShowOptionsAsButtons->setChecked(true);
    MShowOptionsAsButtons->setVisible(false);
    MAutoSaveBitmap = Item(OptionsMenu, "MAutoSaveBitmap", "Auto Save Bitmap", [this] {
        WriteMainIniBool("Default Settings", "Auto Save Bitmap", MAutoSaveBitmap->isChecked());
    });
    MAutoSaveBitmap->setCheckable(true);
    // With nothing stored yet the option starts checked, as true is the default handed to the
    // read.
    MAutoSaveBitmap->setChecked(ReadMainIniBool("Default Settings", "Auto Save Bitmap", true));
    MOptions = Simulation->addMenu(OptionsMenu);
    connect(OptionsMenu, &QMenu::aboutToShow, this, [this] { OptionsOpening(); });
    AddDatumPosition();
    MTurboSettings =
        Item(Simulation, "MTurboSettings", "Turbo Settings...", [this] { MorvisXFrame->MTurboOptions(); });
    MGraphicalInfo = Item(Simulation, "MGraphicalInfo", "Graphical Information...",
                          [this] { MorvisXFrame->MGraphicInfo(); });
    CreateView();
    // Set after CreateView, since both handlers are stored on MorvisXFrame itself.
    MorvisXFrame->OnEndNavigate = [this](void*) {
        // A QPointer turns null when its widget is destroyed, so a child that is gone is skipped.
        if (ActiveMDIChild) {
            ActiveMDIChild->raise();
            ActiveMDIChild->setFocus();
        }
    };
    MorvisXFrame->OnNeedEditor = [this](void* Sender, int32_t Line) {
        // Tested at call time, so the owner may set OnNeedEditor after construction or leave it
        // empty.
        if (OnNeedEditor) OnNeedEditor(Sender, Line);
    };
}

void TDraw2D3DContain::OptionsOpening() {
    MorvisXFrame->Set_OptionBtns(true);
    TViewContainer::OptionsOpening();
}
