// The offsets editor, backups, restore and the materials commands on the real core with the
// machine link without hardware.
#include "control/DummyLinkMill.h"
#include "control/base.h"
#include "control/tests/support/CoreTesting.h"
#include "core/GeneralUtils.h"
#include "core/MaterialEditor.h"
#include "core/MaterialList.h"
#include "core/OffsetBackup.h"
#include "core/Read_Machinedata_file.h"
#include "core/RestoreOffsetsDlg.h"
#include "core/Spinsld.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsetEditor.h"
#include "core/WorkOffsets.h"
#include "core/convert.h"
#include "core/kstrgrid.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using cvtest::CoreRig;

namespace {

// Each test builds this rig, which starts the core's dummy machine, clears the current work and
// tool offsets and tells the core of both changes. The tests then call the core's command handlers
// directly and read the result back from its offset and material lists. Message boxes are answered
// by ScriptedDialogs; real modal windows are handled by zero-delay timers queued before the
// blocking call. The destructor clears the offsets while the core still exists.
struct EditorRig {
    EditorRig() {
        rig.Core->StartDummyMachine();
        link = dynamic_cast<TDummyLinkMill*>(rig.Core->TheMachine.get());
        rig.Core->WorkOffsets->CurrentData()->Clear();
        rig.Core->ToolOffsets->CurrentData()->Clear();
        rig.Core->WorkOffsetChanged(nullptr, rig.Core->WorkOffsets->CurrentIndex());
        rig.Core->ToolDataChanged(nullptr, rig.Core->ToolOffsets->CurrentIndex());
    }
    ~EditorRig() {
        rig.Core->WorkOffsets->CurrentData()->Clear();
        rig.Core->ToolOffsets->CurrentData()->Clear();
    }
    // Puts the dummy machine at a position given in the core's units; the conversion changes pos
    // in place before the link gets it. The link must not be null.
    void StandAt(double X, double Y, double Z) {
        TXYZPos pos{X, Y, Z, 0};
        rig.Core->Convert->ToMachineUnitsQuick(pos);
        link->CurrentPos = pos;
    }
    // The down state is set before the handler is called, because calling the handler directly
    // does not press the button.
    void Toggle(bool Down) {
        rig.Main.Down[mcOffsetsTools] = Down;
        rig.Core->WorkPieceOffsetClick(nullptr);
    }
    // Backs the offsets of machine "M", serial H01234/005, up with the current offset described so.
    std::string BackUp(const std::string& Description) {
        rig.Core->WorkOffsets->CurrentData()->Description = Description;
        rig.Core->MachSNO = "H01234/005";
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Also backup to floppy drive ?", vcl::mrNo);
        rig.Core->BackupOffsetsEvent("M");
        // The slash of the serial number becomes an underscore in the file name, so H01234/005
        // gives M_H01234_005.MOF.
        return OffsetBackup::BackupFolder() + "M_H01234_005.MOF";
    }
    CoreRig rig;
    // Not owned: it points into the core's TheMachine, and is null if that is not a
    // TDummyLinkMill.
    TDummyLinkMill* link = nullptr;
};

TEST(OffsetsEditorOnTheCore, TheButtonOpensTheEditorWhoseDatumsComeFromTheMachinePosition) {
    EditorRig r;
    ASSERT_NE(r.link, nullptr);
    // The tool's offset is taken off the machine's Z: standing at -200 with a tool of 100, the
    // datum set below is -200 - 100 = -300.
    r.rig.Core->ToolOffsets->CurrentData()->SetZOffset(100);
    r.StandAt(10, 20, -200);
    r.Toggle(true);
    TWorkOffsetEditor* editor = r.rig.Core->OffsetEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->VROffsets());
    editor->SetCurrentPage(0);
    // The grid row is one less than the offset's index, so the current offset is the one edited.
    editor->WorkGrid->SetRow(r.rig.Core->WorkOffsets->CurrentIndex() - 1);
    editor->UpdateWorkTable();
    editor->SetAllDatums();
    const TWorkOffsetData& offset = *r.rig.Core->WorkOffsets->CurrentData();
    EXPECT_DOUBLE_EQ(offset.OffsetX(), 10);
    EXPECT_DOUBLE_EQ(offset.OffsetY(), 20);
    EXPECT_DOUBLE_EQ(offset.OffsetZ(), -300);
    // The core hears of the change at once.
    EXPECT_DOUBLE_EQ(r.rig.Core->Convert->xOffset, 10);

    // Units reach the open editor.
    r.rig.Core->SetUnits(Inch);
    EXPECT_TRUE(editor->ValueX->InchMode());
    r.rig.Core->SetUnits(Metric);
    cvtest::SaveScreenshot(*editor, "offsets_editor_on_core");

