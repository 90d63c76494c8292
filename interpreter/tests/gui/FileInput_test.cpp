/*
 * Checks the small windows that a file source opens for the main program and for each sub-program
 * it enters. Every test runs twice, once with a plain main window as owner and once with an MDI
 * area in it. The tests write short numbered programs, load them into the source and pull lines
 * through Next, then read titles, labels and progress bars. A sub-program is entered by
 * ShowSubProgram followed by LoadFile, and left by selecting input 0 again.
 */
#include "interpreter/FileInput.h"

#include "interpreter/FastFileForm.h"
#include "platform/testing/TestRoot.h"

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

std::string WriteProgram(const std::string& name, int lines) {
    static const std::filesystem::path dir = cvtest::MakeTempDir();
    std::ofstream out(dir / name, std::ios::binary);
    for (int i = 1; i <= lines; ++i)
        out << "N" << i * 10 << " G1 X" << i << "\r\n";
    return (dir / name).string();
}

// One read: the code GetNextLine returned, negative once the program has ended, and the text it
// gave.
struct TStep {
    int32_t Result;
    std::string Line;
};

// Pulls one line and drops the line number and window index that GetNextLine also reports.
TStep Next(TFileInput& source) {
    TStep step{0, ""};
    int32_t number = 0;
    int32_t window = 0;
    step.Result = source.GetNextLine(step.Line, number, window);
    return step;
}

std::string Text(QLabel* label) {
    return label->text().toStdString();
}

// Each variant puts the windows somewhere else: inside a plain owner, or in the main window's MDI area.
class FileInputWindowsTest : public ::testing::TestWithParam<bool> {
protected:
    // The MDI area has to be in place before the source is made, since the source's first window
    // exists as soon as its constructor is done.
    FileInputWindowsTest() {
        if (GetParam()) {
            mainWindow.setCentralWidget(new QMdiArea(&mainWindow));
            mainWindow.resize(800, 600);
        }
        mainWindow.show();
        source = std::make_unique<TFileInput>(&mainWindow);
    }

    // Declared before the source, so it is destroyed after it and the owner outlives the windows
    // the source looks after.
    QMainWindow mainWindow;
    std::unique_ptr<TFileInput> source;
};

TEST_P(FileInputWindowsTest, TheMainWindowShowsTheLoadedFileAndTheProgress) {
    TFastFileInputForm* form = source->Window(0);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "File Input");
    EXPECT_EQ(form->size(), QSize(386, 47));
    EXPECT_EQ(form->Progress->maximum(), 100);
    EXPECT_EQ(form->LineStatus1->x(), 120);
    if (GetParam()) {
        // In an MDI area the form's parent is the subwindow wrapped around it.
        EXPECT_NE(qobject_cast<QMdiSubWindow*>(form->parentWidget()), nullptr);
    }

    std::string name = WriteProgram("MAIN.FNC", 25);
    ASSERT_TRUE(source->LoadFile(name));
    EXPECT_EQ(form->windowTitle().toStdString(), "File Input - " + name);
    EXPECT_EQ(Text(form->LineStatus1), "Total Lines = 25");
    EXPECT_EQ(form->Progress->maximum(), 25);

    // Refreshed on every tenth line only.
    for (int i = 0; i < 9; ++i)
        Next(*source);
    EXPECT_EQ(Text(form->LineStatus0), "");
    Next(*source);
    EXPECT_EQ(Text(form->LineStatus0), "Line Number = 10");
    EXPECT_EQ(Text(form->LineStatus1), "Current Line = N100 G1 X10");
    // The label counts ten lines while the bar stands at 9, one behind.
    EXPECT_EQ(form->Progress->value(), 9);

    while (Next(*source).Result >= 0) {
    }
    EXPECT_EQ(Text(form->LineStatus0), "Done");
    EXPECT_EQ(Text(form->LineStatus1), "Total Lines = 25");

    source->Rewind();
    EXPECT_EQ(Text(form->LineStatus0), "");
    EXPECT_EQ(Text(form->LineStatus1), "");
    EXPECT_EQ(form->Progress->value(), 0);
}

TEST_P(FileInputWindowsTest, SubProgramWindowsOpenBelowTheCallerAndCloseOnRewind) {
    std::string main = WriteProgram("MAIN.FNC", 3);
    ASSERT_TRUE(source->LoadFile(main));
    TFastFileInputForm* first = source->Window(0);
    // Moves the caller's window away from its default place, so the sub-program window must follow
    // it to pass the checks below.
    first->SetBounds(QRect(10, 20, 0, 0));

    std::string sub = WriteProgram("1000.FNC", 2);
    ASSERT_TRUE(source->ShowSubProgram(0));
    ASSERT_TRUE(source->LoadFile(sub));
    TFastFileInputForm* second = source->Window(1);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    const QRect above = first->Bounds();
    const QRect below = second->Bounds();
    // The new window's top edge is the caller's top plus its height, with the same left edge and
    // size.
    EXPECT_EQ(below.top(), above.top() + above.height());
    EXPECT_EQ(below.left(), above.left());
    EXPECT_EQ(below.size(), above.size());
    EXPECT_EQ(second->windowTitle().toStdString(), "File Input - " + sub);

    // The sub-program's end shows on its own window.
    EXPECT_EQ(Next(*source).Line, "N10 G1 X1");
    EXPECT_EQ(Next(*source).Line, "N20 G1 X2");
    // The two lines are used up; the third read gives -2 and marks only the sub-program's window
    // as done.
    EXPECT_EQ(Next(*source).Result, -2);
    EXPECT_EQ(Text(second->LineStatus0), "Done");
    EXPECT_EQ(Text(first->LineStatus0), "");

    // Called again after it returned: the same window, no new one.
    source->ResetSubProg(1);
    source->SetEditorInput(0);
    ASSERT_TRUE(source->ShowSubProgram(0));
    ASSERT_TRUE(source->LoadFile(sub));
    EXPECT_EQ(source->WindowCount(), 2);
    EXPECT_EQ(source->Window(1), second);

    // A QPointer turns null when its object is destroyed, so the check after Rewind tells a
    // deleted window from a hidden one.
    QPointer<TFastFileInputForm> gone = second;
    source->Rewind();
    EXPECT_EQ(source->WindowCount(), 1);
    EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(first->isVisible());
}

TEST_P(FileInputWindowsTest, HideSubProgramClosesItsWindow) {
    std::string main = WriteProgram("MAIN.FNC", 3);
    ASSERT_TRUE(source->LoadFile(main));
    std::string sub = WriteProgram("2000.FNC", 2);
    ASSERT_TRUE(source->ShowSubProgram(0));
    ASSERT_TRUE(source->LoadFile(sub));
    QPointer<TFastFileInputForm> window = source->Window(1);
    // Input goes back to the main program before the sub-program's window is closed, so the next
    // read has an open program to draw from.
    source->SetEditorInput(0);
    source->HideSubProgram(1);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(Next(*source).Line, "N10 G1 X1");
}

TEST_P(FileInputWindowsTest, TheWindowsGoWithTheSource) {
    QPointer<TFastFileInputForm> window = source->Window(0);
    source.reset();
    EXPECT_TRUE(window.isNull());
}

// The names end the test names as /Plain and /Mdi in place of /0 and /1.
INSTANTIATE_TEST_SUITE_P(Owners, FileInputWindowsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Mdi" : "Plain"; });

} // namespace
