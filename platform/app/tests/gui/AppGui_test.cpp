/*
 * Drives real Qt widgets and dialogs with simulated input. A dialog call blocks until the dialog
 * closes, so a test first arms WhenModal with an action and then opens the dialog; the action runs
 * from the dialog's own event loop, inspects it and closes it. RealDialogs switches the responder
 * off for the test so that the real dialogs appear. The remaining test sends key events to a plain
 * widget and reads them back through CheckForEscape.
 */
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Waits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

using namespace vcl;

namespace {

// Runs the real dialog service (no responder) for the scope.
struct RealDialogs {
    // Setting a responder returns the one before it, which the destructor puts back even when an
    // ASSERT leaves the test early.
    DialogResponder* previous = SetDialogResponder(nullptr);
    ~RealDialogs() { SetDialogResponder(previous); }
};

// Acts on the modal dialog once it is up (polls, so it works whenever the dialog appears).
void WhenModal(std::function<void(QWidget*)> act) {
    // Owned by the application object, so the timer outlives this call and is still cleaned up if
    // no dialog ever appears.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before acting, because the action may process events and would otherwise be
            // started again. Deletion is deferred since this code runs from the timer's own
            // signal.
            poll->stop();
            poll->deleteLater();
            act(modal);
        }
    });
    poll->start(20);
}

// Compares the whole text, including the & that marks the shortcut key, so "No" does not find
// "&No". Gives null when nothing matches.
QAbstractButton* ButtonNamed(QWidget* box, const QString& text) {
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

} // namespace

TEST(EscapeKey, KeyPressOnAWidgetIsSeenByCheckForEscape) {
    QWidget w;
    w.show();
    // Key events are sent only once the window is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ClearEscape();
    EXPECT_FALSE(CheckForEscape());
    // A click is a press and a release, so it is reported once; the bare keyPress further down
    // stays reported until the release.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(CheckForEscape());
    EXPECT_FALSE(CheckForEscape());

    QTest::keyPress(&w, Qt::Key_Escape);
    EXPECT_TRUE(EscapeDown());
    EXPECT_TRUE(CheckForEscape());
    EXPECT_TRUE(CheckForEscape());
    QTest::keyRelease(&w, Qt::Key_Escape);
    EXPECT_FALSE(CheckForEscape());

    QTest::keyClick(&w, Qt::Key_A);
    EXPECT_FALSE(CheckForEscape());
}

TEST(RealDialogs, MessageDlgShowsVclButtonsAndReturnsTheClickedResult) {
    RealDialogs real;
    QString title, text;
    QStringList buttons;
    WhenModal([&](QWidget* box) {
        title = box->windowTitle();
        text = static_cast<QMessageBox*>(box)->text();
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
            buttons << b->text();
        ButtonNamed(box, "&No")->click();
    });
    // The action above runs during this call, which is why it can fill the locals by reference.
    // Each carriage return must show up as a line feed.
    EXPECT_EQ(MessageDlg("Overwrite\r\rexisting?", mtWarning, mbYesNoCancel), mrNo);
    EXPECT_EQ(title, "Warning");
    EXPECT_EQ(text, "Overwrite\n\nexisting?");
    EXPECT_TRUE(buttons.contains("&Yes") && buttons.contains("&No") && buttons.contains("Cancel"));
}

TEST(RealDialogs, EscapeGivesTheCancelResultAndHelpKeepsTheDialogOpen) {
    RealDialogs real;
    WhenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    // The box has no Cancel button, so Escape has to answer with No.
    EXPECT_EQ(MessageDlg("Leave?", mtConfirmation, mbYesNo), mrNo);

    int helpContext = 0;
    Application.OnHelp = [&](int32_t context) {
        helpContext = context;
        // Armed while the box is still open after Help. Its click on Yes can succeed only if Help
        // did not close the box, and so the result is mrYes.
        WhenModal([](QWidget* box) { ButtonNamed(box, "&Yes")->click(); });
    };
    WhenModal([](QWidget* box) { ButtonNamed(box, "&Help")->click(); });
    EXPECT_EQ(MessageDlg("Delete?", mtWarning, TMsgDlgButtons{mbYes, mbNo, mbHelp}, 871), mrYes);
    EXPECT_EQ(helpContext, 871);
    // Application outlives the test, while the handler refers to a local of it, so the handler
    // must be removed here.
    Application.OnHelp = nullptr;
}

TEST(RealDialogs, InputQueryReturnsTheEditedText) {
    RealDialogs real;
    WhenModal([](QWidget* dialog) {
        auto* input = static_cast<QInputDialog*>(dialog);
        input->setTextValue("edited");
        input->accept();
    });
    std::string value = "start";
    EXPECT_TRUE(InputQuery("Caption", "Prompt", value));
    EXPECT_EQ(value, "edited");
}

TEST(RealDialogs, ColourDialogConvertsTColorAndHandsBackTheCustomColours) {
    RealDialogs real;
    WhenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        // An ASSERT in this lambda leaves only the lambda, not the test.
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->currentColor(), QColor(0x34, 0xAB, 0x12)); // TColor is blue-green-red
        QColorDialog::setCustomColor(1, QColor(0x01, 0x02, 0x03));
        dialog->setCurrentColor(QColor(0x10, 0x20, 0x30));
        dialog->accept();
    });
    // The lowest byte is red: 0x34 red, 0xAB green and 0x12 blue, the colour the dialog must open
    // with.
    uint32_t colour = 0x0012AB34u;
    std::array<uint32_t, 16> custom{};
    ASSERT_TRUE(ChooseColor(colour, &custom, "Set Axis Background Colour"));
    // Red 0x10, green 0x20 and blue 0x30 go back with blue in the higher byte. The custom colour
    // 1, 2, 3 turns into 0x00030201 in the same way.
    EXPECT_EQ(colour, 0x00302010u);
    EXPECT_EQ(custom[1], 0x00030201u);
}

TEST(RealDialogs, FontDialogCancelKeepsTheFont) {
    RealDialogs real;
    WhenModal([](QWidget* modal) {
        ASSERT_NE(qobject_cast<QFontDialog*>(modal), nullptr);
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    // Must come back unchanged, since Escape rejects the dialog.
    TFontSpec font{"Liberation Mono", 10};
    EXPECT_FALSE(ChooseFont(font));
    EXPECT_EQ(font, (TFontSpec{"Liberation Mono", 10}));
}
