// The control core's work offsets, tools and datums: every party is kept in step with the current
// work offset and tool, datums are set from the machine's present position, and the lists are saved
// to and restored from their file.
#include "control/base.h"
#include "fanuc/Fanuc21Screen.h"

#include "interpreter/ProgInfo.h"

#include "core/BasicControlPanel.h"
#include "core/BasicMachine.h"
#include <QApplication>
#include <QMenuBar>
#include <QObject>
#include <QWidget>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/FileUtils.h"
#include "core/MaterialEditor.h"
#include "core/MaterialList.h"
#include "core/NetUtils.h"
#include "core/OffsetBackup.h"
#include "core/Read_Machinedata_file.h"
#include "core/RestoreOffsetsDlg.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsetEditor.h"
#include "core/WorkOffsets.h"
#include "core/convert.h"
#include "interpreter/BasicOutput.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/ui/ChildWindows.h"
#include "platform/ui/ShowModal.h"
#include "platform/win/WinPaths.h"

namespace {

// Ends in a carriage return so that the file name added by the callers stands on a line of its
// own.
const std::string kNoWriteAccess = "You do not have permissions to write to the file:\r";

} // namespace

// ---------------------------------------------------------------------------------------------------
// Datums

bool TBaseForm::MachinePositionMM(TXYZPos& Position) const {
    // False means Position was not filled in, and both datum methods then return with their result
    // argument untouched. The converter is needed as well as the machine link, because the link
    // reports in machine units while the offsets are reckoned in the converted ones.
    if (!TheMachine || !Convert) return false;
    TheMachine->GetPosOnly(Position);
    Convert->FromMachineUnitsQuick(Position);
    return true;
}

// Works out where the current work offset must lie for the present position. In X and Y that is
// the position plus Offset: at X 120 with Offset -5 the result is 115. With SetCurrent false the
// value is merely reported through OffsetResult and the list stays as it is. An empty list, no
// position or an axis other than 0 to 2 leaves OffsetResult as the caller set it, so the caller
// should initialise it.
void TBaseForm::SetDatum(int32_t Axis, double Offset, bool SetCurrent, double& OffsetResult) {
    TXYZPos pos;
    if (WorkOffsets->Count() == 0 || !MachinePositionMM(pos)) return;
    TWorkOffsetData* offset = WorkOffsets->CurrentData();
    switch (Axis) {
    case 0:
        OffsetResult = Offset + pos.X;
        if (SetCurrent) offset->SetOffsetX(OffsetResult);
        break;
    case 1:
        OffsetResult = Offset + pos.Y;
        if (SetCurrent) offset->SetOffsetY(OffsetResult);
        break;
    case 2: {
        const TToolData* tool = ToolOffsets->Count() > 0 ? ToolOffsets->CurrentData() : nullptr;
        // The tool's length is taken out of Z so that the work offset does not depend on which
        // tool touched the surface. With Z at -80, Offset 0 and a tool of 50 the result is -130;
        // with no tools in the list the length counts as 0 and the result is -80.
        OffsetResult = pos.Z + Offset - (tool != nullptr ? tool->ZOffset() : 0.0);
        if (SetCurrent) offset->SetOffsetZ(OffsetResult);
        break;
    }
    default:
        break;
    }
    // Passing the current index gets the call past the index test in WorkOffsetChanged, so the new
    // datum reaches the converter, the machine and the displays just as a newly selected offset
    // does.
    if (SetCurrent) WorkOffsetChanged(WorkOffsets.get(), WorkOffsets->CurrentIndex());
}

// The counterpart of SetDatum for tool length, for Z alone: the work offset is taken as right and
// the tool's Z offset is found from it. With Z at -80, a work offset of -130 and Offset 0 the
// result is 50, the length that SetDatum took out in the same position. Offset is subtracted here,
// so 2 would give 48.
void TBaseForm::SetToolDatum(int32_t Axis, double Offset, bool SetCurrent, double& OffsetResult) {
    TXYZPos pos;
    if (Axis != 2 || ToolOffsets->Count() == 0 || !MachinePositionMM(pos)) return;
    const TWorkOffsetData* offset = WorkOffsets->Count() > 0 ? WorkOffsets->CurrentData() : nullptr;
    OffsetResult = pos.Z - (offset != nullptr ? offset->OffsetZ() : 0.0) - Offset;
    if (SetCurrent) ToolOffsets->CurrentData()->SetZOffset(OffsetResult);
}

