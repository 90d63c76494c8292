/*
 * Drives the offset editor on three lists held by the fixture: work offsets, tools and library
 * tools. A test opens the editor on a page, selects a grid row, acts through menus, keys or the
 * mouse, and then checks the lists, the grid cells, the clipboard or the files written. Grid rows
 * count from 0 and list items from 1, so row 1 is Items(2) throughout. Modal dialogs are answered
 * either by a script set up beforehand or by a timer that fires inside the dialog's event loop.
 */
#include "core/WorkOffsetEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/CalculatorForm.h"
#include "core/OffsetBackup.h"
#include "core/OffsetPickers.h"
#include "core/Spinsld.h"
#include "core/ToolOffsets.h"
#include "core/ToolPictures.h"
#include "core/WorkOffsets.h"
#include "core/kstrgrid.h"
#include "core/tests/support/ControlTesting.h"
#include "core/tests/support/PdfText.h"
#include "platform/app/Application.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/ui/Printers.h"

namespace fs = std::filesystem;
using controltest::WaitUntil;

namespace {

// Holds small lists whose values are chosen to clash: library diameters are out of order, two
// tools share a diameter and one tool has no type. Nothing is written to the file until a test
// saves.
class OffsetEditor : public ::testing::Test {
protected:
    void SetUp() override {
        dir = cvtest::MakeTempDir("offsets");
        file = (dir / "MILL.MOF").string();
        work.SetCount(3);
        work.Items(1)->Description = "G54";
        work.Items(2)->Description = "Vice";
        work.Items(2)->SetOffsetX(100);
        tools.SetCount(4);
        for (int i = 1; i <= 4; ++i) {
            tools.Items(i)->SetToolType(ctSlotMill);
            tools.Items(i)->SetDescription("T" + std::to_string(i));
            // Gives 2, 4, 6 and 8; tool 2 is then changed to 6, and tool 3 loses its type so that
            // it counts as undefined.
            tools.Items(i)->SetDiameter(i * 2);
        }
        tools.Items(2)->SetDiameter(6);
        tools.Items(3)->SetToolType(ctUnknown);
        library.SetCount(3);
        // Neither ascending nor descending, so a sort in either direction has to move something.
        const double diameters[3] = {3, 10, 6};
        for (int i = 1; i <= 3; ++i) {
            library.Items(i)->SetToolType(ctBallNose);
            library.Items(i)->SetDescription("Lib " + std::to_string(i));
            library.Items(i)->SetDiameter(diameters[i - 1]);
        }
        // The three lists are bound to one file; each has its own section in it, such as "TOOLS"
        // or "LIBRARY".
        for (TOffsetData* l : std::initializer_list<TOffsetData*>{&work, &tools, &library})
            l->SetCurrentFile(file);
        editor = std::make_unique<TWorkOffsetEditor>();
    }
    // The lists must be set before Initialise(), and they are plain pointers to the fixture's
    // members. Without tools the editor hides its tooling page.
    void Open(bool WithTools = true) {
        editor->WorkOffsets = &work;
        editor->ToolOffsets = WithTools ? &tools : nullptr;
        editor->LibraryOffsets = &library;
        editor->MachineName = "M";
        editor->Initialise();
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    }
    // Takes the column's fixed number, which does not shift when a column is hidden, unlike the
    // visible positions used by SetCol() and CellRect(). The row counts from 0.
    static std::string Cell(TKStringGrid* grid, int col, int row) {
        return grid->Columns()[col]->Values(row);
    }

