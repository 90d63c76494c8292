// The main window as a user first meets it on screens of different sizes: its size, its toolbars (none
// of them behind an overflow), the child windows inside the document area, Windows > Tile, the menu
// bar with a child's menu merged into it, and the caption while the emulated 21i opens programs. All
// through the pointer and the menus, as a user works.
#include "control/ControlPanelStdFormNew.h"
#include "control/ControlPanelStdNEW.h"
#include "control/tests/support/MainWindowTesting.h"
#include "core/WorkOffsetEditor.h"
#include "fanuc/Fanuc21Screen.h"
#include "fanuc/FanucButtons.h"
#include "fanuc/FanucMemory.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

using cvtest::WaitFor;

namespace {

QString Plain(QString caption) {
    return caption.remove('&');
}

// Moves the pointer onto the widget and clicks it there.
void ClickOn(QWidget* widget, QPoint at = {}) {
    if (at.isNull()) at = widget->rect().center();
    QTest::mouseMove(widget, at);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

class MainWindowLayout : public cvtest::MainWindowTest {
protected:
    QToolButton* ButtonOf(const char* command) {
        QAction* action = Cmd(command);
        for (QToolBar* bar : form->findChildren<QToolBar*>())
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action))) return button;
        return nullptr;
    }
    void ClickButton(const char* command) {
        QToolButton* button = ButtonOf(command);
        ASSERT_NE(button, nullptr) << command;
        ASSERT_TRUE(button->isVisible()) << command;
        ClickOn(button);
    }
    // The shown toolbars whose overflow button shows.
    QStringList Overflowing() {
        QStringList names;
        for (QToolBar* bar : form->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
            for (QToolButton* more : bar->findChildren<QToolButton*>("qt_toolbar_ext_button"))
                if (bar->isVisible() && more->isVisible()) names << bar->objectName();
        return names;
    }
    QAction* TopMenu(const QString& caption) {
        for (QAction* a : form->menuBar()->actions())
            if (a->isVisible() && Plain(a->text()) == caption) return a;
        return nullptr;
    }
    // Opens a menu of the menu bar with the pointer; null when the bar does not show it.
    QMenu* OpenMenu(const QString& caption) {
        QAction* top = TopMenu(caption);
        if (top == nullptr || top->menu() == nullptr) return nullptr;
        ClickOn(form->menuBar(), form->menuBar()->actionGeometry(top).center());
        QMenu* menu = top->menu();
        if (!WaitFor([&] { return menu->isVisible(); }, 5000)) return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        return menu;
    }
    // Clicks an entry of a menu of the menu bar.
    void ClickMenu(const QString& caption, const QString& entry) {
        QMenu* menu = OpenMenu(caption);
        ASSERT_NE(menu, nullptr) << caption.toStdString();
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->isVisible() && Plain(a->text()) == entry) item = a;
        ASSERT_NE(item, nullptr) << entry.toStdString();
        ASSERT_TRUE(item->isEnabled()) << entry.toStdString();
        ClickOn(menu, menu->actionGeometry(item).center());
        WaitFor([&] { return !menu->isVisible(); }, 5000);
    }
    // File > Exit, answering the question about the machine link when there is one.
    void Exit() {
        {
            cvtest::ScriptedDialogs dialogs;
            if (BaseForm->TheMachine) dialogs.Message("disconnect", vcl::mrYes);
            ClickMenu("File", "Exit");
            ASSERT_TRUE(WaitFor([&] { return !form->isVisible(); }, 10000));
        }
        form.reset();
        NetUtil = nullptr;
        settings.reset();
    }
    std::vector<QMdiSubWindow*> Children() {
        std::vector<QMdiSubWindow*> list;
        for (QMdiSubWindow* w : form->MDIArea()->subWindowList())
            if (w->isVisible()) list.push_back(w);
        return list;
    }
    // Every shown child lies wholly inside the document area's visible rectangle; one that cannot be
    // made small enough for it starts at the area's edge, its caption in sight.
    // After a tiling, children side by side whose least widths together exceed the area cannot all fit:
    // the area scrolls, and each must still start inside it.
    void ExpectChildrenInside(const char* when, bool Tiled = false) {
        const QRect visible = form->MDIArea()->viewport()->rect();
        int leastTogether = 0;
        for (QMdiSubWindow* w : Children())
            leastTogether += w->minimumSizeHint().expandedTo(w->minimumSize()).width();
        const bool crowded = Tiled && leastTogether > visible.width();
        for (QMdiSubWindow* w : Children()) {
            QRect expected = w->geometry();
            const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
            if (least.width() > visible.width() || crowded) expected.setWidth(std::min(expected.width(), 1));
            if (least.height() > visible.height()) expected.setHeight(visible.height());
            EXPECT_TRUE(visible.contains(expected))
                << when << ": " << Plain(w->windowTitle()).toStdString() << " at " << w->x() << "," << w->y()
                << " " << w->width() << "x" << w->height() << " in " << visible.width() << "x"
                << visible.height();
        }
    }
    QWidget* ControlPanel() {
        auto* panel = dynamic_cast<TControlPanelStd*>(BaseForm->TheControlPanel);
        return panel ? panel->Form() : nullptr;
    }
    // Windows > Tile: the children stay inside the document area and none covers the Control Panel.
    void TileAndExpectThePanelInSight(const std::string& screenshot) {
        QWidget* panel = ControlPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->isVisible());
        const QRect panelBefore(panel->mapToGlobal(QPoint()), panel->size());
        ClickMenu("Windows", "Tile");
        QApplication::processEvents();
        ExpectChildrenInside("after Tile", true);
        EXPECT_TRUE(panel->isVisible());
        const QRect panelOnScreen(panel->mapToGlobal(QPoint()), panel->size());
        EXPECT_EQ(panelOnScreen, panelBefore);
        QWidget* viewport = form->MDIArea()->viewport();
        const QRect areaOnScreen(viewport->mapToGlobal(QPoint()), viewport->size());
        for (QMdiSubWindow* w : Children()) {
            const QRect seen = QRect(w->mapToGlobal(QPoint()), w->size()) & areaOnScreen;
            EXPECT_FALSE(seen.intersects(panelOnScreen)) << Plain(w->windowTitle()).toStdString();
        }
        cvtest::SaveScreenshot(*form, screenshot);
    }
};

