// The control core: the settings password and the machine-parameters command.
#include "control/base.h"

#include "core/NewPassword.h"
#include "core/Read_Machinedata_file.h"
#include "platform/app/Dialogs.h"

int32_t TBaseForm::CheckPassword() {
    // "Under Inspection" is the service switch: the parameters are open without a question.
    const int32_t result = MachData->Machine_Capability.Under_Inspection ? vcl::mrOk : AskSettingsPassword();
    PasswordAlreadyEntered = result == vcl::mrOk;
    if (!PasswordAlreadyEntered) vcl::ShowMessage("Password Incorrect !\rYou may not change any parameters");
    return result;
}

int32_t TBaseForm::CheckPasswordOnce() {
    return PasswordAlreadyEntered ? vcl::mrOk : CheckPassword();
}

void TBaseForm::SetupClick(void*) {
    const int32_t answer = CheckPassword();
    if (answer != vcl::mrOk && answer != vcl::mrNo) return;
    MachData->show(answer != vcl::mrOk);
    MachineParamsChanged();
}

void TBaseForm::MachineParamsChanged() {
    MachData->load_active_machine_data();
    setUpgeneral();
}