void TBaseForm::ProbeToolLength() {
    if (TheMachine) TheMachine->ProbeToolLength();
}

// ---------------------------------------------------------------------------------------------------
// Keeping every party in step

void TBaseForm::WorkOffsetChanged(void*, int32_t Index) {
    // Brings the other parties up to date with the current work offset. The converter is set
    // first, before the machine and the displays are told to refresh.
    if (WorkOffsets->Count() == 0) return;
    const TWorkOffsetData* offset = WorkOffsets->CurrentData();
    Main().SetOffsetStatus(offset->Description);
    // A change to an offset that is not the current one stops here: the status text is refreshed,
    // but the converter and the machine keep the values they work with.
    if (Index != WorkOffsets->CurrentIndex() || !Convert) return;
    Convert->xOffset = offset->OffsetX();
    Convert->yOffset = offset->OffsetY();
    Convert->zOffset = offset->OffsetZ();
    // The flag is cleared while a program block selects G54 to G59 and while the offset editor is
    // being set up, so a notification raised then leaves the billet alone.
    if (ChangeBilletData) BilletDataChanged();
    if (TheMachine) {
        TheMachine->ForcePositionUpdate = true;
        if (MachineKind == mlSimulated) TheMachine->OffsetChanged();
    }
    if (ProgInfoForm) ProgInfoForm->UpdateOffsets();
    if (FanucScreen) FanucScreen->UpdateWorkOffsets();
}

// Runs when another tool is selected in the list. Whatever can refuse the change comes first, so
// that after ToolChangeFailed the converter, the control panel and the outputs have not been given
// the new tool's data from here.
void TBaseForm::ToolChanged(void*, int32_t Index) {
    // The real machine picks tools from the rack at the back plate's height: it must be confirmed.
    if (TheMachine && MachineKind == mlReal && Index != TheMachine->GetTool() &&
        !Main().CheckToolBackPlate(true)) {
        ToolOffsets->ToolChangeFailed();
        return;
    }
    // A link other than the real one is told to change tool at once, and the tool is read back
    // afterwards because that is how a refusal shows. The real link gets no SetTool call here. If
    // the machine already holds Index, both checks are passed over and just the data is refreshed.
    if (TheMachine && Index != TheMachine->GetTool() && MachineKind != mlReal) {
        TheMachine->SetTool(Index);
        if (TheMachine->GetTool() != Index) {
            ToolOffsets->ToolChangeFailed();
            return;
        }
    }
    ToolDataChanged(ToolOffsets.get(), Index);
    if (FOffsetEditor != nullptr) FOffsetEditor->UpdateToolTable();
}

// Hands out the data of a tool already chosen, without changing tools. The converter and the
// control panel take their values from the list's current tool, while the machine and the outputs
// are given Index, so a caller must pass the index of the current tool to keep them in agreement.
void TBaseForm::ToolDataChanged(void*, int32_t Index) {
    if (ToolOffsets->Count() == 0) return;
    const TToolData* tool = ToolOffsets->CurrentData();
    if (Convert) Convert->ToolZ_offset = tool->ZOffset();
    if (TheControlPanel != nullptr) {
        TheControlPanel->SetHValues(ToolOffsets->CurrentIndex(), tool->ZOffset());
        TheControlPanel->SetDValues(ToolOffsets->CurrentIndex(), tool->Diameter());
    }
    if (TheMachine) {
        TheMachine->SetupTooling(Index);
        TheMachine->ForcePositionUpdate = true;
        if (MachineKind == mlSimulated) TheMachine->OffsetChanged();
    }
    // Output slots may be empty, as an output exists only while it is in use.
    for (auto& output : Outputs)
        if (output) output->SetupTooling(Index);
    if (FanucScreen) FanucScreen->UpdateToolOffsets();
}

