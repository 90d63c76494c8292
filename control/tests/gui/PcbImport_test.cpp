// A Gerber artwork opened from the main window: the fast editor becomes the source, the PCB wizard
// runs on the file and the program it writes lands in the fast editor.
#include "cam/GerberWizForm.h"
#include "control/tests/support/MainWindowTesting.h"
#include "editors/EditorFast.h"
#include "platform/rtl/StringList.h"
#include "platform/testing/Artifacts.h"

#include <QApplication>
#include <QTimer>

namespace {

class PcbImport : public cvtest::MainWindowTest {};

TEST_F(PcbImport, TheWizardsProgramGoesIntoTheFastEditor) {
    Start();
    const std::string board = (dataDir / "samples" / "pcb" / "DEMO.GBL").string();
    bool created = false;
    QTimer::singleShot(0, [&] {
        auto* wizard = dynamic_cast<TGWizForm*>(QApplication::activeModalWidget());
        ASSERT_NE(wizard, nullptr);
        const auto closer = qScopeGuard([&] {
            if (wizard->isVisible()) wizard->reject();
        });
        ASSERT_TRUE(cvtest::WaitFor([&] { return !wizard->Wizard.GerberData->Apertures.empty(); }, 10000));
        EXPECT_EQ(wizard->PageIndex(), 1); // run by the main window: the artwork is already chosen
        while (wizard->PageIndex() < 6)
            wizard->NextClick();
        cvtest::SaveScreenshot(*wizard, "PcbImport_wizard");
        wizard->CreateCNC("");
        created = true;
    });
    ASSERT_TRUE(form->OpenCorrectFile(board, false));
    EXPECT_TRUE(created);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(BaseForm->source(), iEditorFast);
    auto* fast = dynamic_cast<TEditorFast*>(BaseForm->theInput);
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(fast->File(), nullptr);
    ASSERT_NE(fast->File()->StringBuffer, nullptr);
    const TProgramLines& text = *fast->File()->StringBuffer;
    ASSERT_GT(text.Count(), 50);
    EXPECT_EQ(text[0], "(Morvane Gerber to NC Wizard ");
    EXPECT_EQ(text[text.Count() - 1], "M30");
    // The wizard's choices are kept for the next run.
    EXPECT_EQ(NetUtil->MainIni->ReadInteger("GERBER", "CUTTERTOOL", 0), 1);
}

} // namespace
