/*
 * Two flows meet here: callbacks wired in the constructor end in machine requests or override
 * changes, while notifications store their value in TBasicControlPanel and then redraw the form
 * from the stored fields. The order matters, because the helpers that write the texts read those
 * fields rather than arguments. The MDI input exists only while MDI mode is on, and its text moves
 * to and from MemoContents at the borders of that mode. Feeds and increments set in inches are
 * turned into millimetres before they are requested, and a change of units redraws the texts that
 * depend on them.
 */
#include "control/ControlPanelStdNEW.h"

#include <QMainWindow>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "control/ControlPanelStdFormNew.h"
#include "control/OldGLKnobForm.h"
#include "core/GeneralUtils.h"
#include "core/MDIInput.h"
#include "core/MaterialList.h"
#include "core/Read_Machinedata_file.h"
#include "core/Spinsld.h"
#include "core/convert.h"
#include "platform/app/Timer.h"
#include "platform/rtl/NumberText.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The tooltip repeats the text, so a value cut off by a narrow label can still be read in full.
void SetTextAndHint(QLabel* label, const std::string& text) {
    label->setText(Q(text));
    label->setToolTip(Q(text));
}

} // namespace

TControlPanelStd::TControlPanelStd(QWidget* Owner) : TBasicControlPanel(Owner) {
    FForm = std::make_unique<TControlPanelStdForm>(Owner);
    TControlPanelStdForm& f = *FForm;
    // The callbacks capture this. FForm owns the form and is reset in the destructor, so the form
    // does not outlive the panel they point to.
    f.FModeClick = [this](void*, int32_t mode) { ModeChangeClick(mode); };
    f.FJogDown = [this](void*, TJogKeys jog) { JogDown(jog); };
    f.FJogUp = [this](void*) { JogUp(); };
    f.FHomeClick = [this](void*, int32_t axis) { HomeClick(axis); };
    f.FFeedSpeedChange = [this](void*, TGLKnob* knob) { FeedSpeedChange(knob); };
    f.FIncAmountChange = [this](void*, double value) { IncAmountChange(value); };
    f.FDoMcode = [this](void* sender, int32_t mcode) { DoMcode(sender, mcode); };
    f.OnIVOffsetChange = [this] { IVOffsetChanged(); };
    f.OnTurbo = [this](bool down) { TurboMouseDown(down); };
    f.OnMaterialChange = [this] { MatOverrideChanged(); };
    f.OnSecretHome = [this] { SecretHomeClick(); };
    // The cast gives null for a null Owner or for any other kind of widget; the form is then shown
    // without being docked.
    if (auto* main = qobject_cast<QMainWindow*>(Owner)) main->addDockWidget(Qt::RightDockWidgetArea, &f);
    f.show();
    // The lamp stays dark until SetMCodeExecuted reports M3 or M4.
    f.SpindleLamp->hide();
    if (auto* main = qobject_cast<QMainWindow*>(Owner)) KeepOnScreen(*main);
}

// A panel docked into a window that already fills its screen must not push the window's right part,
// and the panel with it, past the screen's edge: the window gives the room back from the documents.
void TControlPanelStd::KeepOnScreen(QMainWindow& Main) {
    // The zero delay puts the work off until the event loop runs again, when the newly docked form
    // can count in the window's size. Main is also the timer's context object, so Qt drops the
    // call if the window is destroyed first and the captured reference is never used after that.
    QTimer::singleShot(0, &Main, [&Main] {
        const QScreen* screen = Main.screen();
        if (screen == nullptr || Main.isMaximized() || Main.isFullScreen()) return;
        const QRect room = screen->availableGeometry();
        const QRect frame = Main.frameGeometry();
        if (room.contains(frame)) return;
        // Qt's resize takes the size without the window frame, while move places the frame itself,
        // so the frame's share has to be known separately.
        const QSize border = frame.size() - Main.size();
        // The minimum size is applied last and wins over the screen. With 1920 pixels of room and
        // 16 of border, the width is cut to 1904, unless the window's minimum is larger.
        const QSize fit(
            std::max(Main.minimumWidth(), std::min(Main.width(), room.width() - border.width())),
            std::max(Main.minimumHeight(), std::min(Main.height(), room.height() - border.height())));
        Main.resize(fit);
        // QRect::right() is the last pixel inside, hence the + 1: with room from 0 to 1919, a
        // width of 1000 and a border of 16, x may be at most 904. The inner max keeps the upper
        // bound from falling below the lower one, which std::clamp does not allow; a window larger
        // than the room is then pinned to its left and top edges.
        Main.move(std::clamp(frame.x(), room.left(),
                             std::max(room.left(), room.right() + 1 - fit.width() - border.width())),
                  std::clamp(frame.y(), room.top(),
                             std::max(room.top(), room.bottom() + 1 - fit.height() - border.height())));
    });
}

