/*
 * Runs the UI helpers against live Qt windows. Posted keys travel through the event queue into the
 * focused widget, which records them; a toolbar layout is saved from one main window and loaded
 * into another of the same name; the monitor's work area is compared with the primary screen.
 * Posted events and layout changes need a Delay(0) before their effect is checked.
 */
#include "core/UiUtils.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QToolBar>
#include <gtest/gtest.h>

#include <vector>

#include "platform/rtl/IniFiles.h"
#include "platform/testing/TestRoot.h"

namespace {

// Records the key events a focused widget receives, in order.
class TKeyRecorder : public QLineEdit {
public:
    struct TSeen {
        QEvent::Type Type;
        int Key;
        Qt::KeyboardModifiers Modifiers;
    };
    std::vector<TSeen> Seen;

protected:
    // Records first and then passes the event on, so the edit still types and its text can be
    // checked as well.
    void keyPressEvent(QKeyEvent* e) override {
        Seen.push_back({e->type(), e->key(), e->modifiers()});
        QLineEdit::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        Seen.push_back({e->type(), e->key(), e->modifiers()});
        QLineEdit::keyReleaseEvent(e);
    }
};

// Polls for up to 200 rounds of 10 ms, since the window system grants the focus in its own time.
// It returns quietly when the focus does not come, so the caller has to assert it.
void WaitForFocus(QWidget& w) {
    w.show();
    w.activateWindow();
    w.setFocus();
    for (int i = 0; i < 200 && QApplication::focusWidget() != &w; ++i)
        DelayKeepCursor(10);
}

TEST(UiUtils, PostKeyEx32TypesIntoTheFocusedWindow) {
    TKeyRecorder edit;
    WaitForFocus(edit);
    ASSERT_EQ(QApplication::focusWidget(), &edit);

    PostKeyEx32('A', 0, false);
    // Shift is passed as a state and not taken from the letter: 'A' without it types "a", 'B' with
    // ssShift types "B".
    PostKeyEx32('B', ssShift, false);
    PostKeyEx32(VK_NUMPAD0 + 7, 0, false);
    Delay(0);
    EXPECT_EQ(edit.text(), "aB7");

    edit.Seen.clear();
    PostKeyEx32(VK_LEFT, ssCtrl | ssShift, true);
    Delay(0);
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
    // Modifiers go down as Ctrl, Shift and come up in reverse, around the key itself.
    const std::vector<std::pair<QEvent::Type, int>> order = {
        {QEvent::KeyPress, Qt::Key_Control}, {QEvent::KeyPress, Qt::Key_Shift},
        {QEvent::KeyPress, Qt::Key_Left},    {QEvent::KeyRelease, Qt::Key_Left},
        {QEvent::KeyRelease, Qt::Key_Shift}, {QEvent::KeyRelease, Qt::Key_Control},
    };
    // Stops here on a different count, because the loop below indexes Seen by the expected order.
    ASSERT_EQ(edit.Seen.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(edit.Seen[i].Type, order[i].first) << i;
        EXPECT_EQ(edit.Seen[i].Key, order[i].second) << i;
    }
    EXPECT_EQ(edit.Seen[2].Modifiers, both); // the key itself arrives with both modifiers held
}

TEST(UiUtils, ToolbarLayoutRoundTripThroughTheMainIni) {
    const auto folder = cvtest::MakeTempDir("tb");
    vcl::TMemIniFile ini((folder / "Main.ini").string());
    {
        QMainWindow window;
        // The window's object name forms the ini section, "MillingMainForm Toolbars", and Qt
        // matches saved toolbars by theirs. The second window must therefore use the same names.
        window.setObjectName("MillingMainForm");
        auto* files = window.addToolBar("Files");
        files->setObjectName("FileBar");
        auto* view = window.addToolBar("View");
        view->setObjectName("ViewBar");
        // Adding the bar again moves it to the left. Left and hidden both differ from a fresh
        // window's defaults, so the load below has something to prove.
        window.addToolBar(Qt::LeftToolBarArea, view);
        view->hide();
        window.show();
        Delay(0);
        MemIniSaveToolbarPositions(window, ini);
    }
    ASSERT_TRUE(ini.SectionExists("MillingMainForm Toolbars"));

    QMainWindow window;
    window.setObjectName("MillingMainForm");
    window.addToolBar("Files")->setObjectName("FileBar");
    auto* view = window.addToolBar("View");
    view->setObjectName("ViewBar");
    MemIniLoadToolbarPositions(window, ini);
    window.show();
    Delay(0);
    EXPECT_EQ(window.toolBarArea(view), Qt::LeftToolBarArea);
    EXPECT_FALSE(view->isVisible());

    // A layout written by something else is left alone rather than misread.
    ini.WriteString("MillingMainForm Toolbars", "State", "not a layout");
    ini.WriteInteger("MillingMainForm Toolbars", "Version", 99);
    MemIniLoadToolbarPositions(window, ini);
    EXPECT_EQ(window.toolBarArea(view), Qt::LeftToolBarArea);
}

TEST(UiUtils, MonitorWorkAreaLiesOnTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const TExtMonitor monitor;
    const TWorkArea area = monitor.WorkArea();
    const QRect full = screen->geometry();
    EXPECT_GT(area.Width, 0);
    EXPECT_GT(area.Height, 0);
    // Panels of the desktop may take part of the screen, so the area is checked to lie within it
    // and not to equal it.
    EXPECT_TRUE(full.contains(QRect(area.Left, area.Top, area.Width, area.Height)));
    EXPECT_EQ(monitor.WorkWidth(), area.Width);
}

} // namespace
