// The control core's work offsets, tools and datums: every party is kept in step with the current
// work offset and tool, datums are set from the machine's present position, and the lists are saved
// to and restored from their file.
#include "control/base.h"

#include "interpreter/ProgInfo.h"

#include "core/BasicControlPanel.h"
#include "core/BasicMachine.h"
#include "core/FileUtils.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsets.h"
#include "core/convert.h"
#include "interpreter/BasicOutput.h"
#include "platform/app/Dialogs.h"

namespace {

const std::string kNoWriteAccess = "You do not have permissions to write to the file:\r";

} // namespace

// ---------------------------------------------------------------------------------------------------
// Datums

bool TBaseForm::MachinePositionMM(TXYZPos& Position) const {
    if (!TheMachine || !Convert) return false;
    TheMachine->GetPosOnly(Position);
    Convert->FromMachineUnitsQuick(Position);
    return true;
}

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
        OffsetResult = pos.Z + Offset - (tool != nullptr ? tool->ZOffset() : 0.0);
        if (SetCurrent) offset->SetOffsetZ(OffsetResult);
        break;
    }
    default:
        break;
    }
    if (SetCurrent) WorkOffsetChanged(WorkOffsets.get(), WorkOffsets->CurrentIndex());
}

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
    if (WorkOffsets->Count() == 0) return;
    const TWorkOffsetData* offset = WorkOffsets->CurrentData();
    Main().SetOffsetStatus(offset->Description);
    if (Index != WorkOffsets->CurrentIndex() || !Convert) return;
    Convert->xOffset = offset->OffsetX();
    Convert->yOffset = offset->OffsetY();
    Convert->zOffset = offset->OffsetZ();
    if (ChangeBilletData) BilletDataChanged();
    if (TheMachine) {
        TheMachine->ForcePositionUpdate = true;
        if (MachineKind == mlSimulated) TheMachine->OffsetChanged();
    }
    if (ProgInfoForm) ProgInfoForm->UpdateOffsets();
    // The emulated controls follow once they exist.
}

void TBaseForm::ToolChanged(void*, int32_t Index) {
    if (TheMachine && Index != TheMachine->GetTool() && MachineKind != mlReal) {
        TheMachine->SetTool(Index);
        if (TheMachine->GetTool() != Index) {
            ToolOffsets->ToolChangeFailed();
            return;
        }
    }
    ToolDataChanged(ToolOffsets.get(), Index);
}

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
    for (auto& output : Outputs)
        if (output) output->SetupTooling(Index);
}

void TBaseForm::SetVROffsetMode(bool VRMode) {
    FVRMode = VRMode;
    WorkOffsets->SetVROffsets(VRMode);
    ToolOffsets->SetVROffsets(VRMode);
    ToolLibrary->SetVROffsets(VRMode);
}

// ---------------------------------------------------------------------------------------------------
// The offsets file

void TBaseForm::WorkPieceOffsetClick(void*) {
    if (!Main().ControlDown(mcOffsetsTools)) {
        SaveOffsets();
        InitialiseMainForm();
        return;
    }
    if (!ICanWriteToThisFile(FWorkOffsetFile))
        vcl::MessageDlg(kNoWriteAccess + FWorkOffsetFile + "\r\n\r\n" +
                            "Any changes you made will be lost the next time you start the software" + "\r" +
                            "Run program as Administrator to allow editing",
                        vcl::mtWarning, {vcl::mbOK});
    // The offsets editor opens here once it exists.
}

void TBaseForm::SaveOffsets() {
    if (FWorkOffsetFile.empty()) return;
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
    WorkOffsets->SaveTo(FWorkOffsetFile, "WORKOFFSETS");
    if (!FToolOffsetFile.empty()) ToolOffsets->SaveTo(FToolOffsetFile, "TOOLS");
    if (!FLibraryOffsetFile.empty()) ToolLibrary->SaveTo(FLibraryOffsetFile, "LIBRARY");
}

void TBaseForm::RestoreOffsets() {
    WorkOffsets->LoadFrom(FWorkOffsetFile, "WORKOFFSETS");
    SetUpTooling();
    ToolOffsets->LoadFrom(FToolOffsetFile, "TOOLS", false);
    SetVROffsetMode(TheMachine != nullptr && MachineKind != mlReal);
}