// The first start fits the window to the screen it opens on, every toolbar button shows (none behind
// the overflow), "Offsets/Tools" opens the tool and offset editor, and the size the user leaves the
// window at comes back at the next start. Run on the suite's screen and, by the next test, on a small
// one.
TEST_F(MainWindowLayout, FirstStartFitsTheScreenShowsEveryToolbarButtonAndKeepsTheSize) {
    Start();
    const QRect screen = form->screen()->availableGeometry();
    const std::string size = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
    const QRect frame = form->frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << size;
    EXPECT_GE(frame.width(), screen.width() * 8 / 10) << size;
    EXPECT_GE(frame.height(), screen.height() * 8 / 10) << size;

    for (QToolBar* bar : form->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!bar->isVisible()) continue;
        const std::string name = bar->objectName().toStdString();
        EXPECT_TRUE(form->rect().contains(QRect(bar->mapTo(form.get(), QPoint()), bar->size()))) << name;
        for (QToolButton* more : bar->findChildren<QToolButton*>("qt_toolbar_ext_button"))
            EXPECT_FALSE(more->isVisible()) << name << " overflows on " << size;
        for (QAction* a : bar->actions()) {
            QWidget* w = bar->widgetForAction(a);
            if (!a->isVisible() || a->isSeparator() || w == nullptr) continue;
            EXPECT_TRUE(w->isVisible())
                << name << " hides " << Plain(a->text()).toStdString() << " on " << size;
            EXPECT_TRUE(bar->rect().contains(w->geometry()))
                << name << ": " << Plain(a->text()).toStdString() << " on " << size;
        }
    }
    cvtest::SaveScreenshot(*form, "mainwindow_first_start_" + size);

    ClickButton("mat_offset");
    ASSERT_TRUE(WaitFor([] { return BaseForm->FOffsetEditor != nullptr; }));
    EXPECT_TRUE(BaseForm->FOffsetEditor->isVisible());
    ExpectChildrenInside("tool and offset editor");
    cvtest::SaveScreenshot(*form, "mainwindow_offsets_" + size);
    // The Control Panel comes with a machine link; here the one without hardware.
    UseHardwareFreeLink();
    ASSERT_TRUE(WaitFor([&] { return ControlPanel() != nullptr && ControlPanel()->isVisible(); }));
    TileAndExpectThePanelInSight("mainwindow_tiled_" + size);
    ClickButton("mat_offset");
    ASSERT_TRUE(WaitFor([] { return BaseForm->FOffsetEditor == nullptr; }));

    // The size the user leaves the window at is the size it opens at next time.
    const QSize chosen(frame.width() * 9 / 10, frame.height() * 9 / 10);
    form->resize(chosen);
    ASSERT_TRUE(WaitFor([&] { return form->size() == chosen; }, 5000));
    Exit();
    Start();
    EXPECT_EQ(form->size(), chosen);
    Exit();
}

