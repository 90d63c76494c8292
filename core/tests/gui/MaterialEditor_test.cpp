/*
 * Checks how material figures are cleaned, limited, stored and shown. Cell texts first go through
 * the MaterialCells functions alone, then through an editor window whose edits change the shared
 * TMaterialList and rewrite the grid, and finally a selector shows the figures of the chosen
 * entry. Feeds are kept in metric units and converted for display, so an inch window shows other
 * numbers than the list holds.
 */
#include "core/MaterialEditor.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "core/MaterialList.h"
#include "core/kstrgrid.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"

namespace {

TEST(MaterialCells, CellTextsAreCleanedAndHeldInTheLimits) {
    struct Case {
        const char* Text;
        double StepDown;
    };
    // Values are held between 1 and 2000, a percent sign is dropped, a comma counts as the decimal
    // point, and text without a number gives the lower limit.
    for (const Case& c :
         {Case{"0.5", 1}, Case{"2500", 2000}, Case{"50%", 50}, Case{"abc", 1}, Case{"1,5", 1.5}})
        EXPECT_DOUBLE_EQ(MaterialCells::StepDown(c.Text), c.StepDown) << c.Text;
    EXPECT_DOUBLE_EQ(MaterialCells::Feed("10", Inch, 0, 5000), 254);
    // The limits apply after the conversion: 10 inches are 254 mm, which is then cut to 200.
    EXPECT_DOUBLE_EQ(MaterialCells::Feed("10", Inch, 0, 200), 200);
    EXPECT_DOUBLE_EQ(MaterialCells::Feed("10", Metric, 50, 200), 50);
    // Speeds are rounded to whole numbers, 1234.6 to 1235.
    EXPECT_DOUBLE_EQ(MaterialCells::Speed("1234.6", 0, 24000), 1235);
    EXPECT_DOUBLE_EQ(MaterialCells::Speed("30000", 0, 24000), 24000);
}

class MaterialWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The list counts its items from 1 and the grid its rows from 0, so row 0 shows Items(1).
        list.SetCount(2);
        list.Items(1)->SetDescription("Balsa 6mm Ball");
        list.Items(1)->SetFeed(1000);
        list.Items(2)->SetDescription("Acrylic");
        // The editor works on this list through a pointer. The list is declared first and so
        // outlives the editor.
        editor.Materials = &list;
        editor.MaxF = 5000;
        editor.MaxS = 24000;
        editor.SetFileName("/tmp/x/MILL.MAT");
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    }
    TMaterialList list;
    TMaterialEditor editor;
};

TEST_F(MaterialWindow, EditsAreStoredCleanedAndTheGridRewritten) {
    editor.SetUnits(Inch);
    editor.CellEdited(TMaterialEditor::FeedCol, 0, "10");
    EXPECT_DOUBLE_EQ(list.Items(1)->Feed(), 254);
    EXPECT_EQ(editor.MatGrid->Cells(TMaterialEditor::FeedCol, 0), "10.0000");
    editor.CellEdited(TMaterialEditor::StepDownCol, 1, "0.5");
    EXPECT_DOUBLE_EQ(list.Items(2)->StepDown(), 1);
    editor.CellEdited(TMaterialEditor::SpeedCol, 1, "1234.6");
    EXPECT_DOUBLE_EQ(list.Items(2)->Speed(), 1235);
    EXPECT_EQ(editor.FileNameStat->text(), " MILL.MAT ");
    editor.MatGrid->SetCol(TMaterialEditor::FeedCol);
    editor.UpdateStatus();
    EXPECT_EQ(editor.Status->text(), " Feed rate to override to (inch/min)");
    cvtest::SaveScreenshot(editor, "material_editor");
}

TEST_F(MaterialWindow, DeleteAsksShiftDeleteDoesNotAndAnEditedCellKeepsItsRow) {
    editor.MatGrid->setFocus();
    editor.MatGrid->SetRow(0);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Delete Material: Balsa 6mm Ball ?", vcl::mrNo);
        QTest::keyClick(editor.MatGrid, Qt::Key_Delete);
        // Nothing pending means that the question was really asked; the answer No keeps the row.
        EXPECT_EQ(dialogs.Pending(), 0u);
    }
    EXPECT_EQ(list.Count(), 2);
    editor.MatGrid->SetCol(TMaterialEditor::DescriptionCol);
    editor.MatGrid->ShowEditor();
    ASSERT_TRUE(editor.MatGrid->EditorMode());
    // While a cell is being edited the key belongs to the cell editor, so the row must stay. Once
    // the editor is hidden the same key deletes the row without asking.
    QTest::keyClick(editor.MatGrid, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(list.Count(), 2);
    editor.MatGrid->HideEditor();
    QTest::keyClick(editor.MatGrid, Qt::Key_Delete, Qt::ShiftModifier);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(1)->Description(), "Acrylic");
    // With one row left, Insert adds the new material behind it, with a step down of 100.
    QTest::keyClick(editor.MatGrid, Qt::Key_Insert);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(2)->Description(), "New Material");
    EXPECT_DOUBLE_EQ(list.Items(2)->StepDown(), 100);
}

TEST(MaterialSelectorWindow, AChoiceBecomesCurrentAndShowsItsFigures) {
    TMaterialList list;
    list.SetCount(2);
    list.Items(2)->SetDescription("Oak");
    list.Items(2)->SetFeed(254);
    list.Items(2)->SetSpeed(18000);
    list.Items(2)->SetStepDown(25);
    TMaterialSelector selector;
    selector.Materials = &list;
    selector.SetUnits(Inch);
    selector.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&selector));
    // The combo box counts from 0 and the list from 1, so index 1 selects Items(2). Its feed of
    // 254 is shown as 254 / 25.4 = 10.0000.
    selector.MaterialSelectorCombo->setCurrentIndex(1);
    EXPECT_EQ(list.CurrentIndex(), 2);
    EXPECT_EQ(selector.Feed->text(), "10.0000");
    EXPECT_EQ(selector.Speed->text(), "18000.000");
    EXPECT_EQ(selector.Stepdown->text(), "25.0% Tool Diam.");
    cvtest::SaveScreenshot(selector, "material_selector");
}

} // namespace