// The input goes before the form because it was built on one of the form's panels. The callback
// hears of it while the object still exists, and the plain pointer MDIInput is cleared before the
// object is deleted. Unlike LeaveMDI, this does not save the text, since MemoContents goes away
// with the panel.
TControlPanelStd::~TControlPanelStd() {
    if (FMDIInput) {
        TBasicInput* input = FMDIInput.get();
        if (FMDISourceIP) FMDISourceIP(this, input, false);
        MDIInput = nullptr;
        FMDIInput.reset();
    }
    FForm.reset();
}

// ---------------------------------------------------------------------------------------------------
// Life cycle

void TControlPanelStd::Initialise() {
    TBasicControlPanel::Initialise();
    // The form gets its tooling, machine data and units before its own Initialise runs. Mode and
    // position are requested only afterwards, so the answers reach a form that is already set up.
    FForm->FMachineTooling = FMachineTooling;
    FForm->FMachData = FMachData;
    FForm->SetUnits(FUnits);
    FForm->Initialise();
    RequestModeUpdate(this);
    RequestPositionUpdate(this);
    FForm->JogKeyDefinitions = JogKeyDefinitions;
    ShowFeedTexts();
    ShowSpeedTexts();
    ShowHDTexts();
    // With a material list present this also sends the starting state of the material override,
    // because RefreshMaterials ends in MatOverrideChanged.
    RefreshMaterials();
}

// ---------------------------------------------------------------------------------------------------
// Notifications

void TControlPanelStd::MachineModeChanged(TMachineMode NewMode) {
    // The base goes first so that FMachineMode is current for methods that depend on it, such as
    // JogUp, SetUnits and SetFeedRate.
    TBasicControlPanel::MachineModeChanged(NewMode);
    TControlPanelStdForm& f = *FForm;
    f.FocusWindow();
    // The tool change button appears with the pages that offer it only when the setting allows it.
    const bool toolChange = f.ToolChangeButton;
    switch (NewMode) {
    case modeHome:
        f.ShowPage(TControlPanelStdForm::pgHome);
        f.Mcode_but->show();
        f.TChangeButt->hide();
        f.Turbo->hide();
        f.Coolant->hide();
        break;
    case modeJog:
    case modeIncJog:
        f.ShowPage(TControlPanelStdForm::pgJog);
        f.jog_button->setChecked(NewMode == modeIncJog);
        f.Mcode_but->show();
        f.TChangeButt->setVisible(toolChange);
        f.Coolant->show();
        f.Turbo->hide();
        f.JogTrap->setFocus();
        f.JogTrapEnter();
        if (NewMode == modeJog)
            f.SetContMode();
        else
            f.SetIncMode();
        break;
    case modeAuto:
        f.ShowPage(TControlPanelStdForm::pgAuto);
        f.Mcode_but->hide();
        f.TChangeButt->hide();
        f.Turbo->show();
        f.Coolant->show();
        break;
    case modeMDI:
        f.ShowPage(TControlPanelStdForm::pgMDI);
        f.jog_button->setChecked(false);
        f.Mcode_but->show();
        f.TChangeButt->setVisible(toolChange);
        f.Coolant->show();
        f.Turbo->hide();
        EnterMDI();
        break;
    default:
        break;
    }
    // Runs for every other mode, including those the switch ignores; it does nothing when no MDI
    // input exists.
    if (NewMode != modeMDI) LeaveMDI();
    f.FocusWindow();
    // Comes after FocusWindow so that the memo is the last to take the keyboard focus and the
    // operator can type at once.
    if (NewMode == modeMDI && FMDIInput && FMDIInput->Memo()) FMDIInput->Memo()->setFocus();
    f.SortOutPanels();
}

