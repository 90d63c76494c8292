// The help service on the display: F1 on a window, the own help window and its links, the key pop-up.
#include "platform/app/Application.h"
#include "platform/app/HelpTopics.h"
#include "platform/app/HelpViewer.h"
#include "platform/app/tests/support/EventWait.h"
#include "platform/testing/Artifacts.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using apptest::ProcessUntil;

namespace {

// A window as the program's dialogs are: its help context as a property, a focused edit inside.
struct HelpContextWindow : QWidget {
    // Showing and activating are requests to the window system, so a test waits for the window to
    // become active before it sends keys. The edit takes the focus but has no HelpContext of its
    // own.
    explicit HelpContextWindow(int context) {
        setProperty("HelpContext", context);
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
        resize(300, 80);
        show();
        activateWindow();
        edit->setFocus();
    }
    QLineEdit* edit;
};

// A window that answers F1 itself.
struct OwnF1Window : HelpContextWindow {
    using HelpContextWindow::HelpContextWindow;
    int presses = 0;
    // A key event arrives accepted, so leaving out the base call for F1 ends its journey here
    // instead of passing it on to a parent.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_F1)
            ++presses;
        else
            HelpContextWindow::keyPressEvent(event);
    }
};

// Looked up afresh on each call, because the help window comes and goes between the steps of a
// test.
QTextBrowser* HelpBrowser() {
    QWidget* window = vcl::HelpWindow();
    return window ? window->findChild<QTextBrowser*>("HelpBrowser") : nullptr;
}

// Waits until the service no longer reports a window, so that the next step starts without one.
// Does no harm when none is open.
void CloseHelp() {
    if (QWidget* window = vcl::HelpWindow()) window->close();
    ProcessUntil([] { return vcl::HelpWindow() == nullptr; });
}

} // namespace

TEST(HelpKey, F1OpensTheWindowsContextPageAndLeavesAWindowsOwnF1Alone) {
    // The counter belongs to the global Application and may already hold calls from other tests,
    // so the checks compare against this starting value.
    const int calls = vcl::Application.LastHelpShown().Calls;
    {
        HelpContextWindow window(160);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(window.edit, Qt::Key_F1);
        ASSERT_TRUE(ProcessUntil([] { return HelpBrowser() != nullptr && HelpBrowser()->isVisible(); }));
        EXPECT_EQ(vcl::Application.LastHelpShown().Calls, calls + 1);
        EXPECT_EQ(vcl::Application.LastHelpShown().File, "Cutvane6.chm");
        EXPECT_EQ(vcl::Application.LastHelpShown().Page, "billet-size");
        EXPECT_TRUE(HelpBrowser()->source().toLocalFile().endsWith("/help/Cutvane6/billet-size.html"));
        EXPECT_TRUE(HelpBrowser()->toPlainText().contains("\"X Size\""));
        cvtest::SaveScreenshot(*vcl::HelpWindow(), "help_window_billet_size");
        // Must be gone before the second block, whose last check takes a null HelpWindow as proof
        // that neither key press there opened the help.
        CloseHelp();
    }
    {
        OwnF1Window window(160);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_F1);
        EXPECT_EQ(window.presses, 1);
        // Ctrl+F1 is not the help key.
        HelpContextWindow plain(160);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&plain));
        QTest::keyClick(plain.edit, Qt::Key_F1, Qt::ControlModifier);
        // Lets queued work run first; otherwise a help window opened through a posted event would
        // be missed by the two checks below.
        QApplication::processEvents();
        // Still the one call from the first block: neither the window's own F1 nor Ctrl+F1 has
        // added to it.
        EXPECT_EQ(vcl::Application.LastHelpShown().Calls, calls + 1);
        EXPECT_EQ(vcl::HelpWindow(), nullptr);
    }
}

TEST(HelpWindow, FollowsThePagesLinksAndGoesBack) {
    vcl::Application.HelpPage(vcl::MainHelpFile, "contents");
    QTextBrowser* browser = HelpBrowser();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vcl::HelpWindow()));
    EXPECT_EQ(vcl::HelpWindow()->windowTitle(), "Cutvane CNC Milling: Contents - Help");
    // Click the link of a task as a reader would.
    const QTextCursor found = browser->document()->find("Make a PCB program");
    ASSERT_FALSE(found.isNull());
    browser->ensureCursorVisible();
    QTextCursor at(found);
    // Two characters into the match, so that the point lies within the link's text and not on its
    // edge. cursorRect answers in viewport coordinates, which is why the mouse events go to the
    // viewport.
    at.setPosition(found.selectionStart() + 2);
    const QPoint point = browser->cursorRect(at).center();
    QTest::mouseMove(browser->viewport(), point);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    ASSERT_TRUE(ProcessUntil([&] { return browser->source().fileName() == "pcb-program.html"; }));
    EXPECT_TRUE(browser->toPlainText().contains("\"PCB Manufacture Wizard\""));
    cvtest::SaveScreenshot(*vcl::HelpWindow(), "help_window_followed_link");
    QPushButton* back = nullptr;
    for (QPushButton* b : vcl::HelpWindow()->findChildren<QPushButton*>())
        if (b->text() == "Back") back = b;
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    // Checked without waiting, so Back has to load the page within the click itself.
    EXPECT_EQ(browser->source().fileName(), "contents.html");
    CloseHelp();
}