    fs::path dir;
    std::string file;
    TWorkOffsets work;
    TToolOffsets tools, library;
    // Last member, so it is destroyed first, while the lists it points to still exist.
    std::unique_ptr<TWorkOffsetEditor> editor;
};

TEST_F(OffsetEditor, InchUnitsShowAndTakeInchesWhileAnglesStayDegrees) {
    Open();
    editor->SetCurrentPage(1);
    tools.Items(2)->SetToolType(ctTapered);
    tools.Items(2)->SetAngle(45);
    editor->SetUnits(Inch);
    // 6 mm / 25.4 = 0.23622 inch, shown with four decimals.
    EXPECT_EQ(Cell(editor->ToolGrid, TWorkOffsetEditor::DiameterCol, 1), "0.2362");
    EXPECT_EQ(Cell(editor->ToolGrid, TWorkOffsetEditor::ToolAngleCol, 1), "45");
    // A slot mill has no angle, so its cell shows a dash and not a number.
    EXPECT_EQ(Cell(editor->ToolGrid, TWorkOffsetEditor::ToolAngleCol, 0), "-");
    editor->ToolGrid->SetRow(1);
    QTest::mouseClick(editor->ToolGrid->viewport(), Qt::LeftButton, {}, QPoint(5, 40));
    // The click may have moved the selection. The row is set again and the edits are refilled from
    // it, so that the typed diameter goes to tool 2.
    editor->ToolGrid->SetRow(1);
    editor->UpdateToolTable();
    editor->ToolDiameterValue->SetText("0.25");
    // Confirm() commits the text as inches: 0.25 x 25.4 = 6.35 mm, which is what the list stores.
    editor->ToolDiameterValue->Confirm();
    EXPECT_NEAR(tools.Items(2)->Diameter(), 6.35, 1e-9);
    EXPECT_FALSE(editor->ToolAngleValue->InchMode());
    EXPECT_TRUE(editor->ToolDiameterValue->InchMode());
    cvtest::SaveScreenshot(*editor, "offset_editor_inch_tools");
}

TEST_F(OffsetEditor, LibrarySortedByDiameterDescendingIsRenumberedAndStaysSoAfterReopening) {
    Open();
    editor->SetCurrentPage(2);
    // A click on the header sorts ascending, the next one descending.
    const vclui::TRect header = editor->LibraryGrid->CellRect(3, -1); // the fourth visible column: Diameter
    QWidget* view = editor->LibraryGrid->viewport();
    const QPoint at(header.Left + 6, header.Top + 4);
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    EXPECT_EQ(library.Items(1)->Diameter(), 3);
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    // The sort moves the tools themselves and not just the rows: the diameters 3, 10, 6 become 3,
    // 6, 10 and then 10, 6, 3.
    EXPECT_EQ(library.Items(1)->Diameter(), 10);
    EXPECT_EQ(library.Items(2)->Diameter(), 6);
    EXPECT_EQ(library.Items(3)->Diameter(), 3);
    // Tool numbers follow the new order, so they read 1, 2, 3 again and did not travel with the
    // tools.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(Cell(editor->LibraryGrid, TWorkOffsetEditor::ToolNoCol, row), std::to_string(row + 1));
    ASSERT_TRUE(library.SaveTo(file, "LIBRARY"));
    TToolOffsets reread;
    reread.LoadFrom(file, "LIBRARY", true);
    ASSERT_EQ(reread.Count(), 3);
    // The tool of diameter 10 was "Lib 2" and is now first; "Lib 1" with diameter 3 is last. The
    // file keeps the sorted order.
    EXPECT_EQ(reread.Items(1)->Description(), "Lib 2");
    EXPECT_EQ(reread.Items(3)->Description(), "Lib 1");

    // Numbers compare by their value x 1000; text that is no number compares equal.
    EXPECT_LT(OffsetEditorText::CompareNumberCells("0.0004", "0.0016", false), 0);
    EXPECT_EQ(OffsetEditorText::CompareNumberCells("0.0001", "0.0002", false), 0);
    EXPECT_GT(OffsetEditorText::CompareNumberCells("2", "10", true), 0);
    EXPECT_EQ(OffsetEditorText::CompareNumberCells("-", "10", true), 0);
    cvtest::SaveScreenshot(*editor, "offset_editor_library_sorted");
}

TEST_F(OffsetEditor, SavingAToolWhoseDescriptionDiffersOnlyInCaseOffersToOverwrite) {
    Open();
    editor->SetCurrentPage(1);
    // The library holds "Lib 2"; the same text in capitals has to count as the same description.
    tools.Items(1)->SetDescription("LIB 2");
    tools.Items(1)->SetDiameter(7);
    editor->ToolGrid->SetRow(0);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("This tool description already exists", vcl::mrYes);
        editor->SaveToolToLibrary();
    }
    // Yes replaces the library tool in place: the count stays at 3 and the diameter goes from 10
    // to 7.
    EXPECT_EQ(library.Count(), 3);
    EXPECT_EQ(library.Items(2)->Diameter(), 7);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Overwrite existing?", vcl::mrNo);
        editor->SaveToolToLibrary();
    }
    // No does not cancel the save: the tool is added as a new entry, even though the description
    // then exists twice.
    ASSERT_EQ(library.Count(), 4);
    EXPECT_EQ(library.Items(4)->Description(), "LIB 2");
}

