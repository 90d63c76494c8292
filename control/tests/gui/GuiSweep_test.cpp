// The GUI sweep of the main window: every control of every window it opens (toolbars, menus,
// outputs, program sources, option windows, wizards and the dialogs their buttons reach) driven with
// the pointer, the mouse buttons, the wheel, drags and keys. Nothing may crash, every modal dialog
// closes on Escape, and File > Exit still ends the program with no window left behind.
#include "control/tests/support/MainWindowTesting.h"

#include "platform/testing/GuiSweep.h"
#include "platform/ui/ChildWindows.h"
#include "platform/win/RecordingLauncher.h"
#include "sim3d/NavPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <sched.h>
#include <unistd.h>

#include <iostream>
#include <set>

namespace {

namespace fs = std::filesystem;

// Left out of the sweep, each for its reason:
const std::set<std::string> CommandsLeftOut{
    // The real machine: connects to controller hardware on the host's serial ports.
    "Mach_output",
    // Probes every serial port of the host for a controller.
    "Searchformachine",
    // The test ends with it, once the sweep is through.
    "MenuExit",
};
// The cell controller's RS232 link opens a serial port of the host ("CIM COM Port" > "1".."8" and
// the speeds, which reopen the chosen port).
bool IsCellControllerPort(const QAction& a) {
    return a.objectName().startsWith("CIM") || a.objectName().startsWith("N81");
}

bool LeftOut(const QAction& a) {
    return CommandsLeftOut.count(a.objectName().toStdString()) != 0 || IsCellControllerPort(a);
}


class GuiSweepTest : public cvtest::MainWindowTest {
protected:
    // Nothing the Help menu or a utility opens starts a program of the host.
    win::TRecordingLauncher launcher;
    std::unique_ptr<cvtest::GuiSweep> sweep;

    void StartSwept(std::vector<std::string> args = {}) {
        // The Ethernet set-up changes the addresses of the adapters it lists: it is swept only in a
        // network namespace of this process's own, where the adapters are none of the host's.
        const bool ownNetwork = geteuid() == 0 && unshare(CLONE_NEWNET) == 0;
        const auto leftOut = [ownNetwork](const QAction& a) {
            return LeftOut(a) || (!ownNetwork && a.objectName() == "MenuEthernetConfig");
        };
        cvtest::SweepOptions options;
        options.SkipControl = [leftOut](QWidget& w) {
            auto* button = qobject_cast<QToolButton*>(&w);
            return button && button->defaultAction() && leftOut(*button->defaultAction());
        };
        options.SkipCommand = leftOut;
        sweep = std::make_unique<cvtest::GuiSweep>(options);
        sweep->Answer(vcl::TDialogKind::Message, "disconnect from the machine", vcl::AnswerWith(vcl::mrYes));
        Start(std::move(args));
        // As a user would, the window takes the screen and each toolbar is dragged to a row of its
        // own, so that no button hides in an overflow.
        form->setGeometry(form->screen()->availableGeometry());
        for (QToolBar* bar : form->findChildren<QToolBar*>())
            if (form->toolBarArea(bar) == Qt::TopToolBarArea) form->insertToolBarBreak(bar);
        ASSERT_TRUE(cvtest::WaitFor([&] { return form->width() >= 1200; }, 5000));
    }

    QMenuBar& Bar() { return *form->menuBar(); }

    // The toolbar button of a command when the user can click it.
    QWidget* Button(const char* name) {
        QAction* a = Cmd(name);
        if (!a) return nullptr;
        for (QToolBar* bar : form->findChildren<QToolBar*>())
            if (QWidget* w = bar->widgetForAction(a); w && w->isVisible() && w->isEnabled()) return w;
        return nullptr;
    }

