// The main window's machine choice, the legacy machines and the machine list.
#include "control/SelectMachineForm.h"
#include "control/base.h"
#include "control/main_form3_2.h"
#include "core/NetUtils.h"
#include "core/OffsetBackup.h"
#include "core/Read_Machinedata_file.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ShowModal.h"
#include "platform/win/WinPaths.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

vcl::TMemIniFile& Ini() { return *NetUtil->MainIni; }

constexpr const char* kDefaults = "Default Settings";

std::string ListPath(TBaseForm* core) {
    return core && core->MachData ? MachineListPath(core->MachData->Settings) : std::string();
}

} // namespace

std::string TMillingMainForm::CurrentMachineName() const {
    if (CurrentMachineIndex >= 100) {
        const int i = CurrentMachineIndex - 100;
        return i < LegacyMachineList.Count() ? LegacyMachineList[i] : std::string();
    }
    return CurrentMachineIndex >= 0 && CurrentMachineIndex < MachineNameList.Count()
               ? MachineNameList[CurrentMachineIndex]
               : std::string();
}

void TMillingMainForm::CreateLegacyMachList() {
    if (MachineNameList.Count() == 0 || MachineDirList.Count() == 0) return;
    LegacyMachineList.Clear();
    const std::string listPath = ListPath(core.get());
    const std::string folder = win::ResolvePath(MachineDirList[0], vcl::ExtractFilePath(listPath));
    std::error_code ec;
    std::vector<std::string> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (vcl::UpperCase(it->path().extension().string()) != ".INI") continue;
        const std::string name = vcl::UpperCase(it->path().stem().string());
        bool listed = false;
        for (int i = 0; i < MachineNameList.Count() && !listed; ++i)
            listed = vcl::UpperCase(MachineNameList[i]) == name;
        if (!listed) found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    for (const std::string& n : found)
        LegacyMachineList.Add(n);
}

void TMillingMainForm::SelectMachineNow(bool JustInstalled) {
    if (MachineNameList.Count() == 0) return;
    if (!SelectMachine) SelectMachine = std::make_unique<TSelectMachine>(this);
    TSelectMachine& dialog = *SelectMachine;
    dialog.OnBackupOffsets = [this] {
        if (!core) return;
        SelectMachine->SetBackedUp(false);
        // The tick shows only when the backup file was really written.
        const std::string file =
            OffsetBackup::BackupFolder() + OffsetBackup::BackupFileName(CurrentMachineName(), core->MachSNO);
        std::error_code ec;
        const auto before = fs::last_write_time(file, ec);
        const bool existed = !ec;
        core->BackupOffsetsEvent(CurrentMachineName());
        const auto after = fs::last_write_time(file, ec);
        SelectMachine->SetBackedUp(!ec && (!existed || after != before));
    };
    const int32_t previous = CurrentMachineIndex;
    dialog.MachineNameList = &MachineNameList;
    dialog.LegacyMachineList = &LegacyMachineList;
    dialog.MachineDirList = &MachineDirList;
    dialog.CurrentMachineIndex = CurrentMachineIndex;
    dialog.ExeName = NetUtil->get_EXE_Name();
    const bool ok = vclui::ShowModal(dialog) == QDialog::Accepted;
    if (!ok) return;
    CurrentMachineIndex = dialog.CurrentMachineIndex;
    if (JustInstalled) Ini().WriteString(kDefaults, "JustInstalled", "FALSE");
    Ini().WriteString(kDefaults, "Active Machine", CurrentMachineName());
    if (core && core->MachData) core->MachineParamsChanged();
    RefreshCaption();
    NetUtil->UpdateMemINI();
    if (CurrentMachineIndex != previous || JustInstalled) {
        if (core) core->RestoreOffsetsNow();
    }
}

void TMillingMainForm::ActivateNewMachine(const std::string& Name) {
    const std::string name = vcl::UpperCase(Name);
    int found = -1;
    for (int i = 0; i < MachineNameList.Count() && found < 0; ++i)
        if (vcl::UpperCase(MachineNameList[i]) == name) found = i;
    if (found < 0) {
        MachineNameList.Add(name);
        MachineDirList.Add("");
        found = MachineNameList.Count() - 1;
    }
    CurrentMachineIndex = found;
    Ini().WriteString(kDefaults, "Active Machine", MachineNameList[found]);
    if (core && core->MachData) core->MachineParamsChanged();
    RefreshCaption();
    NetUtil->UpdateMemINI();
}

bool TMillingMainForm::AddToMachList(const std::string& MachineIni) {
    const std::string name = vcl::UpperCase(fs::path(MachineIni).stem().string());
    const std::string listPath = ListPath(core.get());
    if (name.empty() || listPath.empty()) return false;
    vcl::TMemIniFile list(listPath);
    vcl::TStringList names;
    list.ReadSection("Millers", names);
    for (int i = 0; i < names.Count(); ++i)
        if (vcl::UpperCase(names[i]) == name) return false;
    const std::string folder = vcl::IncludeTrailingPathDelimiter(vcl::ExtractFilePath(MachineIni));
    list.WriteString("Millers", name, folder);
    list.UpdateFile();
    MachineNameList.Add(name);
    MachineDirList.Add(folder);
    vcl::TMemIniFile definition(MachineIni);
    definition.WriteString("Communications", "Mint File", "");
    definition.UpdateFile();
    return true;
}