TEST_F(OffsetEditor, TheSwapSubmenuDisablesTheSelectedToolAndSwaps) {
    Open();
    editor->SetCurrentPage(1);
    // Row 1 is tool 2, so entry 1 of the menu is the selected tool; swapping it with itself is
    // ruled out by disabling it.
    editor->ToolGrid->SetRow(1);
    editor->BuildSwapMenu();
    const QList<QAction*> entries = editor->SwapMenu->actions();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0]->text(), "Tool 1 (T1)");
    // A tool without a type is listed as undefined, even though its description is still "T3".
    EXPECT_EQ(entries[2]->text(), "Tool 3 (Undefined)");
    EXPECT_FALSE(entries[1]->isEnabled());
    EXPECT_TRUE(entries[3]->isEnabled());
    // Swaps tools 2 and 4 whole, so their descriptions change places while the numbers stay.
    entries[3]->trigger();
    EXPECT_EQ(tools.Items(2)->Description(), "T4");
    EXPECT_EQ(tools.Items(4)->Description(), "T2");
}

TEST_F(OffsetEditor, DeleteInADescriptionEditLeavesTheRowAndShiftDeleteRemovesIt) {
    Open();
    editor->SetCurrentPage(2);
    editor->LibraryGrid->setFocus();
    editor->LibraryGrid->SetRow(1);
    editor->LibraryGrid->SetCol(1); // the description (the second visible column)
    editor->LibraryGrid->ShowEditor();
    ASSERT_TRUE(editor->LibraryGrid->EditorMode());
    // While a cell is being edited, Delete belongs to the text, and the tool must survive it.
    QTest::keyClick(editor->LibraryGrid, Qt::Key_Delete);
    EXPECT_EQ(library.Count(), 3);
    editor->LibraryGrid->HideEditor();
    // With Shift the row goes without a question; the script-less call would otherwise meet a
    // dialog here.
    QTest::keyClick(editor->LibraryGrid, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(library.Count(), 2);
    {
        cvtest::ScriptedDialogs dialogs;
        // Plain Delete outside the cell editor asks first, and No keeps the tool.
        dialogs.Message("Delete Library Tool: ", vcl::mrNo);
        QTest::keyClick(editor->LibraryGrid, Qt::Key_Delete);
    }
    EXPECT_EQ(library.Count(), 2);
}

TEST_F(OffsetEditor, AHiddenToolingTabGivesTheLibraryPage) {
    Open(false);
    // Page 1 is the hidden tooling page, so the request falls through to page 2. The tab index and
    // the help number have to follow the page actually shown.
    editor->SetCurrentPage(1);
    EXPECT_EQ(editor->CurrentPage(), 2);
    EXPECT_EQ(editor->PageControl->currentIndex(), 2);
    EXPECT_FALSE(editor->PageControl->isTabVisible(1));
    EXPECT_EQ(editor->property("HelpContext").toInt(), 780);
    EXPECT_EQ(editor->MachineStat->text(), " Machine: Real ");
    editor->SetVROffsets(true);
    EXPECT_EQ(editor->MachineStat->text(), " Machine: Virtual ");
}

TEST_F(OffsetEditor, DatumButtonsTakeTheCoresValueForTheSelectedOffset) {
    Open();
    std::vector<std::pair<int, double>> calls;
    // The core's answer: the position plus the amount, Z less the tool offset.
    editor->OnDatumNotify = [&](int32_t Axis, double Offset, bool SetCurrent, double& Result) {
        EXPECT_FALSE(SetCurrent);
        calls.emplace_back(Axis, Offset);
        const double pos[3] = {10, 20, -30};
        Result = pos[Axis] + Offset - (Axis == 2 ? 5 : 0);
    };
    editor->WorkGrid->SetRow(0);
    // Brings the edits in line with the row just selected, so that the datums go to the first
    // offset.
    editor->UpdateWorkTable();
    editor->SetAllDatums();
    EXPECT_DOUBLE_EQ(work.Items(1)->OffsetX(), 10);
    EXPECT_DOUBLE_EQ(work.Items(1)->OffsetY(), 20);
    // -30 + 0 - 5 = -35. X and Y take their positions unchanged, and the core is asked once per
    // axis.
    EXPECT_DOUBLE_EQ(work.Items(1)->OffsetZ(), -35);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(Cell(editor->WorkGrid, TWorkOffsetEditor::wXOffsetCol, 0), "10.000");
}

TEST(OffsetPickers, SignsOfTheDatumButtonsAndTheOffsetDialog) {
    struct Case {
        int Axis, Button;
        double Shift;
    };
    // With a size of 3, button 0 adds nothing. On X and Y button 1 subtracts and button 2 adds; on
    // Z the two signs are the other way round.
    for (const Case& c : {Case{0, 0, 0}, Case{0, 1, -3}, Case{0, 2, 3}, Case{1, 1, -3}, Case{1, 2, 3},
                          Case{2, 0, 0}, Case{2, 1, 3}, Case{2, 2, -3}})
        EXPECT_DOUBLE_EQ(WorkOffsetButtonShift(c.Axis, c.Button, 3), c.Shift) << c.Axis << " " << c.Button;

    TOffsetOffset dialog;
    dialog.Axis = 0;
    dialog.SlipSize->SetValueFloat(3);
    // In this dialog Plus yields the negative slip size and Minus the positive one, here -3 and 3
    // for X.
    dialog.PlusButtons[0]->setChecked(true);
    dialog.OKClicked();
    EXPECT_DOUBLE_EQ(dialog.Offset, -3);
    dialog.MinusButtons[0]->setChecked(true);
    dialog.OKClicked();
    EXPECT_DOUBLE_EQ(dialog.Offset, 3);
    // A click on a direction picture clicks its button, and the green marker follows the button.
    dialog.Axis = 2;
    dialog.show();
    // No Z button has been clicked yet, so the marker at index 0, the Minus side, is the one
    // shown. Index 1 is the Plus side.
    EXPECT_FALSE(dialog.Markers[2][0]->isHidden());
    EXPECT_TRUE(dialog.Markers[2][1]->isHidden());
    dialog.Pictures[2][1]->click();
    EXPECT_TRUE(dialog.PlusButtons[2]->isChecked());
    EXPECT_TRUE(dialog.Markers[2][0]->isHidden());
    EXPECT_FALSE(dialog.Markers[2][1]->isHidden());
    cvtest::SaveScreenshot(dialog, "offset_datum_position_z");
    dialog.OKClicked();
    // Plus gives -3 on Z as it does on X; the dialog does not turn the sign for Z as the button
    // function above does.
    EXPECT_DOUBLE_EQ(dialog.Offset, -3);

    // Keys that can begin a number come back as their own character. Letters, an empty text and
    // the delete character give 0, so they do not open a value entry.
    for (const char* key : {"5", "-", ".", "+"})
        EXPECT_EQ(ValueKeyChar(key), key[0]);
    for (const char* key : {"a", "", "\x7f"})
        EXPECT_EQ(ValueKeyChar(key), 0);
}

TEST_F(OffsetEditor, ATypedDigitStartsTheValueEntry) {
    Open();
    editor->SetCurrentPage(0);
    editor->WorkGrid->setFocus();
    editor->WorkGrid->SetRow(1);
    editor->WorkGrid->SetCol(1); // X Offset (Active is hidden)
    std::string seen;
    // Queued before the key is sent, since typing in the grid opens a modal popup and keyClicks()
    // returns after it closes.
    QTimer::singleShot(0, [&] {
        // The popup may exist before the digit has arrived in it, so this polls until the text is
        // "7". Setting seen on the way leaves the wrong text for the failure message.
        WaitUntil([&] {
            auto* popup = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* select = popup ? dynamic_cast<TWorkOffsetSelect*>(popup) : nullptr;
            if (select == nullptr || select->Value->text().isEmpty()) return false;
            seen = select->Value->text().toStdString();
            return seen == "7";
        });
        if (QWidget* w = QApplication::activeModalWidget()) {
            cvtest::SaveScreenshot(*w, "offset_editor_value_popup");
            // The second digit must follow the first: if the popup had selected its text, "5"
            // would replace the "7" and the offset would be 5 and not 75.
            QTest::keyClicks(QApplication::focusWidget(), "5");
            static_cast<QDialog*>(w)->accept();
        }
    });
    QTest::keyClicks(editor->WorkGrid, "7");
    EXPECT_EQ(seen, "7");
    EXPECT_DOUBLE_EQ(work.Items(2)->OffsetX(), 75);
}

TEST_F(OffsetEditor, ClipboardTextsAreTheToolDefLinesAndTheOffsetLines) {
    Open();
    editor->SetCurrentPage(1);
    editor->ToolGrid->SetRow(1);
    editor->CopyTool();
    // The text uses Windows line ends and finishes with an empty line; T2 is the tool's number as
    // well as its description here.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "[ToolDef T2 D6.000\r\n(T2 Description: T2\r\n(T2 Type: Slot Mill\r\n\r\n");
    // Paste becomes available once a tool has been copied.
    EXPECT_TRUE(editor->PasteToolItem->isEnabled());
    editor->ToolGrid->SetRow(0);
    editor->PasteTool();
    // Tool 1 had diameter 2 and takes the 6 of the copied tool.
    EXPECT_DOUBLE_EQ(tools.Items(1)->Diameter(), 6);

    editor->SetCurrentPage(0);
    editor->WorkGrid->SetRow(1);
    editor->CopyOffset();
    // An offset is copied as two comment lines with three decimals per axis, in a form different
    // from a tool's.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "(WorkOffset: Description: Vice\r\n(WorkOffset: X=100.000 Y=0.000 Z=0.000\r\n\r\n");
}

TEST_F(OffsetEditor, APressOnAToolNumberLeavesTheClipboardAndADragSwaps) {
    Open();
    editor->SetCurrentPage(1);
    QApplication::clipboard()->setText("kept");
    QWidget* view = editor->ToolGrid->viewport();
    const vclui::TRect first = editor->ToolGrid->CellRect(0, 0), third = editor->ToolGrid->CellRect(0, 2);
    // A few pixels inside the first and third cells of column 0, the column of tool numbers.
    const QPoint a(first.Left + 4, first.Top + 4), b(third.Left + 4, third.Top + 4);
    QTest::mouseClick(view, Qt::LeftButton, {}, a);
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    QTest::mousePress(view, Qt::LeftButton, {}, a);
    // Built by hand so that the move carries the held left button, which makes it a drag.
    QMouseEvent move(QEvent::MouseMove, b, view->mapToGlobal(b), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, b);
    // The drag itself copies tool 1, which the plain click above did not.
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("[ToolDef T1"));
    EXPECT_EQ(tools.Items(1)->Description(), "T3");
    EXPECT_EQ(tools.Items(3)->Description(), "T1");
}