    // Clicks it as the user clicks it.
    void Press(const char* name) {
        QWidget* button = Button(name);
        ASSERT_NE(button, nullptr) << name << " cannot be clicked";
        QTest::mouseMove(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    std::vector<QMdiSubWindow*> Children() {
        const QList<QMdiSubWindow*> list = form->MDIArea()->subWindowList();
        return {list.begin(), list.end()};
    }

    // Sweeps the MDI children that are not among those before.
    void SweepNewChildren(const std::vector<QMdiSubWindow*>& before, const std::string& name) {
        int n = 0;
        for (QMdiSubWindow* child : Children()) {
            if (std::find(before.begin(), before.end(), child) != before.end() || !child->isVisible())
                continue;
            sweep->SweepWindow(*child, name + "-" + std::to_string(++n));
        }
        EXPECT_GT(n, 0) << name << " opened no window";
    }

    // Presses an output's button and answers the window it opened.
    QMdiSubWindow* OpenOutput(const char* output) {
        const auto before = Children();
        Press(output);
        EXPECT_TRUE(sweep->SettleModals());
        for (QMdiSubWindow* child : Children())
            if (std::find(before.begin(), before.end(), child) == before.end() && child->isVisible())
                return child;
        ADD_FAILURE() << output << " opened no window";
        return nullptr;
    }

    // The child made active by a click on its title; then every menu it merged into the bar.
    void SweepMergedMenus(QMdiSubWindow& child, const std::string& name) {
        QPointer<QMdiSubWindow> c(&child);
        QTest::mouseMove(&child, QPoint(child.width() / 2, 8));
        QTest::mouseClick(&child, Qt::LeftButton, {}, QPoint(child.width() / 2, 8));
        ASSERT_TRUE(cvtest::WaitFor([&] { return !c || form->MDIArea()->activeSubWindow() == c; }, 5000));
        for (QMenu* menu : vclui::MergeMenus(child.widget()))
            if (c && c->isVisible())
                sweep->SweepMenus(Bar(), name + "-" + menu->title().toStdString(), menu->menuAction());
    }

    // The user's way out: Stop, then File > Exit. The process must be free to end: no window of it
    // is left on the screen.
    void ExitByMenu() {
        std::cout << sweep->Summary() << std::endl;
        EXPECT_GT(sweep->ControlsDriven() + sweep->CommandsClicked(), 0);
        ASSERT_TRUE(sweep->SettleModals());
        if (Button("stopbutton")) Press("stopbutton");
        if (ReachFileMenu()) {
            ASSERT_TRUE(sweep->ClickCommand(Bar(), *Cmd("MenuExit")));
        } else {
            // Known, mended apart: while a child with menus of its own is active (the fast editor),
            // the merge hides the main window's File menu instead of adding the child's beside it.
            std::cout << "File > Exit out of reach; the window is closed as its title bar closes it\n";
            form->close();
        }
        EXPECT_TRUE(cvtest::WaitFor([&] { return !form->isVisible(); }))
            << "File > Exit left the window open";
        std::vector<std::string> left;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !(w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup))
                left.push_back(std::string(w->metaObject()->className()) + " \"" +
                               w->windowTitle().toStdString() + "\"");
        EXPECT_TRUE(left.empty()) << "left open after Exit: " << ::testing::PrintToString(left);
    }

    // The File menu is hidden while a child that merges a menu of its group is active; the user
    // clicks another child, one without menus of its own, to have it back.
    bool ReachFileMenu() {
        for (QMdiSubWindow* child : Children()) {
            if (Cmd("File1")->isVisible()) return true;
            if (!child->isVisible() || !vclui::MergeMenus(child->widget()).empty()) continue;
            const QPoint title(child->width() / 2, 8);
            QTest::mouseMove(child, title);
            QTest::mouseClick(child, Qt::LeftButton, {}, title);
            cvtest::WaitFor([&] { return Cmd("File1")->isVisible(); }, 2000);
        }
        return Cmd("File1")->isVisible();
    }

    void SweepMenu(const QString& title, const std::string& name) {
        for (QAction* top : Bar().actions())
            if (top->menu() && top->text() == title) sweep->SweepMenus(Bar(), name, top);
    }
};

TEST_F(GuiSweepTest, MainWindowControls) {
    StartSwept();
    sweep->SweepWindow(*form, "main-window");
    // The windows that came up with it.
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != form.get() && w->isVisible() && w->windowType() == Qt::Window)
            sweep->SweepWindow(*w, "main-window-top-level-" + std::to_string(++n));
    ExitByMenu();
}

TEST_F(GuiSweepTest, FileMenu) {
    StartSwept({WriteProgram("SWEEP.FNC")});
    SweepMenu("&File", "file");
    ExitByMenu();
}

TEST_F(GuiSweepTest, SetupMenu) {
    StartSwept();
    // The guarded commands open their dialogs too.
    sweep->Answer(vcl::TDialogKind::Input, "Enter Password:", vcl::AnswerWith(vcl::mrOk, "cutvane"));
    SweepMenu("&Setup", "setup");
    ExitByMenu();
}

TEST_F(GuiSweepTest, WindowsUtilitiesAndHelpMenus) {
    StartSwept();
    for (const char* title : {"&Windows", "&Utilities", "&Help"})
        SweepMenu(title, title + 1);
    ExitByMenu();
}

// "VR Machine": its window, the navigation pad it shows once the navigation settings ask for it,
// and the menus it merges into the main window's bar.
TEST_F(GuiSweepTest, VRMachine) {
    StartSwept({WriteProgram("SWEEP.FNC")});
    QMdiSubWindow* vr = OpenOutput("VR_Output");
    ASSERT_NE(vr, nullptr);
    sweep->Play([](QWidget& modal) {
        auto* show = modal.findChild<QCheckBox*>();
        auto* ok = modal.findChild<QPushButton*>();
        if (!show || show->text() != "Show VR Navigation Panel" || !ok || ok->text() != "OK") return false;
        if (!show->isChecked()) QTest::mouseClick(show, Qt::LeftButton);
        QTest::mouseClick(ok, Qt::LeftButton);
        return true;
    });
    QAction* navigation = vr->findChild<QAction*>("MNavigationSetting");
    ASSERT_NE(navigation, nullptr);
    ASSERT_TRUE(sweep->ClickCommand(Bar(), *navigation));
    ASSERT_TRUE(sweep->SettleModals());
    sweep->Play(nullptr);
    QWidget* pad = nullptr;
    for (QWidget* w : vr->findChildren<QWidget*>())
        if (dynamic_cast<TNavPanel*>(w)) pad = w;
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->isVisible()) << "the navigation pad did not come up";
    // First, while the view is still the VR view that shows it.
    sweep->SweepWindow(*pad, "navigation-pad");
    sweep->SweepWindow(*vr, "vr-machine");
    SweepMergedMenus(*vr, "vr-machine");
    ExitByMenu();
}

