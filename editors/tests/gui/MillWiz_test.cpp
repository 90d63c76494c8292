// The block wizard in the main editors: its context-menu entries with and without a selection, the
// dialog for a code and the block it writes.
#include "editors/EditorForm.h"
#include "editors/MillWizUnit.h"
#include "editors/ModernEditor.h"
#include "editors/WizardDialogs.h"

#include "platform/app/Application.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/ui/RichEdit.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Separators are actions too and would appear as empty strings, so the entry count and the indexes
// include them.
std::vector<std::string> Titles(QMenu* menu) {
    std::vector<std::string> out;
    for (QAction* a : menu->actions())
        out.push_back(a->text().toStdString());
    return out;
}

// Runs the same script on either editor class: menu, inserted block, renumbering, then help. The
// steps build on each other's text, so their order matters. A failed ASSERT leaves this function
// and skips the rest.
template <typename Window> void CheckWizard(const std::string& name) {
    auto window = std::make_unique<Window>(nullptr);
    window->FormatData.padding = " ";
    window->Initialise(true);
    ASSERT_NE(window->MillWizForm, nullptr);
    TMillWizForm& wiz = *window->MillWizForm;
    vclui::TRichEdit* text = window->Control();
    text->SetLines({"N10 G01 X0 Y0 Z0 F100", "N11 X5"});
    text->SetSelStart(text->LineIndex(1));

    wiz.Popup();
    const auto top = Titles(window->WizardPopup);
    // back() on an empty vector is undefined, so the menu must have an entry before its last one
    // is read.
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.back(), "Wizards");
    const auto entries = Titles(wiz.FPopup);
    ASSERT_EQ(entries.size(), 16u);
    EXPECT_EQ(entries[0], "Header");
    EXPECT_EQ(entries[1], "Footer");
    EXPECT_EQ(entries[7], "Cancel Cannned Cycle");

    // Popup() is called again after each change of selection, as the last entry depends on it:
    // "Wizard..." with text selected, "Wizards" without.
    text->SetSelLength(3);
    wiz.Popup();
    EXPECT_EQ(Titles(window->WizardPopup).back(), "Wizard...");
    // Moving the caret drops the selection, which brings the submenu's title back.
    text->SetSelStart(text->LineIndex(1));
    wiz.Popup();
    EXPECT_EQ(Titles(window->WizardPopup).back(), "Wizards");

    // Insert G01 between N10 and N11: no room for a number, so the renumbering question follows.
    ASSERT_TRUE(wiz.Prepare(2 * 100 + 1));
    wiz.EditFor(xPrefix)->setText("7");
    wiz.EditFor(xPrefix)->setModified(true);
    emit wiz.EditFor(xPrefix)->editingFinished();
    wiz.show();
    cvtest::SaveScreenshot(wiz, name + "_wizard");
    ASSERT_TRUE(wiz.BtnOKClick());
    wiz.hide();
    EXPECT_EQ(text->LineText(1), "G01 X7");
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("renumber the whole file", vcl::mrNo);
        // The question comes from AfterClose(), not from BtnOKClick(). The form was opened with
        // show(), so the test makes this call itself.
        wiz.AfterClose();
    }
    // Answering No keeps the inserted block; only the renumbering is declined.
    EXPECT_EQ(text->LineCount(), 3);
    // Yes renumbers through the editor's own line numbering command.
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("renumber the whole file", vcl::mrYes);
        dialogs.Input("Line Numbering", "N 10 10 2 0");
        // The block is still without a number, so a second call asks again. Yes then leads on to
        // the editor's input dialog, and both answers must be used up.
        wiz.AfterClose();
        EXPECT_EQ(dialogs.Pending(), 0u);
    }
    EXPECT_EQ(text->LineText(0), "N10 G01 X0 Y0 Z0 F100");
    EXPECT_EQ(text->LineText(1), "N20 G01 X7");

    // F1 on a field of the wizard and its help button open the code's topic through the editor.
    std::vector<std::pair<std::string, int32_t>> topics;
    // The handler is global and captures a local vector by reference, so it is taken off again
    // before the topics are compared.
    vcl::Application.OnHelpTopic = [&](const std::string& file, int32_t topic) {
        topics.emplace_back(file, topic);
    };
    ASSERT_TRUE(wiz.Prepare(2 * 100 + 1));
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // sendEvent() delivers at once and straight to the field, so the key needs no focus and its
    // topic is recorded before HelpKey() adds the second.
    QApplication::sendEvent(wiz.EditFor(yPrefix), &f1);
    wiz.HelpKey();
    vcl::Application.OnHelpTopic = nullptr;
    // The topic is 10000 plus the G number: G01 gives 10001, and G20 in the last test gives 10020.
    const std::pair<std::string, int32_t> g01{"Mill.chm", 10001};
    EXPECT_EQ(topics, (std::vector<std::pair<std::string, int32_t>>{g01, g01}));
    EXPECT_EQ(wiz.HelpToken, "G");
    EXPECT_EQ(wiz.HelpNumber, 1);
}

TEST(MillWizGui, ClassicEditor) {
    CheckWizard<TEditorForm>("classic");
}
TEST(MillWizGui, ModernEditor) {
    CheckWizard<TModernEditorFrame>("modern");
}

} // namespace