// A toolbar layout stored for a wider window (here: "Options" after "Modal Data" in one row) gives way
// to rows that fit, so that no button stays behind an overflow.
TEST_F(MainWindowLayout, AStoredLayoutThatOverflowsIsLaidOutAgain) {
    Start();
    form->addToolBar(Qt::TopToolBarArea, form->Toolbar("toolbar_modal")); // to the end of the last row
    ASSERT_TRUE(WaitFor([&] { return !Overflowing().isEmpty(); }, 5000));
    Exit();
    Start();
    EXPECT_TRUE(WaitFor([&] { return Overflowing().isEmpty(); }, 5000))
        << Overflowing().join("|").toStdString();
    EXPECT_TRUE(ButtonOf("mat_offset")->isVisible());
    cvtest::SaveScreenshot(*form, "mainwindow_stored_layout_fitted");
    Exit();
}

// The same first start on a 1024 x 768 screen of its own.
TEST_F(MainWindowLayout, FirstStartOnASmallScreenShowsEveryToolbarButton) {
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("xvfb-run", {"-a", "-s", "-screen 0 1024x768x24", QCoreApplication::applicationFilePath(),
                             "--gtest_filter=MainWindowLayout.FirstStartFitsTheScreen*"});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(100000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// New child windows open inside the document area, and Windows > Tile arranges them there without
// covering the Control Panel.
TEST_F(MainWindowLayout, ChildrenOpenInsideTheDocumentAreaAndTileLeavesTheControlPanel) {
    SetShippedKey("last source", "last source", "12"); // the classic editor
    Start();
    ASSERT_EQ(BaseForm->currentSource, iEditor);
    ASSERT_FALSE(Children().empty());
    ExpectChildrenInside("classic editor");
    ClickButton("mat_offset");
    ASSERT_TRUE(WaitFor([] { return BaseForm->FOffsetEditor != nullptr; }));
    ExpectChildrenInside("classic editor and tool and offset editor");

    // The fast editor picked in the Source menu opens inside too.
    QMenu* file = OpenMenu("File");
    ASSERT_NE(file, nullptr);
    QMenu* source = Cmd("MenuSourceMenu")->menu();
    QTest::mouseMove(file, file->actionGeometry(Cmd("MenuSourceMenu")).center());
    ASSERT_TRUE(WaitFor([&] { return source->isVisible(); }, 5000));
    QAction* fast = nullptr;
    for (QAction* a : source->actions())
        if (a->data().toInt() == iEditorFast || a->property("tag").toInt() == iEditorFast) fast = a;
    if (fast == nullptr)
        for (QAction* a : source->actions())
            if (Plain(a->text()).contains("Fast", Qt::CaseInsensitive) && a->isVisible()) fast = a;
    ASSERT_NE(fast, nullptr);
    ClickOn(source, source->actionGeometry(fast).center());
    ASSERT_TRUE(WaitFor([] { return BaseForm->currentSource == iEditorFast; }));
    QApplication::processEvents();
    ExpectChildrenInside("fast editor");
    // And so does the simulated machine's view.
    ClickButton("VR_Output");
    ASSERT_TRUE(WaitFor([] { return BaseForm->MachineKind == mlSimulated; }));
    ASSERT_TRUE(WaitFor([&] { return form->findChild<QWidget*>("MorvisContain") != nullptr; }));
    QApplication::processEvents();
    ExpectChildrenInside("simulated machine");
    cvtest::SaveScreenshot(*form, "mainwindow_children_placed");

    TileAndExpectThePanelInSight("mainwindow_tiled");
    Exit();
}

// With the fast editor as the program source and the tool and offset editor active, the editor's menu
// joins the menu bar and File, Setup and Help stay: File > Exit still ends the program.
TEST_F(MainWindowLayout, AMergedChildMenuKeepsFileSetupAndHelp) {
    SetShippedKey("last source", "last source", "2");
    Start();
    ASSERT_EQ(BaseForm->currentSource, iEditorFast);
    ClickButton("mat_offset");
    ASSERT_TRUE(WaitFor([] { return BaseForm->FOffsetEditor != nullptr; }));
    QWidget* frame = BaseForm->OffsetEditorFrame;
    ASSERT_TRUE(WaitFor([&] { return form->MDIArea()->activeSubWindow() == frame; }, 5000));
    QStringList shown;
    for (QAction* a : form->menuBar()->actions())
        if (a->isVisible()) shown << Plain(a->text());
    for (const char* caption : {"File", "Setup", "Offsets / Tooling", "Windows", "Help"})
        EXPECT_TRUE(shown.contains(caption)) << caption << " missing from " << shown.join("|").toStdString();
    EXPECT_LT(shown.indexOf("Setup"), shown.indexOf("Offsets / Tooling"));
    EXPECT_LT(shown.indexOf("Offsets / Tooling"), shown.indexOf("Windows"));
    cvtest::SaveScreenshot(*form, "mainwindow_merged_menus");
    // The child's menu opens from the bar, and File is there to end the program.
    QMenu* offsets = OpenMenu("Offsets / Tooling");
    ASSERT_NE(offsets, nullptr);
    QTest::keyClick(offsets, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !offsets->isVisible(); }, 5000));
    Exit();
}