// ---- Menu "Offsets / Tooling" -------------------------------------------------------------------

TEST_F(OffsetEditor, BackupNamesAndTheFailureOfTheCopy) {
    Open();
    const std::string folder = OffsetBackup::BackupFolder();
    {
        cvtest::ScriptedDialogs dialogs;
        // The all-zero serial adds nothing to the name, so the backup is plain M.MOF.
        dialogs.Input("Enter machine serial number:", "H00000/000");
        dialogs.Message("Backup file to another drive ?", vcl::mrNo);
        dialogs.Message("Offsets backed up to: " + folder + "M.MOF");
        editor->Backup();
        // Nothing left in the script means each expected dialog came up.
        EXPECT_EQ(dialogs.Pending(), 0u);
    }
    EXPECT_TRUE(fs::exists(folder + "M.MOF"));
    const fs::path other = cvtest::MakeTempDir("usb");
    {
        cvtest::ScriptedDialogs dialogs;
        // In the file name the serial is put in capitals and its slash becomes an underscore, as a
        // slash would start a folder: "h01234/005" gives M_H01234_005.MOF.
        dialogs.Input("Enter machine serial number:", "h01234/005");
        dialogs.Message("Backup file to another drive ?", vcl::mrYes);
        dialogs.Folder(other.string(), "Location for backup");
        dialogs.Message("Offsets backed up to: " + (other / "M_H01234_005.MOF").string());
        editor->Backup();
        EXPECT_EQ(dialogs.Pending(), 0u);
    }
    // The copy on the other drive comes in addition to the local one and does not replace it.
    EXPECT_TRUE(fs::exists(folder + "M_H01234_005.MOF"));
    EXPECT_TRUE(fs::exists(other / "M_H01234_005.MOF"));
    // A backup writes elsewhere but leaves the list bound to its own file, so later saves do not
    // go into the backup.
    EXPECT_EQ(work.CurrentFile(), file);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Input("Enter machine serial number:", "H01234/005");
        dialogs.Message("Backup file to another drive ?", vcl::mrYes);
        // This folder was not created, so the copy fails and the user must see the error and no
        // success message for it.
        dialogs.Folder((other / "gone").string(), "Location for backup");
        dialogs.Message("Cannot write to: ");
        editor->Backup();
        EXPECT_EQ(dialogs.Pending(), 0u);
        EXPECT_FALSE(dialogs.WasShown("Offsets backed up to: " + (other / "gone").string()));
    }
}

