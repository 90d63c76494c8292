// The block wizard's panels: which panels a code shows and in what order, the group panels and the
// code switch, arc conversion, the sub-program call and the tool change.
#include "core/OffsetData.h"
#include "core/ToolOffsets.h"
#include "editors/EditorForm.h"
#include "editors/MillWizUnit.h"

#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/ui/RichEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An editor window and its block wizard, loaded with a program and the caret on a chosen line. The
// tests call Prepare() first, since it picks the code and fills the panels, then work the fields
// as a user would and read the result from Core() or from the editor's text. Wiz is borrowed from
// the window and is of no use once Window is gone.
struct Wizard {
    std::unique_ptr<TEditorForm> Window = std::make_unique<TEditorForm>(nullptr);
    TMillWizForm* Wiz = nullptr;
    explicit Wizard(const std::vector<std::string>& Lines, int Caret = 0) {
        Window->FormatData.padding = " ";
        Window->Initialise(true);
        Wiz = Window->MillWizForm;
        Text()->SetLines(Lines);
        // Caret is a line number counted from 0, while SetSelStart() takes a character position,
        // so LineIndex() converts. With {"G0 X0", ""} and Caret 1 the caret stands on the empty
        // last line.
        Text()->SetSelStart(Text()->LineIndex(Caret));
    }
    vclui::TRichEdit* Text() { return Window->Control(); }
    // The object names of the panels in the column and below the picture, in order.
    std::vector<std::string> Column() const {
        // Shown is read in its own order, so a comparison with this list checks the sequence of
        // the panels as well as which ones are there.
        std::vector<std::string> names;
        for (QWidget* w : Wiz->Shown)
            names.push_back(w->objectName().toStdString());
        return names;
    }
    QRadioButton* Item(QGroupBox* Group, int I) const { return Group->findChildren<QRadioButton*>()[I]; }
};

using Names = std::vector<std::string>;

} // namespace

