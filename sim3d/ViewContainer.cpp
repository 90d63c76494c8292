/*
 * Hosts one simulation frame in a window and keeps the window's menu items in step with the
 * frame's buttons. An item carries its button number in the Tag property; a click passes through
 * OptionClick to the frame and then to ButtonChanged, which changes reported by the frame reach as
 * well. The Add methods fill the Simulation menu or build the menus it shows. CreateView must have
 * made the frame before an option is clicked, because the click handlers use MorvisXFrame
 * directly.
 */
#include "sim3d/ViewContainer.h"

#include "core/FormPosSize.h"
#include "platform/ui/ChildWindows.h"
#include "sim3d/DatumPos.h"

#include <QActionGroup>
#include <QToolButton>
#include <QVBoxLayout>

TViewContainer::TViewContainer(QWidget* owner, const char* name) : QWidget(nullptr) {
    setObjectName(name);
    setWindowTitle("Morvane VR");
    Simulation = new QMenu("Simu&lation", this);
    vclui::SetMenuGroup(Simulation, 3);
    vclui::SetMergeMenus(this, {Simulation});
    FormPosSize1 = new TFormPosSize(this);
    if (owner) vclui::ShowMDIChild(this, owner, vclui::biNone);
}

TViewContainer::~TViewContainer() {
    // The view keeps its settings, then goes before the widgets it was placed in.
    if (MorvisXFrame) MorvisXFrame->shutDown();
    MorvisXFrame.reset();
}

void TViewContainer::CreateView() {
    MorvisXFrame = std::make_unique<TMorvisFrame>();
    MorvisXFrame->Initialise();
    // Set after Initialise, so button changes made while the frame starts up do not reach the menu
    // items.
    MorvisXFrame->OnButtonChange = [this](void*, TxClickBtn& Button) { ButtonChanged(Button); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MorvisXFrame->Face());
    if (!parentWidget()) resize(640, 520);
    show();
}

QAction* TViewContainer::Item(QMenu* menu, const char* name, const char* caption,
                              std::function<void()> click) {
    auto* a = menu->addAction(caption);
    a->setObjectName(name);
    // An empty click leaves the item without a handler of its own.
    if (click) connect(a, &QAction::triggered, this, [click] { click(); });
    return a;
}

QAction* TViewContainer::Option(QMenu* menu, const char* name, const char* caption, int32_t tag,
                                bool checked) {
    auto* a = menu->addAction(caption);
    a->setObjectName(name);
    a->setProperty("Tag", tag);
    a->setCheckable(true);
    a->setChecked(checked);
    // Qt emits triggered for a click or trigger() but not for setChecked, so ButtonChanged can
    // tick items without coming back into OptionClick.
    connect(a, &QAction::triggered, this, [this, a] { OptionClick(a); });
    return a;
}

QAction* TViewContainer::OptionItem(int32_t Tag) const {
    for (QMenu* m : {SelectModeMenu, OptionsMenu})
        if (m)
            for (QAction* a : m->actions())
                if (a->property("Tag").isValid() && a->property("Tag").toInt() == Tag) return a;
    return nullptr;
}

void TViewContainer::OptionClick(QAction* Item) {
    // The frame has to switch first, since ButtonChanged copies the button's resulting state onto
    // the item.
    MorvisXFrame->MSelectBtn(TxClickBtn(Item->property("Tag").toInt()));
    // The view reports the change and ButtonChanged puts the items in step; a view without its
    // buttons reports nothing, so the exclusion is kept here too.
    ButtonChanged(TxClickBtn(Item->property("Tag").toInt()));
}

void TViewContainer::ButtonChanged(TxClickBtn Button) {
    // Numbers up to cb2D are view modes, of which one is ticked at a time; higher ones are options
    // that switch on their own.
    if (Button <= cb2D) {
        if (SelectModeMenu)
            for (QAction* a : SelectModeMenu->actions())
                a->setChecked(a->property("Tag").toInt() == int(Button));
        return;
    }
    QAction* item = OptionItem(Button);
    if (!item) return;
    // Where the frame has no such button, the item keeps the state the click gave it.
    if (QToolButton* b = MorvisXFrame ? MorvisXFrame->OptionButton(Button) : nullptr)
        item->setChecked(b->isChecked());
    // The option just switched on wins and its partner is unticked. Only the partner's menu item
    // changes here; setChecked sends nothing to the frame.
    if (Button == cbOverride && item->isChecked())
        if (auto* light = OptionItem(cbLight)) light->setChecked(false);
    if (Button == cbLight && item->isChecked())
        if (auto* over = OptionItem(cbOverride)) over->setChecked(false);
}

// The state is read from the frame at each opening, so a change made since the last one shows.
void TViewContainer::OptionsOpening() {
    if (MShowOptionsAsButtons) MShowOptionsAsButtons->setChecked(MorvisXFrame->OptionBtns());
    if (auto* over = OptionItem(cbOverride)) over->setVisible(MorvisXFrame->Get_OverrideVisible() != osxNone);
}

void TViewContainer::AddSelectMode(bool withVR) {
    SelectModeMenu = new QMenu("Select Mode", this);
    SelectModeMenu->setObjectName("MSelectMode");
    auto* group = new QActionGroup(this);
    // Virtual Reality starts ticked where it is offered, otherwise 3D does, so the exclusive group
    // has one ticked item from the start.
    if (withVR) group->addAction(Option(SelectModeMenu, "MVirtualReality", "Virtual Reality", cbVR, true));
    group->addAction(Option(SelectModeMenu, "M3Dimentional", "3Dimentional", cb3D, !withVR));
    group->addAction(Option(SelectModeMenu, "M2Dimentional", "2Dimentional", cb2D));
    MSelectMode = Simulation->addMenu(SelectModeMenu);
    connect(SelectModeMenu, &QMenu::aboutToShow, this, [this] { OptionsOpening(); });
}

void TViewContainer::AddOptionsMenu() {
    OptionsMenu = new QMenu("Options", this);
    OptionsMenu->setObjectName("MOptions");
    Option(OptionsMenu, "MToolPath", "Tool Path", cbToolPath);
    Option(OptionsMenu, "MHideBillet", "Hide Billet", cbBilletVisible);
    Option(OptionsMenu, "MSwarf", "Swarf", cbSworph);
    Option(OptionsMenu, "MDatum", "Datum", cbDatum);
    Option(OptionsMenu, "MSound", "Sound", cbSound);
    Option(OptionsMenu, "MOverrides", "Overrides", cbOverride);
    Option(OptionsMenu, "MLight", "Light", cbLight);
}

void TViewContainer::AddDatumPosition() {
    MDatumPosition = Item(Simulation, "MDatumPosition", "Datum Position...", [this] {
        MorvisXFrame->MPosAutoDatum();
        if (auto* datum = OptionItem(cbDatum); datum && !datum->isChecked()) {
            // Ticking the item does not emit triggered, so the frame is told separately to switch
            // its datum on. An item already ticked skips both steps, as a second MSelectBtn would
            // toggle the datum off.
            datum->setChecked(true);
            MorvisXFrame->MSelectBtn(cbDatum);
        }
        DatumPositionChosen();
    });
}