TEST_F(OffsetEditor, SaveAsLeavesTheListsBoundAndLoadWritesBackFirst) {
    Open();
    const std::string all = (dir / "ALL.MOF").string();
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.SaveFile(all, "Save All Tooling and Offset Data");
        editor->SaveAs();
    }
    EXPECT_TRUE(fs::exists(all));
    // Saving a copy does not change the working file: the status still names MILL.MOF and not
    // ALL.MOF.
    EXPECT_EQ(editor->FileNameStat->text(), " MILL.MOF ");
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.SaveFile((dir / "nofolder" / "X.MOF").string(), "Save All Tooling and Offset Data");
        dialogs.Message("Cannot write to: ");
        editor->SaveAs();
        EXPECT_EQ(dialogs.Pending(), 0u);
    }
    // A load saves the present tools to their own file before reading the chosen one.
    tools.Items(1)->SetDescription("changed");
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.OpenFile(all, "Select a Tooling File to Load");
        editor->LoadList(1);
    }
    // A separate list reads the old file, because tools now holds what was loaded. The edit has to
    // be in the old file, while the loaded tool 1 is "T1" as saved before the edit.
    TToolOffsets own;
    own.LoadFrom(file, "TOOLS", true);
    EXPECT_EQ(own.Items(1)->Description(), "changed");
    EXPECT_EQ(tools.Items(1)->Description(), "T1");
    // Unlike saving a copy, loading binds the list to the chosen file.
    EXPECT_EQ(tools.CurrentFile(), all);
}

