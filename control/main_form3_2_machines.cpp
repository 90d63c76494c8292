// The main window's machine choice, the legacy machines and the machine list.
#include "control/MachineDisk.h"
#include "control/SelectMachineForm.h"
#include "control/base.h"
#include "control/main_form3_2.h"
#include "controllers/MintFind.h"
#include "core/MachineFile.h"
#include "core/MaterialList.h"
#include "core/NetUtils.h"
#include "core/OffsetBackup.h"
#include "core/Read_Machinedata_file.h"
#include "core/SpecialFolders.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ShowModal.h"
#include "platform/win/WinPaths.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Hands out the shared settings object itself, so values written through it are seen by other
// users of NetUtil. The methods that change the active machine call UpdateMemINI after their
// writes.
vcl::TMemIniFile& Ini() {
    return *NetUtil->MainIni;
}

constexpr const char* kDefaults = "Default Settings";

// Gives an empty string while there is no core or no machine data. AddToMachList takes that as a
// reason to refuse.
std::string ListPath(TBaseForm* core) {
    return core && core->MachData ? MachineListPath(core->MachData->Settings) : std::string();
}

} // namespace

// One index covers two lists: values below 100 point into MachineNameList, values from 100 up into
// LegacyMachineList. Index 2 is the third listed machine, 102 the third legacy one. An index
// outside its list gives an empty name instead of failing.
std::string TMillingMainForm::CurrentMachineName() const {
    if (CurrentMachineIndex >= 100) {
        const int i = CurrentMachineIndex - 100;
        return i < LegacyMachineList.Count() ? LegacyMachineList[i] : std::string();
    }
    return CurrentMachineIndex >= 0 && CurrentMachineIndex < MachineNameList.Count()
               ? MachineNameList[CurrentMachineIndex]
               : std::string();
}

// Collects the .ini files in the first listed machine's folder whose names are not in
// MachineNameList. With no listed machines it returns before the clear, so the earlier legacy list
// is kept.
void TMillingMainForm::CreateLegacyMachList() {
    if (MachineNameList.Count() == 0 || MachineDirList.Count() == 0) return;
    LegacyMachineList.Clear();
    const std::string listPath = ListPath(core.get());
    // Only the first machine's folder is scanned, with the folder of the list file given as the
    // base for resolving it.
    const std::string folder = win::ResolvePath(MachineDirList[0], vcl::ExtractFilePath(listPath));
    std::error_code ec;
    std::vector<std::string> found;
    // The error_code forms keep a missing or unreadable folder from throwing: the loop ends and
    // whatever was found so far is used.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (vcl::UpperCase(it->path().extension().string()) != ".INI") continue;
        // Names are compared and stored in upper case, so "Mill2.ini" becomes "MILL2" and matches
        // a listed "mill2".
        const std::string name = vcl::UpperCase(it->path().stem().string());
        bool listed = false;
        for (int i = 0; i < MachineNameList.Count() && !listed; ++i)
            listed = vcl::UpperCase(MachineNameList[i]) == name;
        if (!listed) found.push_back(name);
    }
    // Directory order is unspecified. Sorting gives the same files the same positions each time,
    // which matters because a legacy machine is addressed as 100 plus its position.
    std::sort(found.begin(), found.end());
    for (const std::string& n : found)
        LegacyMachineList.Add(n);
}