void TControlPanelStd::EnterMDI() {
    // A repeated MDI notification keeps the present input, and with it the text being typed.
    if (FMDIInput) return;
    TControlPanelStdForm& f = *FForm;
    QWidget* host = f.OverRidePanel;
    FMDIInput = std::make_unique<TMDIInput>(host);
    MDIInput = FMDIInput.get();
    FMDIInput->SetMachData(FMachData);
    FMDIInput->Initialise(MemoContents);
    const int height = std::max(40, host->height());
    FMDIInput->SetBounds(4, 4, std::max(40, host->width()) - 8, height - 8 - 16);
    FMDIInput->ShowMessage() = [this](void*, const std::string& text) { FForm->ShowError(text); };
    // The label is borrowed from the form's body until LeaveMDI returns it. Qt hides a widget
    // whose parent changes, so it stays out of sight until something shows it again.
    f.MessageLabel->setParent(host);
    f.MessageLabel->setGeometry(4, height - 18, std::max(40, host->width()) - 8, 16);
    TBasicInput* input = FMDIInput.get();
    if (FMDISourceIP) FMDISourceIP(this, input, true);
}

void TControlPanelStd::LeaveMDI() {
    // No input means MDI mode was not active, so MemoContents must stay as it is.
    if (!FMDIInput) return;
    TControlPanelStdForm& f = *FForm;
    f.MessageLabel->hide();
    f.MessageLabel->setParent(f.Body);
    // A new parent alone does not put a widget under the control of that parent's layout, so the
    // label is added to it again.
    if (auto* layout = f.Body->layout()) layout->addWidget(f.MessageLabel);
    // An explicitly hidden child stays hidden when its parent is shown, so an old message does not
    // come back with the body.
    f.MessageLabel->hide();
    // The text must be read before the input is deleted; the next EnterMDI starts from it. The
    // callback below also runs while the pointer is still valid.
    FMDIInput->GetContents(MemoContents);
    TBasicInput* input = FMDIInput.get();
    if (FMDISourceIP) FMDISourceIP(this, input, false);
    MDIInput = nullptr;
    FMDIInput.reset();
}

void TControlPanelStd::MachPosChanged(TMachinePosition& NewPos) {
    TControlPanelStdForm& f = *FForm;
    const double mach[] = {NewPos.MachPos.X, NewPos.MachPos.Y, NewPos.MachPos.Z};
    const double prog[] = {NewPos.AbsPos.X, NewPos.AbsPos.Y, NewPos.AbsPos.Z};
    for (size_t a = 0; a < 3; ++a) {
        f.MachValue[a]->setText(Q(FloatToStrU(mach[a], FUnits)));
        f.ProgValue[a]->setText(Q(FloatToStrU(prog[a], FUnits)));
    }
    // The fourth axis is shown twice: the position as it stands, and the same angle folded into
    // one turn.
    f.IVValue1->setText(Q(FourthAxisText(NewPos.AbsPos.IV)));
    f.IVValue2->setText(Q(FoldedFourthAxisText(NewPos.AbsPos.IV)));
    // Kept as a number for the form, unlike the program position, which is only written out as
    // text.
    f.IVMachValue = NewPos.MachPos.IV;
    for (size_t i = 0; i < f.LimitPics.size(); ++i)
        f.LimitPics[i]->setVisible(NewPos.CurrentLimits[i]);
}

std::string TControlPanelStd::FourthAxisText(double Degrees) {
    // Metric is passed whatever units the panel uses, because degrees must not be scaled to
    // inches.
    return FloatToStrU(Degrees, Metric);
}

std::string TControlPanelStd::FoldedFourthAxisText(double Degrees) {
    // Rounding to ten-thousandths before folding keeps a value just under a full turn from being
    // shown as 360: 359.99996 becomes 3600000, whose remainder is 0. In the same way 725.5 becomes
    // 7255000, leaves 55000 and is shown as 5.5.
    int64_t tenThousandths = std::llround(Degrees * 10000) % 3600000;
    // The remainder takes the sign of the dividend in C++, so negative angles need one more turn:
    // -90 gives -900000, then 2700000, which is 270 degrees.
    if (tenThousandths < 0) tenThousandths += 3600000;
    return FloatToStrU(static_cast<double>(tenThousandths) / 10000, Metric);
}