TEST_F(OffsetEditor, PrintAllWritesTheReportToThePdfPrinter) {
    const fs::path pdf = dir / "report.pdf";
    // The path has to be set before the printer is reset and the editor opened, so that both find
    // a PDF printer with this path.
    setenv(vclui::PdfPrinterVariable, pdf.c_str(), 1);
    vclui::ResetPrinter();
    Open();
    EXPECT_TRUE(editor->PrintAllItem->isEnabled());
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Print("");
        editor->PrintAll();
    }
    vclui::ResetPrinter();
    ASSERT_TRUE(fs::exists(pdf));
    const std::string text = pdftest::PageText(pdf, 1);
    cvtest::SaveArtifact(pdftest::PageImage(pdf, 1, 50), "offset_editor_report");
    // Samples the title, the units, the three tables, their values and the footer; page 1 holds
    // them all.
    for (const char* expected : {"M Tool and Offset Data", "Units:Metric", "Real Machine Values",
                                 "Tool Library:", "Tooling Data:", "Work Offsets:", "Lib 2", "Vice",
                                 "100.000", "Work offset file: [", "Page: 1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

// Every word of the report shows on paper: no table cell's box is drawn over the row above it.
TEST_F(OffsetEditor, PrintAllCoversNoWordOfTheReport) {
    const fs::path pdf = dir / "report.pdf";
    setenv(vclui::PdfPrinterVariable, pdf.c_str(), 1);
    vclui::ResetPrinter();
    Open();
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Print("");
        // Goes through the menu entry, where the test above calls PrintAll() directly.
        editor->PrintAllItem->trigger();
    }
    vclui::ResetPrinter();
    ASSERT_TRUE(fs::exists(pdf));
    // The same resolution has to be used for the image and for WordShows(), which looks for a
    // word's place on that image.
    const int dpi = 100;
    const QImage page = pdftest::PageImage(pdf, 1, dpi);
    ASSERT_FALSE(page.isNull());
    cvtest::SaveArtifact(page, "offset_editor_report_words");
    const std::vector<pdftest::TWord> words = pdftest::Words(pdf, 1);
    // The words a box drawn one row too high would hide: titles, headings, descriptions, numbers.
    for (const char* expected : {"Work", "Offsets:", "Tool", "Library:", "Tooling", "Data:", "Description",
                                 "G54", "Vice", "Lib", "1", "2", "3", "T1", "T3"})
        EXPECT_NE(pdftest::Find(words, expected), nullptr) << expected;
    // Collects the covered words, so that one failure names them together.
    std::string hidden;
    for (const pdftest::TWord& w : words)
        if (!pdftest::WordShows(page, w, dpi)) hidden += " \"" + w.Text + "\"";
    EXPECT_EQ(hidden, "") << "covered words on the printed page";
}

} // namespace