namespace {

// Runs Answer on the modal dialog of type T once it is up.
template <typename T> void WhenShown(std::function<void(T&)> Answer) {
    // The timer fires in the next event loop to run, which is the dialog's own. WhenShown() must
    // therefore be called before the call that opens the dialog, and Answer must close it, or that
    // call does not return.
    QTimer::singleShot(0, [Answer] {
        auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        Answer(*dialog);
    });
}

} // namespace

TEST(MillWizGui, HeaderWizardWritesTheOpeningLinesAndCancelWritesNothing) {
    auto window = std::make_unique<TEditorForm>(nullptr);
    window->Initialise(true);
    window->FMachineName = "Wrenbench";
    window->SetBilletSize({100, 50, 20});
    vclui::TRichEdit* text = window->Control();
    text->SetLines({"G0 X0"});
    text->SetSelStart(0);
    TMillWizForm& wiz = *window->MillWizForm;

    WhenShown<THeaderForm>([](THeaderForm& header) {
        EXPECT_EQ(header.XBillet->text().toStdString(), "100.000");
        EXPECT_EQ(header.mm1->text().toStdString(), "mm");
        header.Author->setText("jo");
        // A comma is taken as the decimal point, giving Y1.5, and text that is no number becomes
        // 0, giving Z0. The X field is left alone and is written with its three decimals.
        header.YBillet->setText("1,5");
        header.ZBillet->setText("abc");
        cvtest::SaveScreenshot(header, "header_wizard");
        header.OKBtn->click();
    });
    wiz.HeaderPopupClick(0);
    // Built with the default locale, since month names differ between systems and a fixed string
    // would fail on some.
    const std::string date = QLocale().toString(QDate::currentDate(), "dd MMMM yyyy").toStdString();
    // The header goes in above the caret's line, so the old first line ends up last. Millimetres
    // were left selected, hence G21.
    EXPECT_EQ(text->Lines(),
              (std::vector<std::string>{"(Author - jo", "(Date - " + date, "(Machine - Wrenbench", "G21",
                                        "[BILLET X100.000 Y1.5 Z0", "G0 X0"}));

    text->SetLines({"G0 X0"});
    text->SetSelStart(0);
    WhenShown<THeaderForm>([](THeaderForm& header) {
        header.InchButton->click(); // the billet in inches, the labels follow
        // 100 / 25.4 = 3.93700..., shown with four decimals where millimetres have three.
        EXPECT_EQ(header.XBillet->text().toStdString(), "3.9370");
        EXPECT_EQ(header.mm3->text().toStdString(), "inches");
        header.CancelBtn->click();
    });
    wiz.HeaderPopupClick(0);
    // The unit was switched before cancelling, so this also shows that changes inside the dialog
    // do not reach the text.
    EXPECT_EQ(text->Lines(), std::vector<std::string>{"G0 X0"});

    std::vector<int32_t> helps;
    vcl::Application.OnHelp = [&](int32_t context) { helps.push_back(context); };
    THeaderForm header;
    header.HelpBtnClick();
    vcl::Application.OnHelp = nullptr;
    EXPECT_EQ(helps, std::vector<int32_t>{THeaderForm::HelpContext});
}

TEST(MillWizGui, TheNoticeNamesTheCodeAndItsHelpOpensTheCodesTopic) {
    TWizNoSuportForm notice;
    // Numbers below 10 are padded to two digits, so 8 reads M08, while 173 stays as it is. One
    // notice is reused for both kinds of code.
    notice.SetMcode(8);
    EXPECT_EQ(notice.windowTitle().toStdString(), "M08 Not Supported");
    notice.SetGcode(173);
    EXPECT_EQ(notice.windowTitle().toStdString(), "G173 Not Supported");
    notice.SetGcode(20);
    EXPECT_EQ(notice.LabelNS->text().toStdString(),
              "The G Code you have selected to edit, G20 is not currently supported by the Wizard.\n\n"
              "Click Close to continue or Help for G20.");

    auto window = std::make_unique<TEditorForm>(nullptr);
    window->Initialise(true);
    vclui::TRichEdit* text = window->Control();
    text->SetLines({"G20"});
    text->SetSelStart(0);
    std::vector<int32_t> topics;
    vcl::Application.OnHelpTopic = [&](const std::string&, int32_t topic) { topics.push_back(topic); };
    WhenShown<TWizNoSuportForm>([](TWizNoSuportForm& shown) {
        EXPECT_EQ(shown.windowTitle().toStdString(), "G20 Not Supported");
        cvtest::SaveScreenshot(shown, "wizard_not_supported");
        // Nothing else here closes the notice, so the help button has to end the dialog as well as
        // open the topic; otherwise Prepare() would not return.
        shown.HelpBtn->click();
    });
    // Prepare() reads G20 from the caret's line, shows the notice and returns false, so the caller
    // knows there is no wizard to open.
    EXPECT_FALSE(window->MillWizForm->Prepare(0));
    vcl::Application.OnHelpTopic = nullptr;
    EXPECT_EQ(topics, std::vector<int32_t>{10020});
}
