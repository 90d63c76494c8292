/*
 * Checks the macro variable window against the variable store behind it. The store takes its saved
 * values from an ini file, and the window shows one field per variable on three pages. Changes run
 * both ways: typing and spin steps reach the store, and values set by the store or by a parsed
 * program line reach the fields. Closing or destroying the window writes the saved variables back
 * to the ini.
 */
#include "interpreter/MacroVarsWindow.h"

#include "core/GeneralUtils.h"
#include "interpreter/MacroVars.h"
#include "interpreter/NCLineParser.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/TestRoot.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class MacroVarsWindowTest : public ::testing::Test {
protected:
    // Variable 510 is put in the ini before the store gets its settings, and the window is made
    // last, so its field can start out at 2.5.
    MacroVarsWindowTest() : ini((cvtest::MakeTempDir() / "main.ini").string()) {
        ini.WriteFloat("Macro Variables", "510", 2.5);
        store.SetSettings(&ini);
        window = std::make_unique<TMacroVarsWindow>(store);
    }
    // Destroying the window writes variables, so it must go while the store still has its
    // settings; only then is the ini detached.
    ~MacroVarsWindowTest() override {
        window.reset();
        store.SetSettings(nullptr);
    }

    // The window refers to the store and the store to the ini, so they are declared in that order
    // and destroyed in reverse.
    vcl::TMemIniFile ini;
    TMacroVarsForm store;
    std::unique_ptr<TMacroVarsWindow> window;
};

TEST_F(MacroVarsWindowTest, PagesFieldsAndLayout) {
    EXPECT_EQ(window->windowTitle(), "Macro Variables #");
    ASSERT_EQ(window->Pages()->count(), 3);
    EXPECT_EQ(window->Pages()->tabText(0), "Variables #1 to #33");
    EXPECT_EQ(window->Pages()->tabText(1), "Variables #100 to #149");
    EXPECT_EQ(window->Pages()->tabText(2), "Variables #500 to #531");
    EXPECT_EQ(window->HelpButton()->toolTip(), "Help");
    EXPECT_EQ(window->CloseButton()->text(), "Close");

    for (int i : {0, 33, 100, 149, 500, 531})
        ASSERT_NE(window->Editor(i), nullptr) << i;
    // The numbers just outside each page's range have no field, and asking for one gives null.
    for (int i : {34, 99, 150, 499, 532, 4000})
        EXPECT_EQ(window->Editor(i), nullptr) << i;
    // Variable 0 has a field on the first page, but it cannot be edited.
    EXPECT_FALSE(window->Editor(0)->isEnabled());
    EXPECT_TRUE(window->Editor(1)->isEnabled());
    EXPECT_EQ(window->Editor(0)->parentWidget(), window->Pages()->widget(0));
    EXPECT_EQ(window->Editor(100)->parentWidget(), window->Pages()->widget(1));
    EXPECT_EQ(window->Editor(500)->parentWidget(), window->Pages()->widget(2));

    // Four to a row from (35, 20), 115 apart, rows 29 apart, 80 wide.
    const struct {
        // Places count from the first variable of the page. 531 is 31 places on, row 7 and column
        // 3: x = 35 + 3 * 115 = 380, y = 20 + 7 * 29 = 223. 149 is 49 places on, row 12 and column
        // 1: x = 150, y = 20 + 12 * 29 = 368.
        int index, x, y;
    } places[] = {{500, 35, 20}, {501, 150, 20},  {503, 380, 20},
                  {504, 35, 49}, {531, 380, 223}, {149, 150, 368}};
    for (const auto& p : places) {
        const QRect r = window->Editor(p.index)->geometry();
        EXPECT_EQ(r.x(), p.x) << p.index;
        EXPECT_EQ(r.y(), p.y) << p.index;
        EXPECT_EQ(r.width(), 80) << p.index;
    }
    const auto labels = window->Pages()->widget(2)->findChildren<QLabel*>();
    const auto label =
        std::find_if(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "#501: "; });
    ASSERT_NE(label, labels.end());
    // The label is 40 wide and ends where its field starts, 110 + 40 = 150, and sits 3 below the
    // field's top.
    EXPECT_EQ((*label)->geometry().x(), 110);
    EXPECT_EQ((*label)->geometry().y(), 23);
    EXPECT_EQ((*label)->width(), 40);
    EXPECT_EQ((*label)->buddy(), window->Editor(501));
}