TEST_F(OffsetEditor, PopupsHelpButtonsAndTheCalculator) {
    Open();
    auto titles = [](QMenu* menu) {
        std::vector<std::string> out;
        for (QAction* a : menu->actions())
            out.push_back(a->text().toStdString());
        return out;
    };
    auto entry = [](QMenu* menu, const char* text) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    };
    QMenu* workMenu = editor->WorkGrid->PopupMenu;
    ASSERT_NE(workMenu, nullptr);
    EXPECT_EQ(titles(workMenu),
              (std::vector<std::string>{"Create Offset", "Copy Offset", "Paste Offset", "Delete Offset"}));
    // Nothing has been copied yet in this editor, so Paste starts disabled; the Copy below enables
    // it.
    EXPECT_FALSE(entry(workMenu, "Paste Offset")->isEnabled());
    entry(workMenu, "Create Offset")->trigger();
    EXPECT_EQ(work.Count(), 4);
    editor->WorkGrid->SetRow(1);
    entry(workMenu, "Copy Offset")->trigger();
    ASSERT_TRUE(entry(workMenu, "Paste Offset")->isEnabled());
    // Row 3 is the offset just created. It takes the X of 100 from "Vice", copied from row 1.
    editor->WorkGrid->SetRow(3);
    entry(workMenu, "Paste Offset")->trigger();
    EXPECT_EQ(work.Items(4)->OffsetX(), 100);

    QMenu* libraryMenu = editor->LibraryGrid->PopupMenu;
    ASSERT_NE(libraryMenu, nullptr);
    EXPECT_EQ(titles(libraryMenu),
              (std::vector<std::string>{"Add Tool", "Delete Tool", "Copy Tool", "Paste Tool"}));
    editor->SetCurrentPage(2);
    entry(libraryMenu, "Add Tool")->trigger();
    EXPECT_EQ(library.Count(), 4);

    // Each page's Help button opens that page's help.
    std::vector<int32_t> shown;
    // The hook is global and refers to a local list, so it has to be cleared before the test ends.
    vcl::Application.OnHelp = [&](int32_t context) { shown.push_back(context); };
    for (int page = 0; page < 3; ++page) {
        editor->SetCurrentPage(page);
        // Looks for Help buttons inside the page's own widget, so a button on another page cannot
        // be clicked by mistake.
        for (QPushButton* b : editor->PageControl->widget(page)->findChildren<QPushButton*>())
            if (b->text() == "Help") b->click();
    }
    vcl::Application.OnHelp = nullptr;
    EXPECT_EQ(shown, (std::vector<int32_t>{870, 760, 780}));

    // The calculator doubles X: its result replaces the edit's text and reaches the offset.
    editor->SetCurrentPage(0);
    editor->WorkGrid->SetRow(1);
    editor->ValueX->SetValueFloat(1.5);
    // Queued first, because CalcClick() blocks until the calculator closes. The clicks multiply
    // 1.5 by 2.
    QTimer::singleShot(0, [] {
        auto* calc = qobject_cast<TCalculator*>(QApplication::activeModalWidget());
        ASSERT_NE(calc, nullptr);
        cvtest::SaveScreenshot(*calc, "offset_editor_calculator");
        calc->Button(TCalculatorLogic::cmdMultiply)->click();
        calc->Button(2)->click();
        calc->Button(22)->click(); // "<<": equals and OK
    });
    editor->ValueX->CalcClick(0, 0);
    EXPECT_DOUBLE_EQ(editor->ValueX->ValueFloat(), 3.0);
    // The result must pass through the edit into the selected offset, Items(2), without a further
    // confirm.
    EXPECT_DOUBLE_EQ(work.Items(2)->OffsetX(), 3.0);
}