TEST(MillWizPanels, EachCodeShowsTheWordsItsRecordHoldsInColumnOrder) {
    struct Case {
        // The menu entry as group * 100 + position in the group, the position counting from 1: 201
        // is G01 and 202 is G02.
        int Tag;
        Names Column;
    } cases[] = {
        {2 * 100 + 2, {"PanelX", "PanelY", "PanelZ", "PCCenterRadius", "PanelF"}}, // G02
        {3 * 100 + 4,
         {"PanelX", "PanelY", "PanelZ", "PanelQ", "PanelR1", "PanelK", "PanelF", "PanelRG"}}, // G83
        {3 * 100 + 3,
         {"PanelX", "PanelY", "PanelZ", "PanelP", "PanelR1", "PanelK", "PanelF", "PanelRG"}},      // G82
        {7 * 100 + 1, {"PanelX", "PanelY", "PanelZ", "PanelComp"}},                                // G40
        {8 * 100 + 1, {"PanelX", "PanelY", "PanelZ", "PanelXS", "PanelYS", "PanelZS", "PanelSC"}}, // G51
        {9 * 100 + 1, {"PanelX", "PanelY", "PanelZ", "PanelA", "PanelRT"}},                        // G68
        {11 * 100 + 1, {"PanelSO", "PanelC", "PanelS"}},                                           // M03
        {13 * 100 + 1, {"PanelSPG", "PanelSP"}},                                                   // M98
        {14 * 100 + 1, {"PanelT"}},                                                                // M06
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tag);
        // A new window for every case, so no panel or value is carried over from the code before.
        Wizard w({"G0 X0 Y0 Z5 F200", ""}, 1);
        // Asserted, because the column says nothing about this code when Prepare() has refused it.
        // A failure here also ends the loop.
        ASSERT_TRUE(w.Wiz->Prepare(c.Tag));
        EXPECT_EQ(w.Column(), c.Column);
    }
    // The note takes the top for every code but G80, G94, G95 and the M codes.
    Wizard m({"G0 X0", ""}, 1);
    ASSERT_TRUE(m.Wiz->Prepare(12 * 100 + 1));
    // isHidden() is asked instead of isVisible(): the form itself is not shown here, and
    // isVisible() would be false for the note in both cases.
    EXPECT_TRUE(m.Wiz->Note->isHidden());
    EXPECT_EQ(m.Wiz->GPanel->y(), 35);
    // The same form is prepared a second time, so the note must come back and push the code panel
    // down again, from y 35 to 55.
    ASSERT_TRUE(m.Wiz->Prepare(1 * 100 + 1));
    EXPECT_FALSE(m.Wiz->Note->isHidden());
    EXPECT_EQ(m.Wiz->GPanel->y(), 55);
    // The arc opens on its "Center" tab with I and J at 0; the cycle's retract point is 0, K is 1,
    // and its return level sits below the picture.
    Wizard arc({"G0 X0 Y0", ""}, 1);
    ASSERT_TRUE(arc.Wiz->Prepare(2 * 100 + 2));
    EXPECT_EQ(arc.Wiz->PCCenterRadius->currentIndex(), 0);
    EXPECT_EQ(arc.Wiz->EditFor(iprefix)->text(), "0");
    EXPECT_EQ(arc.Wiz->EditFor(jPrefix)->text(), "0");
    // rfind() with position 0 can match only at the start, so this tests for a prefix; the rest of
    // the title is left open.
    EXPECT_EQ(arc.Wiz->windowTitle().toStdString().rfind("Milling Wizard - ", 0), 0u);
    Wizard cycle({"G0 X0 Y0", ""}, 1);
    ASSERT_TRUE(cycle.Wiz->Prepare(3 * 100 + 2));
    // R is a retract point in a cycle and a radius in an arc. EditFor() has to answer for the
    // current code, which here means the cycle's own field.
    EXPECT_EQ(cycle.Wiz->EditFor(rPrefix)->objectName(), "EditR1");
    EXPECT_EQ(cycle.Wiz->EditFor(rPrefix)->text(), "0");
    EXPECT_EQ(cycle.Wiz->EditK->value(), 1);
    // 160 is the height of the sketch's picture, which puts the panel at y 176, under it.
    EXPECT_EQ(cycle.Wiz->PanelRG->pos(), QPoint(194, 12 + 160 + 4));
    EXPECT_TRUE(cycle.Item(cycle.Wiz->PanelRG, 0)->isChecked());
    cycle.Wiz->show();
    cvtest::SaveScreenshot(*cycle.Wiz, "wizard_cycle_panels");
    cycle.Wiz->hide();
}

TEST(MillWizPanels, OffCodesShowTheirPanelsDisabled) {
    Wizard scale({"G0 X0 Y0", ""}, 1);
    ASSERT_TRUE(scale.Wiz->Prepare(8 * 100 + 1));
    EXPECT_TRUE(scale.Wiz->EditXS->isEnabled());
    // click() emits clicked() as a user's click does, which setChecked() would not.
    scale.Item(scale.Wiz->PanelSC, 1)->click(); // G50
    EXPECT_EQ(scale.Wiz->Core().FGCode, gcG50);
    EXPECT_FALSE(scale.Wiz->EditXS->isEnabled());
    // Switching off reaches the axis words too, not just the scale factors.
    EXPECT_FALSE(scale.Wiz->EditFor(xPrefix)->isEnabled());
    EXPECT_NE(scale.Wiz->windowTitle().indexOf("G50"), -1);
    Wizard turn({"G0 X0 Y0", ""}, 1);
    ASSERT_TRUE(turn.Wiz->Prepare(9 * 100 + 1));
    turn.Item(turn.Wiz->PanelRT, 1)->click(); // G69
    EXPECT_EQ(turn.Wiz->Core().FGCode, gcG69);
    EXPECT_FALSE(turn.Wiz->EditA->isEnabled());
    // A disabled button ignores click(), so the way back to G68 works only if the group itself
    // stays enabled while its angle field is off.
    turn.Item(turn.Wiz->PanelRT, 0)->click();
    EXPECT_TRUE(turn.Wiz->EditA->isEnabled());
    // Compensation: the group chooses the code.
    Wizard comp({"G0 X0 Y0", ""}, 1);
    ASSERT_TRUE(comp.Wiz->Prepare(7 * 100 + 1));
    comp.Item(comp.Wiz->PanelComp, 2)->click();
    EXPECT_EQ(comp.Wiz->Core().FGCode, gcG42);
}

