/*
 * Opens the restore dialog on real files and reads back what it lists and what OK returns. In one
 * run the shared backup folder holds three files, so the machine name filters the rows and the
 * serial number picks one. In the other an empty folder is chosen through a scripted folder
 * dialog. The machine name and serial go in before show(), and OKClicked() then turns the current
 * row into SelectedFile and the dialog result.
 */
#include "core/RestoreOffsetsDlg.h"

#include <QCheckBox>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

namespace fs = std::filesystem;

namespace {

TEST(RestoreOffsetsDialog, ListsTheMachinesBackupsSelectsTheSerialAndResolvesTheFile) {
    const std::string local = OffsetBackup::BackupFolder();
    for (const char* name : {"M.MOF", "M_h01234_005.MOF", "OTHER.MOF"})
        std::ofstream(local + name) << "[X]\n";
    TRestoreOffsetsDlg dialog;
    dialog.MachineName = "M";
    dialog.SetSerialNumber("h01234/005");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // M.MOF and M_h01234_005.MOF belong to machine "M"; OTHER.MOF is filtered out while ShowAll is
    // off.
    ASSERT_EQ(dialog.FileListBox->count(), 2);
    EXPECT_FALSE(dialog.ShowAll->isChecked());
    // The row is shown in upper case, yet OKClicked() has to return the name as it is on disk,
    // with its small h, or the file would not be found on a case-sensitive file system.
    EXPECT_EQ(dialog.FileListBox->currentItem()->text(), "M_H01234_005.MOF");
    cvtest::SaveScreenshot(dialog, "restore_offsets_dialog");
    dialog.OKClicked();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(fs::path(dialog.SelectedFile).filename(), "M_h01234_005.MOF");
    EXPECT_TRUE(fs::exists(dialog.SelectedFile));
    // The backup folder is shared by every test of this process: leave it as it was found.
    for (const char* name : {"M.MOF", "M_h01234_005.MOF", "OTHER.MOF"})
        fs::remove(local + name);
}

TEST(RestoreOffsetsDialog, AnotherFolderWithoutBackupsOffersNothingAndOkCancels) {
    const fs::path media = cvtest::MakeTempDir("media");
    TRestoreOffsetsDlg dialog;
    dialog.MachineName = "M";
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Folder(media.string(), "Select directory to check");
        dialog.FloppyClicked();
    }
    EXPECT_EQ(dialog.BackupDir, media.string());
    EXPECT_TRUE(dialog.ShowAll->isChecked());
    // The one row is a notice and not a file, so OK has to reject and leave SelectedFile empty.
    ASSERT_EQ(dialog.FileListBox->count(), 1);
    EXPECT_EQ(dialog.FileListBox->item(0)->text(), "***** No files found *****");
    dialog.OKClicked();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.SelectedFile.empty());
}

} // namespace
