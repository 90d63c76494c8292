// TControlPanelStd: the standard operator panel of the milling control: it turns the actions on its
// window into machine requests and shows the machine's notifications in the window.
#pragma once

#include "core/BasicControlPanel.h"
#include "platform/rtl/StringList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QMainWindow;

class QWidget;
class TControlPanelStdForm;
class TGLKnob;

class TControlPanelStd : public TBasicControlPanel {
public:
    // The window docks on Owner's right when Owner is a main window.
    explicit TControlPanelStd(QWidget* Owner);
    ~TControlPanelStd() override;

    vcl::TStringList MemoContents; // the MDI text while the panel is outside MDI mode
    std::string FeedDisplayType;
    // The settings password (1 right); unset refuses.
    std::function<int32_t()> OnCheckPassword;

    TControlPanelStdForm* Form() const { return FForm.get(); }

    // ---- Notifications ------------------------------------------------------------------------
    void MachineModeChanged(TMachineMode NewMode) override;
    void MachPosChanged(TMachinePosition& NewPos) override;
    void SetUnits(TUnits NewUnits) override;
    void SetHomed(int32_t Axis) override;
    void SetFeedOverride(int32_t Value) override;
    void SetSpeedOverride(int32_t Value) override;
    void SetFeedRate(int32_t Value) override;
    void SetSpeedRate(int32_t Value) override;
    void SetToolNumber(int32_t Value) override;
    void SetAirPressure(bool AirPressure) override;
    void SetWorkOffsetName(const std::string& Value) override;
    void SetCycleState(TCycleState NewCycleState) override;
    void SetSingleStep(bool Value) override;
    void SetEstop(bool Estop) override;
    void SetSafe(bool Safe) override;
    void SetIsReal(bool MachineIsReal) override;
    void SetGoneIdle(int32_t Idle) override;
    void SetFourthAxis(bool Value) override;
    void SetMCodeExecuted(int32_t MCode) override;
    void SetDisableControls(int32_t Value) override;
    void CPLFormFocus(void* Sender) override;
    void Initialise() override;
    void HasNotHomed() override;
    void ChangeReadOut() override;
    void SetHValues(int32_t HNumber, double HValue) override;
    void SetDValues(int32_t DNumber, double DValue) override;
    void ToggleTurboMode() override;
    void RefreshMaterials() override;
    void InputStatus(int32_t InputValues) override;

    // ---- Window events ------------------------------------------------------------------------
    void ModeChangeClick(int32_t Mode);
    void JogDown(TJogKeys Jog);
    void JogUp();
    void HomeClick(int32_t Axis);
    void FeedSpeedChange(TGLKnob* Knob);
    void IncAmountChange(double Value);
    void IVOffsetChanged();
    void TurboMouseDown(bool Down);
    void MatOverrideChanged();
    // The unmarked panel's double click: the home override, behind the settings password.
    void SecretHomeClick();

    // The first and second line of the fourth-axis readout for a position in degrees.
    static std::string FourthAxisText(double Degrees);
    static std::string FoldedFourthAxisText(double Degrees);

private:
    static void KeepOnScreen(QMainWindow& Main);
    void ShowFeedTexts();
    void ShowSpeedTexts();
    void ShowHDTexts();
    void LeaveMDI();
    void EnterMDI();

    std::unique_ptr<TControlPanelStdForm> FForm;
    std::unique_ptr<TMDIInput> FMDIInput;
};
