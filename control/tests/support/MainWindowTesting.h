// The main window on the shipped sample machine as the windowed tests start it: a fresh
// installation copied to a temporary data folder, the settings module, the window shown.
#pragma once

#include "control/main_form3_2.h"

#include "control/base.h"
#include "core/BasicMachine.h"
#include "core/NetUtils.h"
#include "platform/app/Waits.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/TestRoot.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QtTest/QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace cvtest {

namespace fs = std::filesystem;

inline bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

inline void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A short program inside the bench mill's travel from its first work offset.
inline const char* const ShortProgram = "G21 G90 G17\n"
                                        "G0 X0 Y0 Z5\n"
                                        "G1 Z-1 F200\n"
                                        "G1 X40 F400\n"
                                        "G1 Y30\n"
                                        "G1 X0\n"
                                        "G1 Y0\n"
                                        "G0 Z10\n"
                                        "M30\n";

class MainWindowTest : public ::testing::Test {
protected:
    fs::path dataDir;
    fs::path work;
    std::unique_ptr<TNetUtil> settings;
    std::unique_ptr<TMillingMainForm> form;

    void SetUp() override {
        // Each start is a fresh installation: no main INI or history from a start before.
        fs::remove_all(cvtest::TestRoot() / "common");
        fs::remove_all(cvtest::TestRoot() / "home");
        fs::create_directories(cvtest::TestRoot() / "home/.config");
        dataDir = cvtest::MakeTempDir("data");
        fs::copy(cvtest::ShippedDataDir(), dataDir, fs::copy_options::recursive);
        setenv("CUTVANE_DATA_DIR", dataDir.c_str(), 1);
        // The sample machine's tutor keypad and controller program are not part of the shipped data:
        // the keypad is switched off ("none" is never missing) and the program stands in an empty file.
        vcl::TIniFile machine((dataDir / "ConfigM/Wrenbench.ini").string());
        machine.WriteString("Input/Output Devices", "Tutor File", "none");
        WriteFile(dataDir / "WRENBENCH.mnt", "");
        // The installed offsets and tools of the sample machine (its G54 is the programs' datum).
        fs::create_directories(cvtest::TestRoot() / "common/Morvane");
        fs::copy_file(dataDir / "AllOffsets.MOF", cvtest::TestRoot() / "common/Morvane/AllOffsets.MOF");
        work = cvtest::MakeTempDir("work");
        vcl::SetWaitScale(0.01);
    }

    void TearDown() override {
        form.reset();
        NetUtil = nullptr;
        settings.reset();
        vcl::SetWaitScale(1.0);
    }

    // A key of the INI beside the program, before the start copies it.
    void SetShippedKey(const char* section, const char* key, const std::string& value) {
        vcl::TIniFile ini((dataDir / "Cutvane6.ini").string());
        ini.WriteString(section, key, value);
    }

    void Start(std::vector<std::string> args = {}) {
        TNetUtilStart start;
        start.ProgramName = "Cutvane6";
        start.Arguments = std::move(args);
        start.CurrentDir = work.string();
        settings = std::make_unique<TNetUtil>(start);
        NetUtil = settings.get();
        form = std::make_unique<TMillingMainForm>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_NE(BaseForm, nullptr);
    }

    // The machine link without hardware as the run's machine, driven by the standard panel, homed and
    // in auto mode: a cheap stand-in for the simulated machine where a test needs a machine link but
    // no 3D view. The window itself starts without any link.
    void UseHardwareFreeLink() {
        TBaseForm* core = BaseForm;
        ASSERT_NE(core, nullptr);
        ASSERT_EQ(core->TheMachine, nullptr);
        core->StartDummyMachine();
        ASSERT_EQ(core->MachineKind, mlNoHardware);
        core->CreateControlPanelStd(form.get());
        // The first position check announces the link's state (and puts it into home mode).
        core->TheMachine->PositionCheck(form.get());
        core->TheMachine->OverrideHome();
        core->TheMachine->SetMode(modeAuto);
        form->CycleStateChanged(form.get());
    }

    // Clicks a menu command as a user reaches it: a click on its menu's title in the menu bar, the
    // pointer over each submenu on the way, a click on the item.
    void ClickMenuItem(const char* itemCommand) {
        QAction* item = Cmd(itemCommand);
        ASSERT_NE(item, nullptr);
        // The menus from the menu bar down to the item's own.
        std::vector<QMenu*> chain;
        for (QAction* a = item;;) {
            QMenu* menu = nullptr;
            for (QObject* o : a->associatedObjects())
                if (auto* m = qobject_cast<QMenu*>(o)) menu = m;
            if (menu == nullptr) break;
            chain.insert(chain.begin(), menu);
            a = menu->menuAction();
        }
        ASSERT_FALSE(chain.empty()) << itemCommand;
        QMenuBar* bar = form->menuBar();
        const QPoint at = bar->actionGeometry(chain.front()->menuAction()).center();
        QTest::mouseMove(bar, at);
        QTest::mouseClick(bar, Qt::LeftButton, {}, at);
        for (size_t i = 0; i < chain.size(); ++i) {
            QMenu* menu = chain[i];
            ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 5000)) << itemCommand;
            QAction* next = i + 1 < chain.size() ? chain[i + 1]->menuAction() : item;
            ASSERT_TRUE(next->isEnabled()) << itemCommand;
            const QPoint nextAt = menu->actionGeometry(next).center();
            QTest::mouseMove(menu, nextAt);
            QTest::mouseClick(menu, Qt::LeftButton, {}, nextAt);
        }
    }
    // Clicks the toolbar button of a command.
    void ClickToolButton(const char* command) {
        QAction* action = Cmd(command);
        ASSERT_NE(action, nullptr);
        QWidget* button = nullptr;
        for (QToolBar* bar : form->findChildren<QToolBar*>())
            if (QWidget* w = bar->widgetForAction(action)) button = w;
        ASSERT_NE(button, nullptr) << command;
        ASSERT_TRUE(button->isVisible() && button->isEnabled())
            << command << " visible " << button->isVisible() << " enabled " << button->isEnabled();
        QTest::mouseMove(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QAction* Cmd(const char* name) { return form->Command(name); }
    std::string Field(const char* name) { return form->StatusField(name)->text().toStdString(); }
    bool Click(const char* name) {
        QAction* a = Cmd(name);
        if (!a || !a->isEnabled()) return false;
        a->trigger();
        return true;
    }

    std::string WriteProgram(const char* name, const char* text = ShortProgram) {
        const fs::path p = work / name;
        WriteFile(p, text);
        return p.string();
    }
};

} // namespace cvtest