void TControlPanelStd::SetUnits(TUnits NewUnits) {
    TBasicControlPanel::SetUnits(NewUnits);
    TControlPanelStdForm& f = *FForm;
    f.SetUnits(NewUnits);
    if (FMachineMode == modeJog) {
        f.SetContMode();
    } else if (FMachineMode == modeIncJog) {
        f.SetIncMode();
        RequestIncAmountChanged();
    }
    // Must be set before ShowFeedTexts, which appends it to both feed texts.
    FeedDisplayType = NewUnits == Inch ? "inch/min" : "mm/min";
    ShowFeedTexts();
    ShowHDTexts();
    // Only the material's feed depends on the units, its speed does not. The count is checked
    // because an empty list has no current material to read.
    if (Materials != nullptr && Materials->Count() > 0)
        f.MatFeed->setText(Q(FloatToStrU(Materials->CurrentData()->Feed(), FUnits)));
}

void TControlPanelStd::SetHomed(int32_t Axis) {
    TBasicControlPanel::SetHomed(Axis);
    TControlPanelStdForm& f = *FForm;
    f.EnableHomeButtons();
    // A group code lights the lamp of each axis it covers; any other code goes to SetLamp
    // unchanged.
    switch (Axis) {
    case axis_XY:
        f.SetLamp(axis_X, true);
        f.SetLamp(axis_Y, true);
        break;
    case axis_XYZ:
        for (int a : {axis_X, axis_Y, axis_Z})
            f.SetLamp(a, true);
        break;
    default:
        f.SetLamp(Axis, true);
        break;
    }
    // Homing can be recorded axis by axis or under a group code, so X, Y and Z singly, XYZ at
    // once, or XY plus Z each count as fully homed.
    const bool homed = (HasHomed(axis_X) && HasHomed(axis_Y) && HasHomed(axis_Z)) || HasHomed(axis_XYZ) ||
                       (HasHomed(axis_XY) && HasHomed(axis_Z));
    // Once shown, the pages stay when homing is lost.
    if (homed)
        for (auto page :
             {TControlPanelStdForm::pgJog, TControlPanelStdForm::pgAuto, TControlPanelStdForm::pgMDI})
            f.SetPageVisible(page, true);
}

void TControlPanelStd::SetFeedOverride(int32_t Value) {
    TBasicControlPanel::SetFeedOverride(Value);
    // Without a form only the base's value changes.
    if (!FForm) return;
    ShowFeedTexts();
    FForm->FeedKnobber->SetValue(Value);
}

void TControlPanelStd::SetSpeedOverride(int32_t Value) {
    TBasicControlPanel::SetSpeedOverride(Value);
    if (!FForm) return;
    ShowSpeedTexts();
    FForm->SpeedKnobber->SetValue(Value);
}

void TControlPanelStd::SetFeedRate(int32_t Value) {
    TBasicControlPanel::SetFeedRate(Value);
    ShowFeedTexts();
    // The jog feed control follows the rate in continuous jog only, so feeds set in other modes
    // leave it where the operator put it.
    if (FMachineMode == modeJog) FForm->SetJogFeedPosition(Value);
}

void TControlPanelStd::SetSpeedRate(int32_t Value) {
    TBasicControlPanel::SetSpeedRate(Value);
    ShowSpeedTexts();
    FForm->SpindleSpeedKnobber->SetValue(Value);
}

void TControlPanelStd::ShowFeedTexts() {
    TControlPanelStdForm& f = *FForm;
    // The actual feed is a fraction and is rounded for the integer formatter; the status line
    // below shows the commanded rate, which is already whole.
    SetTextAndHint(f.ActFeed, "F:" + IntToStrU(static_cast<int32_t>(std::lround(FActFeed)), FUnits) + " " +
                                  FeedDisplayType);
    SetTextAndHint(f.StatusFeed, "F:" + IntToStrU(FFeedRate, FUnits) + " " + FeedDisplayType);
}