TEST_F(OffsetEditor, EachCutterTypeShowsItsPictureAndAnUndefinedToolNone) {
    Open();
    editor->SetCurrentPage(1);
    editor->ToolGrid->SetRow(0);
    std::vector<QImage> pictures;
    // Stops one short of the count to leave out ctUnknown, which is chosen separately below. The
    // combo box index serves as the type number.
    for (int type = 0; type < TCutterTypesCount - 1; ++type) {
        editor->ChooseCutter->setCurrentIndex(type);
        const QImage shown = editor->CutterPicture->pixmap().toImage();
        ASSERT_FALSE(shown.isNull()) << type;
        // Compares with each earlier picture, so two types that share one would be found.
        for (const QImage& other : pictures)
            EXPECT_NE(shown, other) << type; // every type its own picture
        pictures.push_back(shown);
        if (type == ctBallNose) cvtest::SaveScreenshot(*editor, "offset_editor_cutter_picture");
    }
    // Choosing a type writes it to the selected tool at once; the loop ended on ctEngrave.
    EXPECT_EQ(tools.Items(1)->ToolType(), ctEngrave);
    editor->ChooseCutter->setCurrentIndex(ctUnknown);
    EXPECT_TRUE(editor->CutterPicture->pixmap().isNull());
    // The label is taken from the form layout, since it has to hide and show together with its
    // field: a tool without a type has no angle, a tapered one does.
    QWidget* angleLabel = editor->ToolForm->labelForField(editor->ToolAngleValue);
    EXPECT_FALSE(angleLabel->isVisible());
    editor->ChooseCutter->setCurrentIndex(ctTapered);
    EXPECT_TRUE(angleLabel->isVisible());
    EXPECT_TRUE(editor->ToolAngleValue->isVisible());
    // A name needs capitals, a number from the valid range and nothing after it. 0 and 11 are out
    // of range, and other spellings give an empty picture and not a wrong one.
    for (const char* name : {"TOOL0", "TOOL11", "TOOL", "TOOLX", "TOOL1X", "tool1"})
        EXPECT_TRUE(ToolPicture(name).isNull()) << name;
}

TEST_F(OffsetEditor, TheLibrarySelectorShowsTheToolsPictureAndItsHelpButtonPressesF1) {
    library.Items(2)->SetToolType(ctDrill);
    TToolLibSelector selector;
    selector.LibraryOffsets = &library;
    // The current index counts from 1, so 2 selects the second row; it is set before show() so
    // that the selector opens on that tool.
    library.SetCurrentIndex(2);
    selector.show();
    ASSERT_EQ(selector.ToolList->count(), 3);
    EXPECT_EQ(selector.ToolList->item(1)->text().toStdString(), "2 - Lib 2");
    // The picture follows the tool's type and not its number: the drill in row 1 uses TOOL5, the
    // ball nose in row 0 uses TOOL3.
    EXPECT_EQ(selector.toolImage->pixmap().toImage(), ToolPicture("TOOL5").toImage());
    selector.ToolList->setCurrentRow(0);
    EXPECT_EQ(selector.toolImage->pixmap().toImage(), ToolPicture("TOOL3").toImage());
    cvtest::SaveScreenshot(selector, "library_tool_selector");
    std::vector<int32_t> shown;
    vcl::Application.OnHelp = [&](int32_t context) { shown.push_back(context); };
    for (QPushButton* b : selector.findChildren<QPushButton*>())
        if (b->text() == "Help") b->click();
    vcl::Application.OnHelp = nullptr;
    EXPECT_EQ(shown, std::vector<int32_t>{760});

    TCutterSelect cutter;
    // Set before show(), so that the cutter dialog opens with the picture of this type already in
    // place.
    cutter.InitialType = ctTee;
    cutter.show();
    EXPECT_EQ(cutter.toolImage->pixmap().toImage(), ToolPicture("TOOL9").toImage());
}