void TMillingMainForm::SelectMachineNow(bool JustInstalled) {
    // The disk question is asked only right after an installation. A disk that was read has
    // already activated its machine, so the selection dialog is skipped; answering no, or a failed
    // read, falls through to the dialog.
    if (JustInstalled &&
        vcl::MessageDlg(
            "Do you have a machine personality disk ?\r(Usually only required if you have a none-standard "
            "Morvane machine)",
            vcl::mtConfirmation, vcl::mbYesNo) == vcl::mrYes &&
        ReadTheMachineDisk())
        return;
    if (MachineNameList.Count() == 0) return;
    // The dialog is built once and reused, so the lists, index and program name are handed over
    // again before each showing.
    if (!SelectMachine) SelectMachine = std::make_unique<TSelectMachine>(this);
    TSelectMachine& dialog = *SelectMachine;
    dialog.OnBackupOffsets = [this] {
        if (!core) return;
        SelectMachine->SetBackedUp(false);
        // The tick shows only when the backup file was really written.
        const std::string file =
            OffsetBackup::BackupFolder() + OffsetBackup::BackupFileName(CurrentMachineName(), core->MachSNO);
        // The first time is valid only if ec stays clear, which also tells whether a backup
        // existed before the event. Afterwards a new file counts as written, and an old one counts
        // only if its time changed.
        std::error_code ec;
        const auto before = fs::last_write_time(file, ec);
        const bool existed = !ec;
        core->BackupOffsetsEvent(CurrentMachineName());
        const auto after = fs::last_write_time(file, ec);
        SelectMachine->SetBackedUp(!ec && (!existed || after != before));
    };
    // Kept to decide after the dialog whether the machine really changed.
    const int32_t previous = CurrentMachineIndex;
    dialog.MachineNameList = &MachineNameList;
    dialog.LegacyMachineList = &LegacyMachineList;
    dialog.MachineDirList = &MachineDirList;
    dialog.CurrentMachineIndex = CurrentMachineIndex;
    dialog.ExeName = NetUtil->get_EXE_Name();
    const bool ok = vclui::ShowModal(dialog) == QDialog::Accepted;
    // Cancelling leaves the index, the settings and the "JustInstalled" entry as they were.
    if (!ok) return;
    CurrentMachineIndex = dialog.CurrentMachineIndex;
    if (JustInstalled) Ini().WriteString(kDefaults, "JustInstalled", "FALSE");
    // The name is stored, not the index, because positions can shift when machines are added.
    // CurrentMachineIndex must already hold the new choice, since CurrentMachineName reads it.
    Ini().WriteString(kDefaults, "Active Machine", CurrentMachineName());
    if (core && core->MachData) core->MachineParamsChanged();
    RefreshCaption();
    NetUtil->UpdateMemINI();
    // Offsets are restored only for a different machine or a fresh installation, after the new
    // parameters have been taken over. Choosing the same machine again leaves the current offsets
    // alone.
    if (CurrentMachineIndex != previous || JustInstalled) {
        if (core) core->RestoreOffsetsNow();
    }
}