// Each program the emulated 21i opens replaces the previous one in the main window's caption.
TEST_F(MainWindowLayout, The21iCaptionNamesOnlyTheProgramOpenLast) {
    SetShippedKey("last source", "last source", "4");
    Start();
    TFanucScreen* screen = BaseForm->FanucScreen;
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->isMaximized());
    const QString before = form->windowTitle();
    for (const char* name : {"B1.FNC", "B2.FNC"}) {
        const std::string program = WriteProgram(name, "O2000\nG0 X-5. Y-5.\nM30\n");
        ClickOn(screen->The_buttons[FanucBut_PROG]);
        cvtest::ScriptedDialogs dialogs;
        dialogs.OpenFile(program);
        ClickOn(screen->LickleButs[2]); // DIR
        ASSERT_TRUE(WaitFor([&] { return screen->Memory().FFileName == program; }, 5000));
    }
    const QString title = form->windowTitle();
    EXPECT_TRUE(title.contains("B2.FNC")) << title.toStdString();
    EXPECT_FALSE(title.contains("B1.FNC")) << title.toStdString();
    EXPECT_FALSE(title.contains("Fanuc 21i MA")) << title.toStdString();
    EXPECT_EQ(title.count(" - ["), 1) << title.toStdString();
    EXPECT_TRUE(title.startsWith(before.left(before.indexOf(" - [")))) << title.toStdString();
    cvtest::SaveScreenshot(*form, "mainwindow_fanuc21i_caption");
    screen->Memory().ProgramChanged = false;
    Exit();
}

} // namespace
