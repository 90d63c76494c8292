/*
 * Builds the Simulation menu for the machine's 3D view and passes each choice on to MorvisXFrame.
 * OptionClick and ButtonChanged keep the billet and tool path check marks consistent: the first
 * acts before the base class handles a menu click, the second after the base class has handled a
 * button change. The first showEvent also flips the option button setting once. Switching the auto
 * datum and choosing a datum position both end in OnAutoDatumChange.
 */
#include "sim3d/MorvisContainer.h"

TMorvisContain::TMorvisContain(QWidget* owner) : TViewContainer(owner, "MorvisContain") {
    // The lambda reads MorvisXFrame when the entry is chosen, not when it is built, so the menus
    // can be set up before CreateView runs at the end.
    MBilletMaterials = Item(Simulation, "MBilletMaterials", "Billet Materials...",
                            [this] { MorvisXFrame->MBilletMaterial(); });
    MBaseType = Item(Simulation, "MBaseType", "Base Type...", [this] { MorvisXFrame->MBaseType(); });
    WorkHolderMenu = new QMenu("Work Holder", this);
    WorkHolderMenu->setObjectName("MWorkHolder");
    const char* holders[5] = {"Double Sided Tape", "Datum Plate Bottom Left", "Datum Plate Bottom Right",
                              "Datum Plate Top Right", "Datum Plate Top Left"};
    // One index serves as the caption's place, the Tag, the slot in WorkHolderItems and the
    // TxWorkHolder value, so the captions must stay in the order of that enum.
    for (int i = 0; i < 5; ++i) {
        auto* a = WorkHolderMenu->addAction(holders[i]);
        a->setCheckable(true);
        a->setChecked(i == 0);
        a->setProperty("Tag", i);
        connect(a, &QAction::triggered, this, [this, i] {
            // Qt flips a checkable action before it emits triggered, so choosing the current
            // holder again would leave nothing checked. Clearing all five and then checking the
            // chosen one keeps exactly one mark.
            for (auto* item : WorkHolderItems)
                item->setChecked(false);
            WorkHolderItems[i]->setChecked(true);
            MorvisXFrame->Set_WorkHolder(TxWorkHolder(i));
        });
        WorkHolderItems[i] = a;
    }
    Simulation->addMenu(WorkHolderMenu);
    MSetBilletPosition = Item(Simulation, "MSetBilletPosition", "Set Billet Position",
                              [this] { MorvisXFrame->MDefBilletPos(); });
    Simulation->addSeparator();
    AddSelectMode(true);
    AddOptionsMenu();
    OptionsMenu->addSeparator();
    MShowOptionsAsButtons = Item(OptionsMenu, "MShowOptionsAsButtons", "Show Options as Buttons", [this] {
        MorvisXFrame->Set_OptionBtns(MShowOptionsAsButtons->isChecked());
    });
    MShowOptionsAsButtons->setCheckable(true);
    // The entry is hidden but still holds the state: showEvent reads and flips its check mark.
    MShowOptionsAsButtons->setVisible(false);
    MOptions = Simulation->addMenu(OptionsMenu);
    connect(OptionsMenu, &QMenu::aboutToShow, this, [this] { OptionsOpening(); });
    Simulation->addSeparator();
    MAutoDatum = Item(Simulation, "MAutoDatum", "Auto Datum", [this] {
        // The check mark has already changed when this runs, so isChecked gives the new state for
        // both the view and the datum position menu.
        MorvisXFrame->Set_AutoDatum(MAutoDatum->isChecked());
        MDatumPosition->setEnabled(MAutoDatum->isChecked());
        if (OnAutoDatumChange) OnAutoDatumChange(this);
    });
    MAutoDatum->setCheckable(true);
    AddDatumPosition();
    // Matches the unchecked start of "Auto Datum"; the handler above enables the menu once that is
    // switched on.
    MDatumPosition->setEnabled(false);
    Simulation->addSeparator();
    MTurboSettings =
        Item(Simulation, "MTurboSettings", "Turbo Settings...", [this] { MorvisXFrame->MTurboOptions(); });
    MNavigationSetting = Item(Simulation, "MNavigationSetting", "Navigation Setting...",
                              [this] { MorvisXFrame->MNavSettings(); });
    MGraphicalInfo = Item(Simulation, "MGraphicalInfo", "Graphical Information...",
                          [this] { MorvisXFrame->MGraphicInfo(); });
    CreateView();
}

void TMorvisContain::OptionClick(QAction* Item) {
    // The view always shows the billet or its tool path: the path goes off only with the billet back.
    if (Item->property("Tag").toInt() == cbToolPath && !Item->isChecked())
        if (auto* hide = OptionItem(cbBilletVisible); hide && hide->isChecked()) {
            // A checked cbBilletVisible means the billet is hidden. With it checked, switching the
            // tool path off first brings the billet back and clears that mark, and only then does
            // the base class handle the click.
            MorvisXFrame->MSelectBtn(cbBilletVisible);
            hide->setChecked(false);
        }
    TViewContainer::OptionClick(Item);
}

void TMorvisContain::ButtonChanged(TxClickBtn Button) {
    // The base class goes first, so the tests below see the check marks as it leaves them.
    TViewContainer::ButtonChanged(Button);
    QAction* item = OptionItem(Button);
    if (!item) return;
    // A hidden billet always shows its tool path, and the tool path goes off only with the billet shown.
    if (Button == cbBilletVisible && item->isChecked())
        if (auto* path = OptionItem(cbToolPath)) path->setChecked(true);
    // Only the mark is corrected here. QAction's setChecked does not emit triggered, so no handler
    // of that signal runs again.
    if (Button == cbToolPath && !item->isChecked())
        if (auto* hide = OptionItem(cbBilletVisible)) hide->setChecked(false);
}

void TMorvisContain::showEvent(QShowEvent* e) {
    TViewContainer::showEvent(e);
    // Qt sends a show event each time the window appears again; without this guard every second
    // showing would turn the option off.
    if (FShown) return;
    FShown = true;
    // The option starts unchecked, so if nothing has changed it since, this first flip switches
    // the buttons on.
    MShowOptionsAsButtons->setChecked(!MShowOptionsAsButtons->isChecked());
    MorvisXFrame->Set_OptionBtns(MShowOptionsAsButtons->isChecked());
}

void TMorvisContain::DatumPositionChosen() {
    if (OnAutoDatumChange) OnAutoDatumChange(this);
}