void TControlPanelStd::ShowSpeedTexts() {
    TControlPanelStdForm& f = *FForm;
    // An external speed pot without Speed_Pot means the actual speed cannot be given, so question
    // marks stand in for it. The commanded speed is still shown, and missing machine data counts
    // as known.
    const bool unknown = FMachData != nullptr && FMachData->Machine_Capability.ExternalSpeedPot &&
                         !FMachData->Machine_Capability.Speed_Pot;
    SetTextAndHint(f.ActSpeed, unknown ? std::string("S: ???? RPM")
                                       : "S:" + std::to_string(std::lround(FActSpeed)) + " RPM");
    SetTextAndHint(f.StatusSpeed, "S:" + std::to_string(FSpeedRate) + " RPM");
}

void TControlPanelStd::ShowHDTexts() {
    TControlPanelStdForm& f = *FForm;
    f.HCodeDisp->setText(Q("H" + std::to_string(FHNumber) + ": " + FloatToStrU(FHvalue, FUnits) + " "));
    f.DCodeDisp->setText(Q("D" + std::to_string(FDNumber) + ": " + FloatToStrU(FDvalue, FUnits) + " "));
}

void TControlPanelStd::SetToolNumber(int32_t Value) {
    TBasicControlPanel::SetToolNumber(Value);
    FForm->SetToolNumber(Value);
}

void TControlPanelStd::SetAirPressure(bool AirPressure) {
    TBasicControlPanel::SetAirPressure(AirPressure);
    // The base updates FMachStatuses first, and the form then redraws from the whole set rather
    // than from this one flag. SetEstop and SetSafe work the same way.
    FForm->UpdateMachStatus(FMachStatuses);
}

void TControlPanelStd::SetEstop(bool Estop) {
    TBasicControlPanel::SetEstop(Estop);
    FForm->UpdateMachStatus(FMachStatuses);
}

void TControlPanelStd::SetSafe(bool Safe) {
    TBasicControlPanel::SetSafe(Safe);
    FForm->UpdateMachStatus(FMachStatuses);
}

// This panel does not show the name, nor does it pass it on to the base.
void TControlPanelStd::SetWorkOffsetName(const std::string&) {}

void TControlPanelStd::SetCycleState(TCycleState NewCycleState) {
    TBasicControlPanel::SetCycleState(NewCycleState);
    if (FForm) FForm->SetCycleState(NewCycleState);
}

void TControlPanelStd::SetSingleStep(bool Value) {
    TBasicControlPanel::SetSingleStep(Value);
    // Any single-step notification, on or off, ends a running turbo mode: the button is released
    // and the change is announced.
    if (!FTurboMode) return;
    FForm->Turbo->setChecked(false);
    TurboModeChange(false);
}

void TControlPanelStd::SetIsReal(bool MachineIsReal) {
    TBasicControlPanel::SetIsReal(MachineIsReal);
    TControlPanelStdForm& f = *FForm;
    const TMachine_Capability* caps = FMachData != nullptr ? &FMachData->Machine_Capability : nullptr;
    // A pot on the real machine takes over from the knob on screen. A simulated machine, or one
    // without machine data, keeps the knob usable.
    f.FeedKnobber->SetKnobEnabled(!(MachineIsReal && caps != nullptr && caps->Feed_pot));
    const bool speedPot = MachineIsReal && caps != nullptr && caps->Speed_Pot;
    f.SpeedKnobber->SetKnobEnabled(!speedPot);
    // speedPot is also false for a simulated machine, so an external pot hides the speed controls
    // there too.
    if (!speedPot && caps != nullptr && caps->ExternalSpeedPot) {
        f.SpeedKnob->hide();
        f.SpeedKnobCaption->hide();
        f.SpindleSpeed->hide();
    }
    f.MachineIsreal = MachineIsReal;
    f.MachineConnected();
}

void TControlPanelStd::SetGoneIdle(int32_t) {
    FForm->GoneIdle();
}

void TControlPanelStd::SetFourthAxis(bool Value) {
    TBasicControlPanel::SetFourthAxis(Value);
    if (!FForm) return;
    TControlPanelStdForm& f = *FForm;
    // Read after the base call, so the captions use the letter the base holds at that point.
    const QString letter = Q(FFourthAxisChar);
    f.IVLetter->setText(letter);
    f.IVLetter2->setText(letter);
    f.IVHome->setText(letter + " Home");
    f.IVOffsetButt->setText(letter + " Offset");
    f.SetFourthAxis(Value);
}