TEST(MillWizPanels, ChangingTheCodeKeepsWhatTheNewCodeUses) {
    // G81 altered into G83: Q from the read-back (0 when the line had none) and R not given.
    Wizard w({"G0 X0 Y0 Z5", "G81 X10 Y10 Z-5 R2 F100"}, 1);
    // Tag 0 names no code: the wizard reads the block on the caret's line and opens for altering
    // it.
    ASSERT_TRUE(w.Wiz->Prepare(0));
    ASSERT_EQ(w.Wiz->Core().FGCode, gcG81);
    w.Wiz->BtnChangeE->click();
    EXPECT_TRUE(w.Wiz->ComboGCode->isEnabled());
    // The handler takes an index into the code list, which is one less than the TGCode value.
    w.Wiz->ComboGCodeChange(gcG83 - 1);
    EXPECT_EQ(w.Wiz->Core().FGCode, gcG83);
    // PanelR1 is absent although a new G83 shows it: the column follows the values held after the
    // switch, not the code alone.
    EXPECT_EQ(w.Column(), (Names{"PanelX", "PanelY", "PanelZ", "PanelQ", "PanelK", "PanelF", "PanelRG"}));
    EXPECT_EQ(w.Wiz->EditFor(qPrefix)->text(), "0");
    EXPECT_EQ(w.Wiz->EditFor(xPrefix)->text(), "10");
    // An arc changed into a cycle gives the retract point 0.
    Wizard a({"G0 X0 Y0 Z5", "G02 X10 Y0 I5 J0 F100"}, 1);
    ASSERT_TRUE(a.Wiz->Prepare(0));
    ASSERT_EQ(a.Wiz->Core().FGCode, gcG02);
    a.Wiz->ComboGCodeChange(gcG81 - 1);
    EXPECT_EQ(a.Wiz->EditFor(rPrefix)->text(), "0");
    // NotGivenReal marks a word that is absent, as 0 is a real value. Were the arc's I5 still held
    // here, it would be a leftover that the cycle has no use for.
    EXPECT_EQ(a.Wiz->Core().ops.Values[iprefix], NotGivenReal);
}

