/*
 * Embeds the MorvisFormXM 3D view in the control's display and ties the Simulation menu, soft keys
 * 2 to 6 and the three output buttons to it. Showing the view sets FShown, which turns the soft
 * keys into camera keys and lets the menu commands through; hiding it gives the keys back.
 * Choosing an output switches the old one off and the new one on through the FSelectMach callback,
 * then brings the buttons and menu into line with the index the callback left. The 3D control can
 * be absent, so its pointer is tested before use.
 */
#include "fanuc/FanucGraphics.h"

#include "core/MorvisXM_TLB.h"
#include "fanuc/MorvisFormXM.h"
#include "platform/ui/ChildWindows.h"

#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QToolButton>

namespace tlb = MorvisXM_TLB;

namespace {

constexpr int32_t SimulationMenuGroup = 3;

struct TOptionItem {
    const char* Caption;
    int32_t Button;
};
// The button number is stored as the menu item's data: it is sent to the control on a click and
// identifies the item when the control reports a change. BuildMenu walks the table by the size of
// Options, so the two must have the same length.
const TOptionItem OptionItems[] = {{"Tool Path", tlb::cbToolPath}, {"Hide Billet", tlb::cbBilletVisible},
                                   {"Swarf", tlb::cbSworph},       {"Datum", tlb::cbDatum},
                                   {"Sound", tlb::cbSound},        {"Light", tlb::cbLight},
                                   {"Turbo", tlb::cbTurbo}};
// The position in this list is the number passed to SetWorkHolder, so the order matters.
const char* const WorkHolderItems[] = {"Double Sided Tape", "Datum Plate Bottom Left",
                                       "Datum Plate Bottom Right", "Datum Plate Top Right",
                                       "Datum Plate Top Left"};

// The corner value is a diameter: 20 gives arcs of radius 10.
QRegion RoundedRegion(const QSize& size, int32_t corner) {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), corner / 2.0, corner / 2.0);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace

TFanucGraphics::TFanucGraphics(QWidget* Display, QWidget* Buttons, QPoint OutputAt,
                               const std::array<QToolButton*, 7>& SoftButtons,
                               TFanucSelectMachEvent& SelectMach, const TFanucGraphicsStyle& Style)
    : QObject(Display), FSoft(SoftButtons), FSelectMach(SelectMach), FStyle(Style) {
    // The panel has to exist before the 3D control, which is created inside it.
    OutputPanel = new QWidget(Display);
    OutputPanel->setObjectName("OutputPanel");
    OutputPanel->setGeometry(44, 39, 417, 244);
    OutputPanel->hide();
    MorvisFormXM = TMorvisFormXM::Create(OutputPanel);
    if (MorvisFormXM)
        MorvisFormXM->OnButtonChange = [this](void*, int32_t button) { MorvisFormXMButtonChange(button); };
    BuildMenu();
    BuildOutputButtons(Buttons, OutputAt);
    // The filter stays installed for good; while the view is hidden it lets every event through,
    // and the soft keys work as usual.
    for (int32_t tag = 2; tag <= 6; ++tag)
        Soft(tag)->installEventFilter(this);
}

TFanucGraphics::~TFanucGraphics() {
    // The control goes before the panel it lives in.
    MorvisFormXM.reset();
    // The menu was created without a parent, so no other QObject deletes it.
    delete MSimulation;
}