// The mode is remembered in FVRMode as well as passed on, because an offset editor opened later
// has to be given it too.
void TBaseForm::SetVROffsetMode(bool VRMode) {
    FVRMode = VRMode;
    WorkOffsets->SetVROffsets(VRMode);
    ToolOffsets->SetVROffsets(VRMode);
    ToolLibrary->SetVROffsets(VRMode);
    if (FOffsetEditor != nullptr) FOffsetEditor->SetVROffsets(VRMode);
}

// ---------------------------------------------------------------------------------------------------
// The offsets file

void TBaseForm::WorkPieceOffsetClick(void*) {
    // The button's state decides the direction: up closes the editor and saves, down opens it.
    // FOffsetsEdited is set before SaveOffsets because without it a file marked as damaged would
    // be skipped.
    if (!Main().ControlDown(mcOffsetsTools)) {
        FreeOffsetEditor();
        FOffsetsEdited = true; // closing the editor is the user's save, the library's edits included
        SaveOffsets();
        InitialiseMainForm();
        return;
    }
    // This is a warning and no refusal: the editor still opens, and the changes can be used for
    // the rest of the session.
    if (!ICanWriteToThisFile(FWorkOffsetFile))
        vcl::MessageDlg(kNoWriteAccess + FWorkOffsetFile + "\r\n\r\n" +
                            "Any changes you made will be lost the next time you start the software" + "\r" +
                            "Run program as Administrator to allow editing",
                        vcl::mtWarning, {vcl::mbOK});
    // A run without widgets (headless) has no editor window to show.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    // Held off until the editor is ready, so that offset notifications raised while it is set up
    // do not alter the billet. The earlier value is put back at the end, not simply true, in case
    // the caller had it switched off.
    const bool billet = ChangeBilletData;
    ChangeBilletData = false;
    if (FOffsetEditor == nullptr) {
        auto* editor = new TWorkOffsetEditor;
        FOffsetEditor = editor;
        // A sizeable MDI child without a close box: the "Offsets/Tools" button closes it. Its menu
        // merges into the main menu while it is the active child.
        OffsetEditorFrame = vclui::ShowMDIChild(editor, Main().SourceWindowOwner(), vclui::biMinMax);
        // When the editor was put inside a separate frame, its menus are merged from there and its
        // own menu bar is hidden, or the same menus would show twice.
        if (OffsetEditorFrame != editor) {
            vclui::SetMergeMenus(editor, {editor->OffsetsMenu});
            editor->MenuBar->hide();
        }
        // Covers an editor destroyed by something other than FreeOffsetEditor, such as its parent
        // window: both pointers are cleared, so the null tests elsewhere stay valid.
        QObject::connect(editor, &QObject::destroyed, [this] {
            OffsetEditorFrame = nullptr;
            FOffsetEditor = nullptr;
        });
        editor->OnRestoreOffsets = [this](void* Sender) { RestoreOffsetsClick(Sender); };
    }
    TWorkOffsetEditor& editor = *FOffsetEditor;
    // From here on the steps run at each opening, also for an editor that already exists. It works
    // directly on the core's lists through plain pointers, which remain the core's property and
    // must outlive it.
    editor.WorkOffsets = WorkOffsets.get();
    editor.ToolOffsets = ToolOffsets.get();
    editor.LibraryOffsets = ToolLibrary.get();
    editor.OnDatumNotify = [this](int32_t Axis, double Offset, bool SetCurrent, double& Result) {
        SetDatum(Axis, Offset, SetCurrent, Result);
    };
    editor.OnToolDatumNotify = [this](int32_t Axis, double Offset, bool SetCurrent, double& Result) {
        SetToolDatum(Axis, Offset, SetCurrent, Result);
    };
    editor.SetVROffsets(FVRMode);
    editor.MachineName = MachData ? MachData->machine : std::string();
    // A request for a certain page, 0 to 3, is used once and then reset to -1, so the next opening
    // does not jump there again.
    if (SetWorkOffsetPage >= 0 && SetWorkOffsetPage <= 3) {
        editor.SetCurrentPage(SetWorkOffsetPage);
        SetWorkOffsetPage = -1;
    }
    editor.Initialise();
    editor.SetUnits(currentUnits);
    if (!MachSNO.empty()) editor.MachSNO = MachSNO;
    OffsetEditorFrame->show();
    editor.show();
    ChangeBilletData = billet;
}