TEST(MillWizPanels, ArcsConvertBetweenCentreAndRadius) {
    Wizard w({"G0 X0 Y0 Z0", "G02 X10 Y0 Z0 R5"}, 1);
    ASSERT_TRUE(w.Wiz->Prepare(0));
    EXPECT_EQ(w.Wiz->PCCenterRadius->currentIndex(), 1);
    w.Wiz->PCCenterRadius->setCurrentIndex(0);
    EXPECT_EQ(w.Wiz->EditFor(iprefix)->text(), "5");
    EXPECT_EQ(w.Wiz->EditFor(jPrefix)->text(), "0");
    w.Wiz->EditFor(iprefix)->setText("3");
    // setText() clears the modified flag and does not emit editingFinished(). To pass for typed
    // input the flag is set after the text and the signal is emitted by hand.
    w.Wiz->EditFor(iprefix)->setModified(true);
    emit w.Wiz->EditFor(iprefix)->editingFinished();
    w.Wiz->EditFor(jPrefix)->setText("4");
    w.Wiz->EditFor(jPrefix)->setModified(true);
    emit w.Wiz->EditFor(jPrefix)->editingFinished();
    w.Wiz->PCCenterRadius->setCurrentIndex(1);
    // The radius is the distance from the start to the centre: sqrt(3 * 3 + 4 * 4) = 5. Measured
    // from the end point (10, 0) it would be sqrt(65).
    EXPECT_EQ(w.Wiz->EditFor(rPrefix)->text(), "5");
    EXPECT_TRUE(w.Wiz->Core().RadiusTab);
    // A radius too short for the chord has no centre: said, and I and J kept.
    w.Wiz->EditFor(rPrefix)->setText("2");
    w.Wiz->EditFor(rPrefix)->setModified(true);
    emit w.Wiz->EditFor(rPrefix)->editingFinished();
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("");
    // The chord is 10 long, so a radius below 5 cannot reach both ends, and 2 makes the conversion
    // fail.
    w.Wiz->PCCenterRadius->setCurrentIndex(0);
    // Zero pending shows that the message really came up; without this check a silent failure
    // would pass.
    EXPECT_EQ(dialogs.Pending(), 0u);
    EXPECT_EQ(w.Wiz->EditFor(iprefix)->text(), "3");
}

TEST(MillWizPanels, SubProgramCallsProposeTheNextIdAndAlterTheirDirective) {
    struct Case {
        std::vector<std::string> Lines;
        int Id;
    } cases[] = {{{"[SUBPROGRAM 1 a.fnc]", "[SUBPROGRAM 2 b.fnc]", "[SUBPROGRAM 3 c.fnc]", "G0 X0", ""}, 4},
                 {{"G0 X0", ""}, 1}};
    for (const Case& c : cases) {
        // The caret goes on the empty last line, below any directives, so the call is a new one.
        Wizard w(c.Lines, static_cast<int>(c.Lines.size()) - 1);
        ASSERT_TRUE(w.Wiz->Prepare(13 * 100 + 1));
        EXPECT_EQ(w.Wiz->EditId->value(), c.Id);
        EXPECT_EQ(w.Wiz->EditRepeats->value(), 1);
        // P packs both numbers as repeats * 10000 + id: one call of program 4 is 10004.
        EXPECT_EQ(w.Wiz->Core().ops.Values[pPrefix], 10000 + c.Id);
        EXPECT_TRUE(w.Wiz->EditFile->text().isEmpty());
    }
    Wizard w({"[SUBPROGRAM 3 part.fnc", "G0 X0", "M98 P20003"}, 2);
    // P20003 splits into 2 repeats of program 3. The file name is not in the block; it comes from
    // the directive with the same id, two lines above.
    ASSERT_TRUE(w.Wiz->Prepare(0));
    EXPECT_EQ(w.Wiz->EditRepeats->value(), 2);
    EXPECT_EQ(w.Wiz->EditId->value(), 3);
    EXPECT_EQ(w.Wiz->EditFile->text(), "part.fnc");
    EXPECT_TRUE(w.Wiz->EditRepeats->isEnabled());
    w.Wiz->EditRepeats->setValue(4);
    // Changing the spin box is enough to update the word, with no further signal: 4 * 10000 + 3.
    EXPECT_EQ(w.Wiz->Core().ops.Values[pPrefix], 40003);
    {
        // The file button: the chosen file becomes the call's file.
        cvtest::ScriptedDialogs dialogs;
        dialogs.OpenFile(std::string("/progs/sub/chosen.fnc"), "M98 Sub Program");
        w.Wiz->BtnFile->click();
        EXPECT_EQ(dialogs.Pending(), 0u);
        // The field shows the bare name while the core keeps the full path.
        EXPECT_EQ(w.Wiz->EditFile->text(), "chosen.fnc");
        EXPECT_EQ(w.Wiz->Core().SubProgFileName, "/progs/sub/chosen.fnc");
    }
    w.Wiz->EditFile->setText("other.fnc");
    // setText() does not emit textEdited(), so the signal is sent by hand.
    emit w.Wiz->EditFile->textEdited("other.fnc");
    // A bare name typed in stays in the folder of the file chosen before.
    EXPECT_EQ(w.Wiz->Core().SubProgFileName, "/progs/sub/other.fnc");
    ASSERT_TRUE(w.Wiz->BtnOKClick());
    EXPECT_EQ(w.Text()->LineText(0), "[SUBPROGRAM 3 /progs/sub/other.fnc");
    EXPECT_EQ(w.Text()->LineText(2), "M98 P40003");
    // M99 leaves the call's panel disabled.
    w.Item(w.Wiz->PanelSPG, 1)->click();
    EXPECT_EQ(w.Wiz->Core().FMCode, mcM99);
    EXPECT_FALSE(w.Wiz->EditRepeats->isEnabled());
}