TEST_F(MacroVarsWindowTest, FieldsAndVariablesFollowEachOther) {
    window->show();
    EXPECT_EQ(window->Editor(510)->text(), "2.5");

    TMacroVarEdit* edit = window->Editor(7);
    edit->setFocus();
    // With the old text selected, the first key replaces it instead of adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, "-12.75");
    EXPECT_EQ(store.GetValue(7), -12.75);
    EXPECT_EQ(edit->text(), "-12.75"); // typing is not overwritten by its own change

    edit->selectAll();
    QTest::keyClicks(edit, "abc");
    // Text that is not a number leaves the variable at its last good value; the field itself is
    // put right only on Return.
    EXPECT_EQ(store.GetValue(7), -12.75);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), "-12.75"); // text that is no number gives way to the value

    CNCLineParser parser;
    parser.SetMacrovars(&store);
    TCNC_Groups ops;
    ops.Clear();
    // The parser assigns straight to the store, so the field can show 12 only if the store tells
    // the window of the change.
    ASSERT_TRUE(parser.ParseLineContents("#101 = 3 * 4", ops));
    EXPECT_EQ(window->Editor(101)->text(), "12");
}

TEST_F(MacroVarsWindowTest, SpinStepsChangeTheVariableWithoutLimits) {
    window->show();
    TMacroVarEdit* edit = window->Editor(510);
    QTest::mouseClick(edit->Button()->UpButton(), Qt::LeftButton);
    // One step is 1, from 2.5 to 3.5; two steps down by key give 1.5 and one more by button 0.5.
    EXPECT_EQ(store.GetValue(510), 3.5);
    EXPECT_EQ(edit->text(), "3.5");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(store.GetValue(510), 1.5);
    QTest::mouseClick(edit->Button()->DownButton(), Qt::LeftButton);
    EXPECT_EQ(store.GetValue(510), 0.5);

    // Values far outside any field range are held as they are.
    for (long double v : {1e12L, -987654.25L}) {
        store.SetValue(120, v);
        EXPECT_EQ(store.GetValue(120), v);
    }
    QTest::mouseClick(window->Editor(120)->Button()->UpButton(), Qt::LeftButton);
    // The loop left the variable at its second value, and one step up from -987654.25 is
    // -987653.25.
    EXPECT_EQ(store.GetValue(120), -987653.25);
}

TEST_F(MacroVarsWindowTest, DecimalPointWhateverTheSeparator) {
    // The separator is shared beyond this test, so it is kept here and put back at the end. The
    // checks between are EXPECTs, which do not leave the test early and skip that.
    const std::string separator = GetDecimalSeperator();
    SetDecimalSeperator(",");
    window->show();
    TMacroVarEdit* edit = window->Editor(3);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "1.25");
    EXPECT_EQ(store.GetValue(3), 1.25);
    QTest::mouseClick(edit->Button()->UpButton(), Qt::LeftButton);
    EXPECT_EQ(store.GetValue(3), 2.25);
    EXPECT_EQ(edit->text(), "2.25");
    SetDecimalSeperator(separator);
}

TEST_F(MacroVarsWindowTest, CloseWritesTheSavedVariablesAndHides) {
    window->show();
    store.SetValue(520, 4.125);
    // Setting a variable changes only the store; the ini gets it when the window is closed.
    EXPECT_FALSE(ini.ValueExists("Macro Variables", "520"));
    QTest::mouseClick(window->CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ini.ReadFloat("Macro Variables", "520", 0), 4.125);
    EXPECT_EQ(ini.ReadFloat("Macro Variables", "510", 0), 2.5);

    store.SetValue(521, 1);
    window.reset(); // destroying the window writes them too
    EXPECT_EQ(ini.ReadFloat("Macro Variables", "521", 0), 1);
    // Must not reach for the destroyed window. The fixture's own reset afterwards finds the
    // pointer empty and does nothing.
    store.SetValue(522, 1); // the store no longer reports to the window
}

} // namespace