TEST(HelpPopup, ShowsTheKeysSectionAtTheKeyUntilTheNextClick) {
    // Context 8 of this help file has to become page "keypad" with fragment "can", and 120, 140
    // the pop-up's position.
    vcl::Application.HelpPopup("/somewhere/FanucHelp.hlp", 8, 120, 140);
    QWidget* popup = vcl::HelpPopupWindow();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    EXPECT_EQ(popup->pos(), QPoint(120, 140));
    EXPECT_EQ(vcl::Application.LastHelpShown().Page, "keypad#can");
    EXPECT_TRUE(vcl::Application.LastHelpShown().Popup);
    // The cast is unchecked and holds only while the pop-up widget is itself a QTextBrowser.
    auto* text = static_cast<QTextBrowser*>(popup);
    EXPECT_EQ(text->source().fragment(), "can");
    // The key's own section is the one in view.
    const QTextCursor can = text->document()->find("Cancel: deletes the last character");
    ASSERT_FALSE(can.isNull());
    // Both rectangles are in viewport coordinates, so containment means that the text has been
    // scrolled into view, not merely loaded.
    EXPECT_TRUE(text->viewport()->rect().contains(text->cursorRect(can).center()));
    cvtest::SaveScreenshot(*popup, "help_popup_can_key");
    QWidget elsewhere;
    elsewhere.setGeometry(600, 600, 100, 100);
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
    QTest::mouseClick(&elsewhere, Qt::LeftButton);
    EXPECT_TRUE(ProcessUntil([] { return vcl::HelpPopupWindow() == nullptr; }));
}

TEST(HelpWindow, OverAModalDialogItCanStillBeReadAndFollowed) {
    QDialog dialog;
    dialog.resize(200, 100);
    // Queued before exec, which blocks: the body runs inside the dialog's own event loop. The
    // captured locals stay alive because exec returns only after the dialog has ended.
    QTimer::singleShot(0, &dialog, [&] {
        // The dialog's Help button.
        vcl::Application.HelpContext(160);
        QWidget* window = vcl::HelpWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // The dialog no longer holds the input: the help window on top of it does.
        EXPECT_EQ(QApplication::activeModalWidget(), window);
        QTextBrowser* browser = HelpBrowser();
        QPushButton* contents = nullptr;
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->text() == "Contents") contents = b;
        ASSERT_NE(contents, nullptr);
        QTest::mouseClick(contents, Qt::LeftButton);
        EXPECT_EQ(browser->source().fileName(), "contents.html");
        // The help window goes first, as it holds the input; accept then ends the exec below.
        window->close();
        dialog.accept();
    });
    dialog.exec();
}

TEST(HelpWindow, EscapeClosesItAndItGoesWithTheProgramsLastWindow) {
    auto main = std::make_unique<HelpContextWindow>(10);
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    QTest::keyClick(main->edit, Qt::Key_F1);
    ASSERT_NE(vcl::HelpWindow(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(vcl::HelpWindow()));
    QTest::keyClick(HelpBrowser(), Qt::Key_Escape);
    // No waiting here: once Escape has been handled, HelpWindow must already answer null.
    EXPECT_EQ(vcl::HelpWindow(), nullptr);
    // Open again, then the program's window closes: the help does not stay behind, nor keep the
    // program running.
    QTest::keyClick(main->edit, Qt::Key_F1);
    ASSERT_NE(vcl::HelpWindow(), nullptr);
    // Qt quits when the last window carrying this attribute closes, so an open help window without
    // it does not count.
    EXPECT_FALSE(vcl::HelpWindow()->testAttribute(Qt::WA_QuitOnClose));
    main->close();
    // Polled, since the help may follow the main window's closing through later events.
    EXPECT_TRUE(ProcessUntil([] { return vcl::HelpWindow() == nullptr; }));
}