TWorkOffsetEditor* TBaseForm::OffsetEditor() const {
    return FOffsetEditor;
}

void TBaseForm::FreeOffsetEditor() {
    if (FOffsetEditor == nullptr) return;
    // The frame goes with the editor.
    delete FOffsetEditor;
    OffsetEditorFrame = nullptr;
    FOffsetEditor = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Backups

bool TBaseForm::BackupOffsetsTo(const std::string& FileName) {
    // An open editor makes the backup itself and its result is passed on as it is. The error
    // message below belongs to the case without an editor.
    if (FOffsetEditor != nullptr) return FOffsetEditor->BackupOffsetsTo(FileName);
    std::string error;
    if (OffsetBackup::BackupOffsetsTo(FileName, WorkOffsets.get(), ToolOffsets.get(), ToolLibrary.get(),
                                      error))
        return true;
    vcl::MessageDlg(error, vcl::mtWarning, {vcl::mbOK});
    return false;
}

// The backup is made in two stages: first a file in the local backup folder, then, if the user
// agrees, a copy of that file on a removable drive. Failure of the first ends it, since there
// would be nothing to copy; giving up on the second leaves the local backup in place.
void TBaseForm::BackupOffsetsEvent(const std::string& MachineName) {
    const std::string name = OffsetBackup::BackupFileName(MachineName, MachSNO);
    const std::string local = OffsetBackup::BackupFolder() + name;
    if (!BackupOffsetsTo(local)) return;
    if (vcl::MessageDlg("Also backup to floppy drive ?", vcl::mtConfirmation, vcl::mbYesNo) != vcl::mrYes)
        return;
    // Just the first character of the setting counts: "B:" and "B" both give "B:\", and an empty
    // setting gives "A:\".
    const std::string drive =
        (BackupDriveLetter.empty() ? std::string("A") : BackupDriveLetter.substr(0, 1)) + ":\\";
    // Asks again until the target can be written to; any answer but Retry ends the backup.
    while (!ICanWriteToThisFile(drive + name))
        if (vcl::MessageDlg("Please insert a disk into: " + drive, vcl::mtWarning,
                            {vcl::mbCancel, vcl::mbRetry}) != vcl::mrRetry)
            return;
    std::string target;
    if (OffsetBackup::CopyBackup(local, drive, name, target))
        vcl::ShowMessage("Offsets backed up to: " + drive + name);
    else
        vcl::MessageDlg("Cannot write to: " + drive + name + " Check permissions !", vcl::mtWarning,
                        {vcl::mbOK});
}

// Fills the three lists in memory from a backup. A failed restore returns without a message from
// here, and an open editor has its tables redrawn, as they would otherwise go on showing the
// values from before.
void TBaseForm::RestoreOffsetsFrom(const std::string& FileName) {
    if (!OffsetBackup::RestoreOffsetsFrom(FileName, WorkOffsets.get(), ToolOffsets.get(), ToolLibrary.get()))
        return;
    if (FOffsetEditor != nullptr) {
        FOffsetEditor->UpdateWorkTable();
        FOffsetEditor->UpdateToolTable();
        FOffsetEditor->UpdateLibraryTable();
    }
}

void TBaseForm::RestoreOffsetsNow() {
    TRestoreOffsetsDlg dialog(Main().SourceWindowOwner());
    dialog.MachineName = MachData ? MachData->machine : std::string();
    dialog.SetSerialNumber(MachSNO);
    if (vclui::ShowModal(dialog) != QDialog::Accepted) return;
    // The chosen name is resolved before the test for existence, but the message quotes it as it
    // was chosen, which is the form the user recognises.
    const std::string file = win::ResolvePath(dialog.SelectedFile);
    if (file.empty() || !vcl::FileExists(file)) {
        vcl::ShowMessage("Could not find offset file: " + dialog.SelectedFile);
        return;
    }
    RestoreOffsetsFrom(file);
}

void TBaseForm::RestoreOffsetsClick(void*) {
    RestoreOffsetsNow();
}

// ---------------------------------------------------------------------------------------------------
// Materials

namespace {
constexpr const char* kMaterialFilter = "Material Speed/Feed File (*.MAT)|*.MAT";
}

// Replaces the materials in memory. FMaterialFile is not changed by this, so later editing and
// saving still go to that file and not to the one picked here.
void TBaseForm::MenuLoadMaterialsClick(void*) {
    if (!Materials || !MachData) return;
    vcl::TOpenDialog dialog;
    dialog.Filter = kMaterialFilter;
    dialog.InitialDir = vcl::ExtractFilePath(FMaterialFile);
    dialog.FileName = vcl::ExtractFileName(FMaterialFile);
    if (!dialog.Execute()) return;
    Materials->LoadFrom(dialog.FileName, MachData->machine);
}

void TBaseForm::MenuSaveMaterialsClick(void*) {
    if (!Materials || !MachData) return;
    // The list is first saved to its own file, before the dialog asks where a further copy should
    // go. Cancelling the dialog therefore does not undo this save.
    if (!FMaterialFile.empty()) Materials->SaveTo(FMaterialFile, MachData->machine);
    vcl::TSaveDialog dialog;
    dialog.Filter = kMaterialFilter;
    dialog.DefaultExt = "MAT";
    dialog.InitialDir = vcl::ExtractFilePath(FMaterialFile);
    dialog.FileName = vcl::ExtractFileName(FMaterialFile);
    if (!dialog.Execute()) return;
    if (!Materials->SaveTo(dialog.FileName, MachData->machine))
        vcl::MessageDlg("Cannot write to: " + dialog.FileName + " Check permissions !", vcl::mtWarning,
                        {vcl::mbOK});
}

void TBaseForm::MenuEditMaterialsClick(void*) {
    if (!Materials || !MachData) return;
    if (!SufficientRightsWarning(FMaterialFile)) return;
    if (CheckPasswordOnce() != vcl::mrOk) return;
    // Editing starts from what is on disk, so materials loaded from another file and not saved are
    // replaced here.
    Materials->LoadFrom(FMaterialFile, MachData->machine);
    TMaterialEditor editor(Main().SourceWindowOwner());
    editor.SetFileName(FMaterialFile);
    editor.SetUnits(currentUnits);
    editor.Materials = Materials.get();
    // The editor's limits come from the machine data; the X axis's maximum rate stands as the
    // upper feed limit for the material.
    editor.MaxF = MachData->Feed.Maximum_Rate_X;
    editor.MinF = MachData->Feed.Minimum_Rate;
    editor.MaxS = MachData->Spindle.Maximum_Speed;
    editor.MinS = MachData->Spindle.Minimum_Speed;
    // The editor changes the shared list itself, so a cancel has to read the file again to drop
    // the edits.
    if (editor.exec() == QDialog::Accepted)
        Materials->SaveTo(FMaterialFile, MachData->machine);
    else
        Materials->LoadFrom(FMaterialFile, MachData->machine);
}

// True lets the caller go on. Without a materials list there is nothing to choose, which counts as
// consent; false means the user cancelled.
bool TBaseForm::ChooseMaterial() {
    if (!Materials) return true;
    TMaterialSelector selector(Main().SourceWindowOwner());
    selector.Materials = Materials.get();
    selector.SetUnits(currentUnits);
    return selector.exec() == QDialog::Accepted;
}

// Checks whether each offsets list can be read whole from its file and tells the user once per
// file, not once per list, since several lists may share one file under different section names.
void TBaseForm::CheckOffsetFiles() {
    struct TList {
        const std::string& File;
        const char* Name;
        bool Tools;
        const char* Told;
    };
    const TList lists[] = {{FWorkOffsetFile, "WORKOFFSETS", false, "the work offsets"},
                           {FToolOffsetFile, "TOOLS", true, "the tools"},
                           {FLibraryOffsetFile, "LIBRARY", true, "the tool library"}};
    std::vector<std::pair<std::string, std::vector<std::string>>> damaged; // file, the lists not whole
    for (const TList& list : lists) {
        if (list.File.empty()) continue;
        const bool whole = list.Tools ? TToolOffsets::HeldWholeIn(list.File, list.Name)
                                      : TWorkOffsets::HeldWholeIn(list.File, list.Name);
        if (whole) continue;
        // Names are compared as files and not as text, so two spellings of one path end up in a
        // single entry.
        auto known = std::find_if(damaged.begin(), damaged.end(),
                                  [&](const auto& d) { return OffsetFiles::SameFile(d.first, list.File); });
        if (known == damaged.end())
            damaged.emplace_back(list.File, std::vector<std::string>{list.Told});
        else
            known->second.emplace_back(list.Told);
    }
    for (const auto& [file, names] : damaged) {
        // The mark makes SaveOffsets leave this file alone until FOffsetsEdited is set, so that
        // defaults are not written over what may still be recoverable.
        if (OffsetFiles::SameFile(file, FWorkOffsetFile)) FKeptOffsetsFile = FWorkOffsetFile;
        std::string told = names[0];
        // Joins the names as in a sentence: two give "the work offsets and the tools", three give
        // "the work offsets, the tools and the tool library".
        for (size_t i = 1; i < names.size(); ++i)
            told += (i + 1 == names.size() ? " and " : ", ") + names[i];
        vcl::MessageDlg("The offsets file " + OffsetFiles::RealPath(file) +
                            " is damaged or incomplete: " + told +
                            " could not be read whole, and defaults stand in for what is missing.\r\r"
                            "The file is kept as it is until you change or save the offsets.",
                        vcl::mtWarning, {vcl::mbOK});
    }
}

// Writes all three lists, but the work offsets' file decides whether anything is saved: if its
// name is empty, if it is marked as damaged with no edits made, or if it cannot be written, the
// tools and the library are not saved either.
void TBaseForm::SaveOffsets() {
    if (FWorkOffsetFile.empty()) return;
    // A damaged file read as defaults stays as it is while the defaults are all there is to save.
    if (!FKeptOffsetsFile.empty() && !FOffsetsEdited &&
        OffsetFiles::SameFile(FWorkOffsetFile, FKeptOffsetsFile))
        return;
    // A file that cannot be written is not saved, and the user hears of it: the changes made in this
    // session would otherwise be lost without a word.
    if (!ICanWriteToThisFile(FWorkOffsetFile)) {
        vcl::MessageDlg(
            kNoWriteAccess + FWorkOffsetFile + "\r\n\r\n" +
                "The work offsets and tools have not been saved: any changes you made will be lost "
                "the next time you start the software",
            vcl::mtWarning, {vcl::mbOK});
        return;
    }
    // The section names keep the lists apart when they share a file, as the work offsets and tools
    // do while the emulated control is the source.
    WorkOffsets->SaveTo(FWorkOffsetFile, "WORKOFFSETS");
    if (!FToolOffsetFile.empty()) ToolOffsets->SaveTo(FToolOffsetFile, "TOOLS");
    if (!FLibraryOffsetFile.empty()) ToolLibrary->SaveTo(FLibraryOffsetFile, "LIBRARY");
    // The file has now been written anew, so the mark is lifted and later saves no longer depend
    // on FOffsetsEdited.
    if (OffsetFiles::SameFile(FWorkOffsetFile, FKeptOffsetsFile)) FKeptOffsetsFile.clear();
}

// Reads the work offsets and tools back from the files now named in the members, so a caller
// switching files must set the names first, as EndFanucSource does. The tool library is not read
// again.
void TBaseForm::RestoreOffsets() {
    WorkOffsets->LoadFrom(FWorkOffsetFile, "WORKOFFSETS");
    SetUpTooling();
    ToolOffsets->LoadFrom(FToolOffsetFile, "TOOLS", false);
    // The VR offsets apply with any link except the real one, the link without hardware included;
    // with no machine at all they are off.
    SetVROffsetMode(TheMachine != nullptr && MachineKind != mlReal);
}