    r.Toggle(false);
    EXPECT_EQ(r.rig.Core->OffsetEditor(), nullptr);
}

TEST(OffsetsEditorOnTheCore, BackupAndRestoreShareTheRestoreDialogsFolder) {
    EditorRig r;
    TWorkOffsets& work = *r.rig.Core->WorkOffsets;
    const std::string backup = r.BackUp("Backed up");
    ASSERT_TRUE(fs::exists(backup));
    // Neither backing up nor restoring may turn the backup into the current offsets file.
    EXPECT_NE(work.CurrentFile(), backup);

    work.CurrentData()->Description = "Changed";
    r.rig.Core->RestoreOffsetsFrom(backup);
    EXPECT_EQ(work.CurrentData()->Description, "Backed up");
    EXPECT_NE(work.CurrentFile(), backup);

    // The serial number goes through SafeSerialNumber so that it matches the form used in the file
    // name. Selected is checked before it indexes Names, since it can be negative.
    const auto listing = OffsetBackup::ListBackups(OffsetBackup::BackupFolder(), "M",
                                                   SafeSerialNumber(r.rig.Core->MachSNO), false);
    ASSERT_GE(listing.Selected, 0);
    EXPECT_EQ(listing.Names[listing.Selected], "M_H01234_005.MOF");
}

TEST(OffsetsEditorOnTheCore, MaterialsSaveWithTheDialogCancelledStillWritesThePresentFile) {
    EditorRig r;
    TMaterialList& materials = *r.rig.Core->Materials;
    // Items counts from 1, so the single material is Items(1).
    materials.SetCount(1);
    materials.Items(1)->SetDescription("Kept");
    {
        cvtest::ScriptedDialogs dialogs;
        // An empty optional stands for the user cancelling the file dialog.
        dialogs.SaveFile(std::nullopt);
        r.rig.Core->MenuSaveMaterialsClick(nullptr);
    }
    // Changed only in memory after the save, so "Kept" can come back only from the file.
    materials.Items(1)->SetDescription("Dropped");
    materials.LoadFrom(r.rig.Core->FMaterialFile, r.rig.Core->MachData->machine);
    EXPECT_EQ(materials.Items(1)->Description(), "Kept");
}

TEST(OffsetsEditorOnTheCore, ARestoreWhoseBackupWentMissingSaysSoAndLoadsNothing) {
    EditorRig r;
    TWorkOffsets& work = *r.rig.Core->WorkOffsets;
    const std::string backup = r.BackUp("Backed up");
    ASSERT_TRUE(fs::exists(backup));
    work.CurrentData()->Description = "Current";
    // The backup goes while the dialog lists it.
    QTimer::singleShot(0, [&] {
        // This runs inside the dialog's own event loop. It has to be queued before
        // RestoreOffsetsNow, which does not return until the dialog is closed.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        fs::remove(backup);
        static_cast<TRestoreOffsetsDlg*>(dialog)->OKClicked();
    });
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Could not find offset file: " + backup);
        r.rig.Core->RestoreOffsetsNow();
        // Nothing left pending proves that the message was really shown.
        EXPECT_EQ(dialogs.Pending(), 0u);
    }
    EXPECT_EQ(work.CurrentData()->Description, "Current");
}

TEST(OffsetsEditorOnTheCore, EditMaterialsAsksThePasswordOnceARun) {
    EditorRig r;
    int opened = 0;
    // Queues a check that counts and rejects the material editor once its modal loop runs, so it
    // must be called before the menu handler. If no editor is the active modal window the cast
    // gives null and nothing is counted.
    auto closeEditor = [&] {
        QTimer::singleShot(0, [&] {
            if (auto* editor = dynamic_cast<TMaterialEditor*>(QApplication::activeModalWidget())) {
                ++opened;
                editor->reject();
            }
        });
    };
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Input("Enter Password:", "wrong").Message("Password Incorrect !");
        closeEditor();
        r.rig.Core->MenuEditMaterialsClick(nullptr);
        EXPECT_EQ(dialogs.Pending(), 0u);
    }
    EXPECT_EQ(opened, 0);
    {
        cvtest::ScriptedDialogs dialogs;
        // A wrong answer is not remembered: the question comes again, and the editor opens only
        // after the right one.
        dialogs.Input("Enter Password:", "CutVane");
        closeEditor();
        r.rig.Core->MenuEditMaterialsClick(nullptr);
        EXPECT_EQ(dialogs.Pending(), 0u);
    }
    EXPECT_EQ(opened, 1);
    {
        cvtest::ScriptedDialogs dialogs; // nothing is asked the second time
        closeEditor();
        r.rig.Core->MenuEditMaterialsClick(nullptr);
    }
    EXPECT_EQ(opened, 2);
}

} // namespace
