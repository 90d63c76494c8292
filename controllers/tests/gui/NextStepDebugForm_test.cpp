/*
 * Checks the debug log window that a driver opens through ShowDebugScreen and fills through
 * AddDebug. The driver holds the window in DebugWin, while on screen it is a subwindow of the main
 * window's MDI area, so both sides are checked when it opens and when it is freed. The lines are
 * counted exactly, because the log clears itself once its limit of 300 is passed.
 */
#include "controllers/BasicController.h"
#include "controllers/NextStepDebugForm.h"
#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class PlainDriver : public TBasicController {};

TEST(NextStepDebugForm, OneWindowAsMdiChildThatClearsAtTheThreeHundredAndFirstLine) {
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    main.resize(900, 700);
    main.show();

    PlainDriver d;
    // With no window open this line is dropped and not saved up, so it does not count towards the
    // 300 lines below.
    d.AddDebug("before any window");
    d.ShowDebugScreen(true);
    d.ShowDebugScreen(true);
    ASSERT_NE(d.DebugWin, nullptr);
    ASSERT_EQ(area->subWindowList().size(), 1) << "calling it twice makes one window";
    auto* window = dynamic_cast<TNextStepdebug*>(area->subWindowList().front()->widget());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(area->subWindowList().front()->windowTitle(), "Raza Redu DEBUG");
    EXPECT_TRUE(window->NoteLabel->text().contains("debugstrings.txt"));
    EXPECT_EQ(window->Label3->text(), "0");

    for (int i = 1; i <= 300; ++i)
        d.AddDebug("line " + std::to_string(i));
    EXPECT_EQ(window->Memo->document()->blockCount(), 300);
    EXPECT_FALSE(window->Memo->toPlainText().contains("before any window"));
    window->Button1Click();
    d.AddDebug("line 301");
    EXPECT_TRUE(window->Memo->toPlainText().isEmpty()) << "the 301st line clears the log";
    EXPECT_TRUE(window->Memo1->toPlainText().contains("line 300")) << "the captured copy stays";

    // The two counters are separate: the event count is set to a given number, while each
    // buffer-full event adds one to its own label.
    window->SetEventCount(4);
    window->BufferFullEvent();
    EXPECT_EQ(window->Label3->text(), "4");
    EXPECT_EQ(window->BufferFullLabel->text(), "1");

    // Lines for the file are kept once the window exists; its button saves them.
    d.AddToDebugFile("kept");
    EXPECT_EQ(d.DebugStrings->Count(), 1);
    window->SaveButton->click();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(TBasicController::DebugStringsFile())));

    QApplication::processEvents();
    QDir().mkpath(CV_ARTIFACT_DIR);
    EXPECT_TRUE(main.grab().save(QString(CV_ARTIFACT_DIR) + "/nextstepdebug.png"));

    // Has to run while the area still exists, so that the missing subwindow can be seen.
    d.DebugWin.reset();
    EXPECT_TRUE(area->subWindowList().isEmpty()) << "freeing the window removes its frame";
}

} // namespace