TEST(MillWizPanels, ToolChangeAndSpindle) {
    TToolOffsets tools;
    tools.AddItem();
    tools.AddItem();
    // Items() counts from 1, so this is the tool that the list shows at index 0.
    tools.Items(1)->SetDescription("6mm slot drill");
    // M06 without a T: tool 1 in the spin and the block; a window without tools still allows tool 1.
    Wizard w({"G0 X0", ""}, 1);
    // Set before Prepare(), after which the spin's upper limit is checked.
    w.Window->MaxTools = 0;
    ASSERT_TRUE(w.Wiz->Prepare(14 * 100 + 1));
    EXPECT_EQ(w.Wiz->EditT->value(), 1);
    EXPECT_EQ(w.Wiz->EditT->maximum(), 1);
    ASSERT_TRUE(w.Wiz->BtnOKClick());
    EXPECT_EQ(w.Text()->LineText(1), "M06 T01");
    // With the editor's tools the list names them and follows the spin.
    Wizard t({"G0 X0", ""}, 1);
    t.Window->MaxTools = 20;
    t.Window->ToolOffsets = &tools;
    ASSERT_TRUE(t.Wiz->Prepare(14 * 100 + 1));
    ASSERT_GE(t.Wiz->ComboT->count(), 2);
    EXPECT_EQ(t.Wiz->ComboT->itemText(0), "6mm slot drill");
    EXPECT_EQ(t.Wiz->ComboT->itemText(1), "(No Description)");
    // Tool numbers start at 1 and list entries at 0, so tool 2 selects entry 1.
    t.Wiz->EditT->setValue(2);
    EXPECT_EQ(t.Wiz->ComboT->currentIndex(), 1);
    EXPECT_EQ(t.Wiz->Core().ops.Values[tPrefix], 2);
    // The window merely points at the local list, so the link is cut once the checks are done.
    t.Window->ToolOffsets = nullptr;

    Wizard s({"G0 X0", ""}, 1);
    ASSERT_TRUE(s.Wiz->Prepare(11 * 100 + 1));
    EXPECT_TRUE(s.Item(s.Wiz->PanelSO, 0)->isChecked());
    s.Wiz->CheckCoolant->click();
    // Coolant is part of the spindle code: ticking it turns M03 into M13.
    EXPECT_EQ(s.Wiz->Core().FMCode, mcM13);
    s.Item(s.Wiz->PanelSO, 2)->click();
    EXPECT_EQ(s.Wiz->Core().FMCode, mcM05);
    EXPECT_FALSE(s.Wiz->CheckCoolant->isEnabled());
    EXPECT_FALSE(s.Wiz->EditFor(sPrefix)->isEnabled());
    s.Item(s.Wiz->PanelSO, 1)->click();
    // The coolant tick outlives the stop. Going from M05 to the second direction therefore gives
    // M14, the code with coolant.
    EXPECT_EQ(s.Wiz->Core().FMCode, mcM14);
}