void TControlPanelStd::SetMCodeExecuted(int32_t MCode) {
    TControlPanelStdForm& f = *FForm;
    f.McodeDisp->setText(QString("M: %1 ").arg(MCode));
    // The buttons follow the executed code, so changes made by a program show up as well as those
    // made by hand. M0, M5 and M6 clear the spindle state and leave the coolant alone, while M30
    // clears both. Codes not listed change only the readout. CoolantOn must be set along with the
    // coolant button so that the two agree.
    switch (MCode) {
    case 3:
    case 4:
        f.SpindleLamp->show();
        f.Speed_button->setChecked(true);
        break;
    case 0:
    case 5:
    case 6:
        f.SpindleLamp->hide();
        f.Speed_button->setChecked(false);
        break;
    case 30:
        f.SpindleLamp->hide();
        f.Speed_button->setChecked(false);
        f.Coolant->setChecked(false);
        f.CoolantOn = false;
        break;
    case 7:
    case 8:
    case 13:
    case 14:
        f.Coolant->setChecked(true);
        f.CoolantOn = true;
        break;
    case 9:
    case 15:
        f.Coolant->setChecked(false);
        f.CoolantOn = false;
        break;
    default:
        break;
    }
}

void TControlPanelStd::SetDisableControls(int32_t Value) {
    TBasicControlPanel::SetDisableControls(Value);
    // Any value other than 0 disables the whole form, not single controls.
    FForm->setEnabled(Value == 0);
}

void TControlPanelStd::CPLFormFocus(void*) {
    FForm->raise();
    FForm->FocusWindow();
}

void TControlPanelStd::HasNotHomed() {
    TBasicControlPanel::HasNotHomed();
    TControlPanelStdForm& f = *FForm;
    // While waitMachineTimer runs, the home buttons keep their state; the lamps below go out
    // either way, the fourth axis included.
    if (!f.waitMachineTimer->Enabled())
        for (QPushButton* b : {f.XHome, f.YHome, f.ZHome, f.BothHome})
            b->setEnabled(true);
    for (int a : {axis_X, axis_Y, axis_Z, axis_IV})
        f.SetLamp(a, false);
}

void TControlPanelStd::ChangeReadOut() {
    FForm->CoordButtonClick();
}

void TControlPanelStd::SetHValues(int32_t HNumber, double HValue) {
    TBasicControlPanel::SetHValues(HNumber, HValue);
    ShowHDTexts();
}

void TControlPanelStd::SetDValues(int32_t DNumber, double DValue) {
    TBasicControlPanel::SetDValues(DNumber, DValue);
    ShowHDTexts();
}

void TControlPanelStd::ToggleTurboMode() {
    TBasicControlPanel::ToggleTurboMode();
    FForm->Turbo->setChecked(FTurboMode);
    TurboModeChange(FTurboMode);
}

void TControlPanelStd::RefreshMaterials() {
    if (Materials == nullptr) return;
    QComboBox* selector = FForm->MaterialSelector;
    selector->clear();
    // Materials are numbered from 1 and combo box rows from 0, which is why the selection below
    // subtracts 1: material 3 is row 2.
    for (int32_t n = 1; n <= Materials->Count(); ++n)
        selector->addItem(Q(Materials->GetItemData(n)->Description()));
    selector->setCurrentIndex(Materials->CurrentIndex() - 1);
    MatOverrideChanged();
}

void TControlPanelStd::InputStatus(int32_t InputValues) {
    if (!FForm) return;
    TControlPanelStdForm& f = *FForm;
    // The home switch indicators are updated only while the home page is in front.
    if (f.CurrentPage() != TControlPanelStdForm::pgHome) return;
    // Bits 12, 13 and 14 drive the three indicators in order: 0x5000 has bits 12 and 14 set, so
    // the first and third are shown and the second is hidden.
    for (int a = 0; a < 3; ++a)
        f.HomeSwitch[static_cast<size_t>(a)]->setVisible((InputValues >> (12 + a)) & 1);
}

// ---------------------------------------------------------------------------------------------------
// Window events