void TFanucGraphics::BuildMenu() {
    MSimulation = new QMenu("Simulation");
    MSimulation->setObjectName("MSimulation");
    vclui::SetMenuGroup(MSimulation, SimulationMenuGroup);
    MBilletMaterials = MSimulation->addAction("Billet Materials...", [this] { MBilletMaterialsClick(); });
    MBaseType = MSimulation->addAction("Base Type...", [this] { MBaseTypeClick(); });
    MWorkHolder = MSimulation->addMenu("Work Holder");
    for (size_t i = 0; i < WorkHolders.size(); ++i) {
        QAction* item = MWorkHolder->addAction(WorkHolderItems[i]);
        item->setCheckable(true);
        item->setChecked(i == 0);
        item->setData(static_cast<int>(i));
        connect(item, &QAction::triggered, this, [this, item] { MWorkHolderClick(item); });
        WorkHolders[i] = item;
    }
    MSetBilletPosition = MSimulation->addAction("Set Billet Position", [this] { MSetBilletPositionClick(); });
    MSimulation->addSeparator();
    MOptions = MSimulation->addMenu("Options");
    for (size_t i = 0; i < Options.size(); ++i) {
        QAction* item = MOptions->addAction(OptionItems[i].Caption);
        item->setCheckable(true);
        item->setData(OptionItems[i].Button);
        connect(item, &QAction::triggered, this, [this, item] { MOptionClick(item); });
        Options[i] = item;
    }
    MAutoDatum = MOptions->addAction("Auto Datum", [this] { MAutoDatumClick(); });
    MAutoDatum->setCheckable(true);
    MDatumPosition = MOptions->addAction("Datum Position...", [this] { MDatumPositionClick(); });
    // Stays disabled until an output is chosen or Auto Datum is clicked, where its state is worked
    // out.
    MDatumPosition->setEnabled(false);
    MOptions->addSeparator();
    MTurboSettings = MOptions->addAction("Turbo Settings...", [this] { MTurboSettingsClick(); });
    MNavSettings = MOptions->addAction("Navigation Setting...", [this] { MNavSettingsClick(); });
    MGraphicalInfo = MOptions->addAction("Graphical Information...", [this] { MGraphicalInfoClick(); });
    // The menu appears only together with the view.
    MSimulation->menuAction()->setVisible(false);
}

void TFanucGraphics::BuildOutputButtons(QWidget* Parent, QPoint At) {
    OutputBtnPanel = new QWidget(Parent);
    OutputBtnPanel->setObjectName("OutputBtnPanel");
    OutputBtnPanel->setGeometry(At.x(), At.y(), 150, 100);
    auto* title = new QLabel("SELECT OUTPUT", OutputBtnPanel);
    title->setStyleSheet("color: white; font-weight: bold;");
    title->move(4, 2);
    auto* group = new QButtonGroup(this);
    // Checking one button unchecks the other two, so the code below only ever checks the chosen
    // one.
    group->setExclusive(true);
    const char* captions[] = {"OFF", "VR MACHINE", "REAL MACHINE"};
    QToolButton** buttons[] = {&OutputOffBtn, &OutputVRBtn, &OutputRealBtn};
    for (int32_t tag = 0; tag < 3; ++tag) {
        auto* button = new QToolButton(OutputBtnPanel);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(4, 22 + 25 * tag, 20, 20);
        button->setProperty("tag", tag);
        button->setObjectName(QString("OutputBtn%1").arg(tag));
        group->addButton(button, tag);
        auto* label = new QLabel(captions[tag], OutputBtnPanel);
        label->setStyleSheet("color: white;");
        label->move(30, 24 + 25 * tag);
        // Unlike toggled, clicked isn't emitted by setChecked, so the handler can check buttons
        // without calling itself again.
        connect(button, &QToolButton::clicked, this, [this, button] { OutputBtnClick(button); });
        *buttons[tag] = button;
    }
    OutputOffBtn->setChecked(true);
}

// ---- The view -------------------------------------------------------------------------------------

bool TFanucGraphics::ViewActive() const {
    return MorvisFormXM != nullptr && FShown;
}

void TFanucGraphics::ShowGraphics() {
    // The mask is made from the panel's current size, so it is renewed at each showing.
    OutputPanel->setMask(RoundedRegion(OutputPanel->size(), FStyle.Corner));
    OutputPanel->show();
    if (MorvisFormXM) MorvisFormXM->Show();
    MSimulation->menuAction()->setVisible(true);
    // From here on the event filter takes the mouse presses of the soft keys.
    FShown = true;
    for (int32_t tag = 2; tag <= 6; ++tag) {
        QToolButton* button = Soft(tag);
        button->setCheckable(true);
        button->setChecked(false);
        ShowHint(tag);
    }
    // The view opens with the first camera key marked.
    Soft(2)->setChecked(true);
    if (FStyle.BringToFront) OutputPanel->raise();
}

void TFanucGraphics::HideGraphics() {
    OutputPanel->hide();
    MSimulation->menuAction()->setVisible(false);
    FShown = false;
    for (int32_t tag = 2; tag <= 6; ++tag) {
        QToolButton* button = Soft(tag);
        // setChecked acts only on a checkable button, so the mark is cleared before the key turns
        // back into a plain soft key.
        button->setChecked(false);
        button->setCheckable(false);
        button->setToolTip(QString());
    }
}