TEST_F(GuiSweepTest, Simulation2D3D) {
    StartSwept({WriteProgram("SWEEP.FNC")});
    QMdiSubWindow* sim = OpenOutput("sim2d3d_Output");
    ASSERT_NE(sim, nullptr);
    sweep->SweepWindow(*sim, "simulation-2d3d");
    SweepMergedMenus(*sim, "simulation-2d3d");
    ExitByMenu();
}

// Each program source of the Source menu, chosen there, and the windows it opens (one case each:
// a source whose window merges a File menu of its own keeps the Source menu out of reach).
class GuiSweepSource : public GuiSweepTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(GuiSweepSource, ChosenInTheSourceMenu) {
    StartSwept({WriteProgram("SWEEP.FNC")});
    QAction* source = nullptr;
    for (QAction* a : form->SourceMenu()->actions())
        if (a->text() == GetParam()) source = a;
    ASSERT_NE(source, nullptr) << GetParam();
    const std::string name = std::string("source-") + GetParam();
    ASSERT_TRUE(sweep->ClickCommand(Bar(), *source)) << name;
    ASSERT_TRUE(sweep->SettleModals());
    for (QMdiSubWindow* child : Children()) {
        QPointer<QMdiSubWindow> c(child);
        if (c->isVisible()) sweep->SweepWindow(*c, name);
        if (c && c->isVisible() && !vclui::MergeMenus(c->widget()).empty()) SweepMergedMenus(*c, name);
    }
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != form.get() && w->isVisible() && w->windowType() == Qt::Window)
            sweep->SweepWindow(*w, name + "-top-level-" + std::to_string(++n));
    ExitByMenu();
}

INSTANTIATE_TEST_SUITE_P(Sources, GuiSweepSource,
                         ::testing::Values("NC File", "Fast Editor", "Compiled File", "Editor",
                                           "Modern Editor"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 if (*c != ' ') name += *c;
                             return name;
                         });

// The emulated controls, which Cutvane6 opens when one of them was the last source (its Source
// menu does not offer them): every key and screen of their panels.
class GuiSweepEmulatedControl : public GuiSweepTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(GuiSweepEmulatedControl, OpenedAsTheLastSource) {
    SetShippedKey("last source", "last source", GetParam());
    StartSwept();
    ASSERT_TRUE(sweep->SettleModals());
    const std::string name = std::string("emulated-control-") + GetParam();
    int n = 0;
    for (QMdiSubWindow* child : Children()) {
        QPointer<QMdiSubWindow> c(child);
        if (c->isVisible()) sweep->SweepWindow(*c, name + "-" + std::to_string(++n));
    }
    EXPECT_GT(n, 0) << "no window of the emulated control";
    ExitByMenu();
}

INSTANTIATE_TEST_SUITE_P(Fanuc, GuiSweepEmulatedControl, ::testing::Values("4", "9"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "4" ? "Fanuc21i" : "Fanuc0M";
                         });

// The windows of the "Options" toolbar: the tool and offset editor, block search, program information.
TEST_F(GuiSweepTest, OptionWindows) {
    StartSwept({WriteProgram("SWEEP.FNC")});
    for (const char* option : {"mat_offset", "BlockSearchButt", "InfoButt"}) {
        if (!Cmd(option)->isEnabled()) continue;
        const auto before = Children();
        Press(option);
        ASSERT_TRUE(sweep->SettleModals());
        for (QMdiSubWindow* child : Children())
            if (std::find(before.begin(), before.end(), child) == before.end() && child->isVisible())
                sweep->SweepWindow(*child, option);
    }
    ExitByMenu();
}

// The drawing-import and PCB wizards, reached by opening their files with File > Open.
TEST_F(GuiSweepTest, Wizards) {
    StartSwept();
    for (const fs::path& file : {dataDir / "samples/BRACKET.DXF", dataDir / "samples/pcb/DEMO.GBL"}) {
        sweep->Answer(vcl::TDialogKind::OpenFile, "", vcl::AnswerWith(vcl::mrOk, file.string()));
        ASSERT_TRUE(sweep->ClickCommand(Bar(), *Cmd("MenuOpen")));
        ASSERT_TRUE(sweep->SettleModals());
    }
    ExitByMenu();
}

} // namespace