void TControlPanelStd::ModeChangeClick(int32_t Mode) {
    // Clicks on a mode are ignored while a cycle runs, so the mode cannot change under a moving
    // program.
    if (FCycleState == csRunning) return;
    RequestModeChange(static_cast<TMachineMode>(Mode));
}

void TControlPanelStd::JogDown(TJogKeys Jog) {
    RequestJogAxis(Jog);
}

void TControlPanelStd::JogUp() {
    // An incremental step has a set length, so releasing the key must not cut it short; in home
    // mode a release sends no stop either. In other modes the release is what ends the motion.
    if (FMachineMode == modeIncJog || FMachineMode == modeHome) return;
    SendRequest(rJogStop);
}

void TControlPanelStd::HomeClick(int32_t Axis) {
    HomeAnAxis(Axis);
}

void TControlPanelStd::SecretHomeClick() {
    // Overriding homing lets the machine run without knowing where it is: only with the password.
    if (!OnCheckPassword || OnCheckPassword() != 1) return;
    SendRequest(rHomeOverride);
}

void TControlPanelStd::FeedSpeedChange(TGLKnob* Knob) {
    const double value = Knob->Value();
    // The knob's Tag tells what was turned: 1 and 4 are feed and speed rates, 3 and 6 their
    // overrides.
    switch (Knob->Tag) {
    case 1: {
        // The rate is rounded after conversion, so it is whole in millimetres: 10 inches per
        // minute gives 254, and 0.5 gives 12.7, rounded to 13.
        const long double feed = std::round(FUnits == Inch ? value * 25.4 : value);
        RequestSpeedFeedChange(rFeedMan, feed);
        break;
    }
    case 3:
        // The base version is called on purpose: this class's override would also set the knob
        // that the operator is turning. The stored percentage is rounded while the request carries
        // the exact value, so 87.6 is stored as 88 but sent as 87.6.
        TBasicControlPanel::SetFeedOverride(static_cast<int32_t>(std::lround(value)));
        ShowFeedTexts();
        RequestSpeedFeedChange(rFeedOverride, value);
        break;
    case 4:
        RequestSpeedFeedChange(rSpeedMan, std::round(value));
        break;
    case 6:
        TBasicControlPanel::SetSpeedOverride(static_cast<int32_t>(std::lround(value)));
        ShowSpeedTexts();
        RequestSpeedFeedChange(rSpeedOverride, value);
        break;
    default:
        break;
    }
}

void TControlPanelStd::IncAmountChange(double Value) {
    // FIncAmount is always in millimetres: 0.1 typed in inches is stored as 2.54.
    FIncAmount = FUnits == Inch ? Value * 25.4 : Value;
    RequestIncAmountChanged();
}

void TControlPanelStd::IVOffsetChanged() {
    // The offset goes straight into the shared converter, and the position request that follows
    // brings the readouts up to date with it.
    if (FConvert != nullptr) FConvert->IVOffset = FForm->IVOffset->GetValueFloat();
    RequestPositionUpdate(this);
}

void TControlPanelStd::TurboMouseDown(bool Down) {
    TurboModeChange(Down);
}

void TControlPanelStd::MatOverrideChanged() {
    TControlPanelStdForm& f = *FForm;
    const bool on = f.MaterialOverride->isChecked();
    // Done before the check for materials, so the panel opens and closes even with an empty list.
    f.MaterialPanel->setVisible(on);
    if (Materials == nullptr || Materials->Count() == 0) return;
    // The combo box gives -1 when nothing is selected, and the list then keeps its current
    // material.
    if (f.MaterialSelector->currentIndex() >= 0)
        Materials->SetCurrentIndex(f.MaterialSelector->currentIndex() + 1);
    const TMaterialData* material = Materials->CurrentData();
    if (on)
        MatOverrideChange(static_cast<int32_t>(std::lround(material->Speed())), material->Feed());
    else
        MatOverrideChange(0, 0);
    // The material's feed and speed are shown whether the override is on or off; switching it off
    // only sends zeros in their place.
    f.MatFeed->setText(Q(FloatToStrU(material->Feed(), FUnits)));
    f.MatSpeed->setText(QString::number(std::lround(material->Speed())));
}