void TFanucGraphics::ShowHint(int32_t Tag) {
    // Soft keys 2 to 6 are camera positions 0 to 4. Without the control the hint is empty, which
    // clears the tooltip.
    const std::string hint = MorvisFormXM ? MorvisFormXM->GetCameraPosHint(Tag - 2) : std::string();
    Soft(Tag)->setToolTip(QString::fromStdString(hint));
}

bool TFanucGraphics::eventFilter(QObject* Watched, QEvent* Event) {
    if (!FShown) return false;
    const QEvent::Type type = Event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    // While the view is up the soft keys are camera keys: the press does the work, there is no click.
    for (int32_t tag = 2; tag <= 6; ++tag)
        if (Watched == Soft(tag)) {
            if (type == QEvent::MouseButtonPress) {
                auto* mouse = static_cast<QMouseEvent*>(Event);
                LickleButsMouseDown(tag, mouse->globalPosition().toPoint(),
                                    mouse->button() == Qt::LeftButton);
            }
            // Releases and double clicks are swallowed too. A quick second press arrives as a
            // double click and therefore doesn't move the camera.
            return true;
        }
    return false;
}

void TFanucGraphics::LickleButsMouseDown(int32_t Tag, QPoint Global, bool LeftButton) {
    if (!ViewActive() || Tag < 2 || Tag > 6) return;
    // Key 2 answers to the left button only; the other keys pass both kinds of press on, with
    // LeftButton telling them apart.
    if (LeftButton || Tag != 2) MorvisFormXM->MSetCameraPos(Global.x(), Global.y(), Tag - 2, LeftButton);
    // Read again after the call, since the press may have changed the position's hint.
    ShowHint(Tag);
    if (LeftButton) {
        const bool hasHint = !Soft(Tag)->toolTip().isEmpty();
        if (hasHint)
            for (int32_t t = 2; t <= 6; ++t)
                Soft(t)->setChecked(false);
        Soft(Tag)->setChecked(!hasHint);
    }
}

// ---- Output selection -----------------------------------------------------------------------------

void TFanucGraphics::OutputBtnClick(int32_t Tag) {
    QToolButton* buttons[] = {OutputOffBtn, OutputVRBtn, OutputRealBtn};
    if (Tag < 0 || Tag > 2) return;
    // setChecked doesn't emit clicked, so the handler is called directly.
    buttons[Tag]->setChecked(true);
    OutputBtnClick(buttons[Tag]);
}

void TFanucGraphics::GiveMachine() {
    // The control shows nothing and ignores its mode until it has a machine.
    if (FMachineGiven || !MorvisFormXM) return;
    // The machine is handed over once only. IniFile, MachineName and MachineDLL must be set before
    // the first output is chosen; later changes don't reach the control from here.
    FMachineGiven = true;
    MorvisFormXM->SetIniFile(IniFile);
    MorvisFormXM->SetCaption(MachineName);
    if (!MachineDLL.empty()) MorvisFormXM->SetMachineDLL(MachineDLL);
}