// Makes a machine current by name, ignoring case, and adds it to the lists in memory if it is
// unknown. Unlike SelectMachineNow it shows no dialog and restores no offsets.
void TMillingMainForm::ActivateNewMachine(const std::string& Name) {
    const std::string name = vcl::UpperCase(Name);
    int found = -1;
    for (int i = 0; i < MachineNameList.Count() && found < 0; ++i)
        if (vcl::UpperCase(MachineNameList[i]) == name) found = i;
    if (found < 0) {
        // Both lists grow together because one index addresses a machine's name and its folder.
        // The empty folder keeps them aligned.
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

// Registers a definition file under its own stem, in the list file and in memory, then records the
// controller program in the definition. It returns false, with nothing written, if the name or
// list path is empty or the name is already listed.
bool TMillingMainForm::AddToMachList(const std::string& MachineIni, const std::string& MintFile) {
    const std::string name = vcl::UpperCase(fs::path(MachineIni).stem().string());
    const std::string listPath = ListPath(core.get());
    if (name.empty() || listPath.empty()) return false;
    vcl::TMemIniFile list(listPath);
    vcl::TStringList names;
    // Duplicates are looked for in the list file itself, not in MachineNameList, which may hold
    // names that were only added in memory.
    list.ReadSection("Millers", names);
    for (int i = 0; i < names.Count(); ++i)
        if (vcl::UpperCase(names[i]) == name) return false;
    const std::string folder = vcl::IncludeTrailingPathDelimiter(vcl::ExtractFilePath(MachineIni));
    list.WriteString("Millers", name, folder);
    list.UpdateFile();
    MachineNameList.Add(name);
    MachineDirList.Add(folder);
    // The program path goes into the machine's own definition file, not into the list file.
    vcl::TMemIniFile definition(MachineIni);
    definition.WriteString("Communications", "Mint File", MintFile);
    definition.UpdateFile();
    return true;
}

// ---- Machine disks ---------------------------------------------------------------------------------

namespace {

// Creates the folder as a side effect and returns it with a trailing slash, so callers can append
// a file name directly.
std::string MakerFolder(const std::string& base) {
    std::string folder = vcl::IncludeTrailingPathDelimiter(base) + "Morvane/";
    vcl::ForceDirectories(folder);
    return folder;
}

bool CopyOver(const std::string& from, const std::string& to) {
    std::error_code ec;
    // A failure here is not reported separately; the result of the copy below decides what the
    // caller gets.
    fs::create_directories(fs::path(to).parent_path(), ec);
    std::string target;
    return OffsetBackup::CopyBackup(from, fs::path(to).parent_path().string(),
                                    fs::path(to).filename().string(), target);
}

// The controller program's new name: the first occurrence of its base part (before the first ".")
// becomes the machine name, or the machine name + "_4Axis" for a four-axis program.
std::string ProgramCopyName(const std::string& entry, const std::string& machine) {
    // With machine "ROUTER", "Mill.v2.mnt" has the base "Mill" and becomes "ROUTER.v2.mnt", while
    // "Mill_4Axis.mnt" becomes "ROUTER_4Axis.mnt". An entry that starts with a dot has an empty
    // base and is returned unchanged.
    const std::string base = entry.substr(0, entry.find('.'));
    const std::string upper = vcl::UpperCase(base);
    const std::string replacement = upper.find("_4AXIS") != std::string::npos ? machine + "_4Axis" : machine;
    const size_t at = vcl::UpperCase(entry).find(upper);
    if (base.empty() || at == std::string::npos) return entry;
    return entry.substr(0, at) + replacement + entry.substr(at + base.size());
}

} // namespace

// Fills the disk dialog with the offset, definition and material files, followed by the controller
// programs that belong to the machine.
void TMillingMainForm::CreateMachineDiskClick() {
    if (!core || !core->MachData) return;
    TMachineDiskForm dialog(this);
    dialog.FReadMode = false;
    dialog.NameEdit->setText(QString::fromStdString(core->MachData->machine));
    dialog.FileList.Add(core->FWorkOffsetFile);
    dialog.FileList.Add(core->MachData->Machine_ini_name);
    dialog.FileList.Add(core->FMaterialFile);
    const std::string mint = core->MachData->Communications.Mint_File;
    if (!mint.empty()) {
        const fs::path folder = fs::path(mint).parent_path();
        const std::string base = vcl::UpperCase(fs::path(mint).stem().string());
        // One pass per extension puts the .MNT files ahead of the .MEX files, each group sorted by
        // path.
        for (const char* ext : {".MNT", ".MEX"}) {
            std::vector<std::string> found;
            std::error_code ec;
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                const std::string name = vcl::UpperCase(it->path().filename().string());
                // The base is matched as a prefix, so "MILL" picks up both "MILL.MNT" and
                // "MILL_4AXIS.MNT".
                if (name.rfind(base, 0) == 0 && vcl::UpperCase(it->path().extension().string()) == ext)
                    found.push_back(it->path().string());
            }
            std::sort(found.begin(), found.end());
            for (const std::string& f : found)
                dialog.FileList.Add(f);
        }
    }
    dialog.FOnCreateDisk = [](void*) {};
    vclui::ShowModal(dialog);
}

void TMillingMainForm::ReadMachineDiskClick() {
    ReadTheMachineDisk();
}

// Unpacks a machine disk into a temporary folder, installs each file by its extension, then lists
// and activates the machine. True means the machine was activated.
bool TMillingMainForm::ReadTheMachineDisk() {
    TMachineDiskForm dialog(this);
    dialog.FReadMode = true;
    if (vclui::ShowModal(dialog) != QDialog::Accepted) return false;
    // The machine is named after the cabinet file: "router.cab" gives "ROUTER".
    const std::string machine = vcl::UpperCase(fs::path(dialog.CABFile.CABFile).stem().string());
    // This must come before the temporary path is built, because the name becomes part of a folder
    // that is deleted with all its contents.
    if (!IsBareFileName(machine)) {
        vcl::MessageDlg("The machine disk's name cannot be used as a machine name: " + machine, vcl::mtError,
                        {vcl::mbOK});
        return false;
    }
    const std::string temp =
        vcl::IncludeTrailingPathDelimiter(GetTempDir()) + "machine-disk-" + machine + "/";
    std::error_code ec;
    // Leftovers of an earlier read would otherwise pass the file check below as files from this
    // disk.
    fs::remove_all(temp, ec);
    fs::create_directories(temp, ec);
    dialog.CABFile.TargetPath = temp;
    // Only bare names become file names; anything with a folder or ".." is left on the disk.
    TCABFileContents& listed = dialog.CABFile.CABFileContents();
    bool any = false;
    for (int i = 0; i < listed.Count(); ++i) {
        listed.Items(i).Selected = IsBareFileName(listed.Items(i).Name);
        any = any || listed.Items(i).Selected;
    }
    // With nothing selected the extraction is skipped, and the missing definition is reported
    // further down.
    if (any && !dialog.CABFile.ExtractSelected()) {
        vcl::MessageDlg("Cannot read the machine disk: " + dialog.CABFile.CABFile, vcl::mtError, {vcl::mbOK});
        return false;
    }
    const std::string common = MakerFolder(NetUtil->AppDataAllUsers());
    const std::string user = MakerFolder(GetFolder(fiAppData));
    std::string definition, mintCopy;
    TCABFileContents& contents = dialog.CABFile.CABFileContents();
    for (int i = 0; i < contents.Count(); ++i) {
        const std::string entry = contents.Items(i).Name;
        // The contents still list the entries that were not selected, so the name test is repeated
        // before a path is built from one.
        if (!IsBareFileName(entry)) continue;
        const std::string extracted = temp + entry;
        if (!vcl::FileExists(extracted)) continue;
        const std::string ext = vcl::UpperCase(vcl::ExtractFileExt(entry));
        if (ext == ".MAT") {
            const std::string copy = user + entry;
            // Materials are loaded from the user's copy, not from the temporary file, which is
            // deleted at the end.
            if (CopyOver(extracted, copy) && core && core->Materials)
                core->Materials->LoadFrom(copy, machine);
        } else if (ext == ".MOF") {
            // Offsets are read straight from the temporary folder, so this has to happen before
            // that folder is removed.
            if (core) core->RestoreOffsetsFrom(extracted);
        } else if (ext == ".INI") {
            // Only remembered here, because the program path to be written into it may come from a
            // later entry. If there are several .INI files, the last one is used.
            definition = extracted;
        } else if (ext == ".MNT" || ext == ".MEX") {
            // The program folder is shared by every machine and read-only once installed.
            const std::string copy = common + ProgramCopyName(entry, machine);
            // Both kinds of program are copied, but only a .MNT without "_4AXIS" in its name
            // becomes the machine's "Mint File".
            if (CopyOver(extracted, copy) && ext == ".MNT" &&
                vcl::UpperCase(entry).find("_4AXIS") == std::string::npos)
                mintCopy = copy;
        }
    }
    if (definition.empty()) {
        vcl::MessageDlg("The machine disk holds no machine definition (.INI): no machine was activated.",
                        vcl::mtWarning, {vcl::mbOK});
        fs::remove_all(temp, ec);
        return false;
    }
    // The file is named after the machine, so the name AddToMachList takes from the stem is the
    // one activated below.
    const std::string installed = common + "ConfigM/" + machine + ".ini";
    if (!CopyOver(definition, installed)) {
        vcl::MessageDlg("Cannot write to: " + installed + " Check permissions !", vcl::mtWarning,
                        {vcl::mbOK});
        fs::remove_all(temp, ec);
        return false;
    }
    // Listing comes before activation; otherwise ActivateNewMachine would add the name with an
    // empty folder. A false result, as for a machine already listed, does not stop the activation.
    AddToMachList(installed, mintCopy);
    fs::remove_all(temp, ec);
    ActivateNewMachine(machine);
    return true;
}

// Runs the automatic port search with the "Mach_output" command disabled, and stores the port that
// was found.
void TMillingMainForm::SearchformachineClick() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QAction* machine = Command("Mach_output");
    if (machine) machine->setEnabled(false);
    int32_t port = -1;
    {
        TMintFindForm finder(this);
        finder.Automatic = true;
        vclui::ShowModal(finder);
        port = finder.MachineComPort;
    }
    // The port starts at -1, and zero or less leaves the settings untouched. A found port goes
    // both into the live data and into the machine's stored values.
    if (port > 0 && core && core->MachData) {
        core->MachData->Communications.Com_Port = port;
        WriteActiveMachineValue("Communications", "Com Port", std::to_string(port));
    }
    QApplication::restoreOverrideCursor();
    if (machine) machine->setEnabled(true);
}