void TFanucGraphics::OutputBtnClick(QToolButton* Button) {
    if (!MorvisFormXM && !SelectWithoutControl) return;
    // Keeps a second click from starting another switch while the callbacks below are still
    // running.
    for (QToolButton* b : {OutputOffBtn, OutputVRBtn, OutputRealBtn})
        b->setEnabled(false);
    if (FShown) Soft(2)->setChecked(true);
    if (FSelectMach) {
        // Index 0 is the drawing output, which runs alongside the real machine. Going from 1 to 2
        // calls 1 off, 2 on, 0 on; going from 2 to 1 calls 2 off, 0 off, 1 on.
        int32_t drawing = 0;
        FSelectMach(Button, MachIndex, false);
        if (MachIndex == 2) FSelectMach(Button, drawing, false);
        // The tag set in BuildOutputButtons is the output index, 0 to 2. It is stored only now
        // because the calls above still need the old one.
        MachIndex = Button->property("tag").toInt();
        // The machine first: the drawing output switched on next draws on this control.
        GiveMachine();
        FSelectMach(Button, MachIndex, true);
        // The callback may have changed the index. A negative one means that no output is active,
        // so neither the view mode nor the drawing output is set.
        if (MachIndex >= 0) {
            if (MorvisFormXM) {
                MorvisFormXM->SetMode(OutputVRBtn->isChecked() ? tlb::mtFanucAll : tlb::mtFanuc3D2D);
            }
            drawing = 0;
            if (MachIndex == 2) FSelectMach(Button, drawing, true);
        }
    }
    // The core may have refused the output: the buttons show the index it left.
    QToolButton* chosen[] = {OutputOffBtn, OutputVRBtn, OutputRealBtn};
    // Also guards the array: with a negative index the buttons keep their marks.
    if (MachIndex >= 0 && MachIndex <= 2) chosen[MachIndex]->setChecked(true);
    // Work holder, base type, billet position, auto datum and navigation apply to the virtual
    // machine only and are hidden for the other outputs.
    const bool virtualMachine = MachIndex == 1;
    for (QAction* item : {MWorkHolder->menuAction(), MBaseType, MSetBilletPosition, MAutoDatum, MNavSettings})
        item->setVisible(virtualMachine);
    if (MorvisFormXM) MAutoDatum->setChecked(MorvisFormXM->GetAutoDatum());
    // Available whenever Auto Datum is checked. Where the style doesn't insist on that, it is also
    // available for outputs other than the virtual machine, so index 2 enables it with Auto Datum
    // off.
    MDatumPosition->setEnabled(MAutoDatum->isChecked() ||
                               (!FStyle.DatumPosOnlyWithAutoDatum && !virtualMachine));
    OutputOffBtn->setEnabled(true);
    // After a negative index only OFF can be pressed; pressing it sets the index to 0 and tries
    // again.
    OutputVRBtn->setEnabled(MachIndex >= 0);
    OutputRealBtn->setEnabled(MachIndex >= 0);
}

// ---- Menu -----------------------------------------------------------------------------------------

void TFanucGraphics::MBilletMaterialsClick() {
    // ViewActive also covers a missing control, so the menu handlers need no pointer test of their
    // own.
    if (ViewActive()) MorvisFormXM->MBilletMaterial();
}
void TFanucGraphics::MNavSettingsClick() {
    if (ViewActive()) MorvisFormXM->MNavSettings();
}
void TFanucGraphics::MGraphicalInfoClick() {
    if (ViewActive()) MorvisFormXM->MGraphicInfo();
}
void TFanucGraphics::MBaseTypeClick() {
    if (ViewActive()) MorvisFormXM->MBaseType();
}
void TFanucGraphics::MSetBilletPositionClick() {
    if (ViewActive()) MorvisFormXM->MDefBilletPos();
}
void TFanucGraphics::MDatumPositionClick() {
    if (ViewActive()) MorvisFormXM->MPosAutoDatum();
}
void TFanucGraphics::MTurboSettingsClick() {
    if (ViewActive()) MorvisFormXM->MTurboOptions();
}

void TFanucGraphics::MOptionClick(QAction* Item) {
    // The check mark follows the control's answer (OnButtonChange), not the click.
    Item->setChecked(!Item->isChecked());
    if (ViewActive()) MorvisFormXM->MSelectBtn(Item->data().toInt());
}

void TFanucGraphics::MAutoDatumClick() {
    if (!ViewActive()) {
        // Qt has already toggled the item by the time this runs. With no active view the toggle is
        // undone, so the mark doesn't claim a setting the control never received.
        MAutoDatum->setChecked(!MAutoDatum->isChecked());
        return;
    }
    MorvisFormXM->SetAutoDatum(MAutoDatum->isChecked());
    // The same rule as at the end of OutputBtnClick; the two must be changed together.
    MDatumPosition->setEnabled(MAutoDatum->isChecked() ||
                               (!FStyle.DatumPosOnlyWithAutoDatum && MachIndex != 1));
}

void TFanucGraphics::MWorkHolderClick(QAction* Item) {
    // The items aren't in an exclusive group. The loop clears the other marks and restores the
    // clicked one, which Qt would otherwise leave unchecked when the current holder is clicked
    // again.
    for (QAction* holder : WorkHolders)
        holder->setChecked(holder == Item);
    if (FShown && MorvisFormXM) MorvisFormXM->SetWorkHolder(Item->data().toInt());
}

void TFanucGraphics::MorvisFormXMButtonChange(int32_t Button) {
    for (QAction* item : Options)
        if (item->data().toInt() == Button) {
            // The report carries a button number but no state, so the mark is flipped. It stays
            // right only if each report stands for exactly one change. Numbers that match no
            // option are ignored.
            item->setChecked(!item->isChecked());
            return;
        }
}
