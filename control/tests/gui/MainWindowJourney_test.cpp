// The main window as a user meets it, through the mouse on the real widgets: open the sample program
// from the File menu, switch the simulated machine on, home it, run in auto mode to the end, step a
// program block by block, and end the program with File > Exit or the end of the desktop session,
// which must leave every settings file written.
#include "control/ControlPanelStdFormNew.h"
#include "control/ControlPanelStdNEW.h"
#include "control/tests/support/MainWindowTesting.h"

#include "control/base.h"
#include "core/BasicInput.h"
#include "core/BasicMachine.h"
#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "interpreter/BasicOutput.h"
#include "interpreter/FastFileForm.h"
#include "platform/app/Application.h"
#include "platform/rtl/StringList.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/win/SingleInstance.h"
#include "sim3d/MorvisLink.h"
#include "sim3d/tests/support/FrameProbe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;
using cvtest::WaitFor;

namespace {

std::string ReadText(const fs::path& file) {
    vcl::TStringList lines;
    lines.LoadFromFile(file.string());
    return lines.Text();
}

// The file below Root whose upper-cased name is Name, empty when there is none; the folder Skip (the
// program's own data folder, which ships an INI of that name) is not searched.
fs::path FindFile(const fs::path& Root, const std::string& Name, const fs::path& Skip) {
    for (auto it = fs::recursive_directory_iterator(Root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::directory_entry& entry = *it;
        if (entry.path() == Skip) {
            it.disable_recursion_pending();
            continue;
        }
        std::string name = entry.path().filename().string();
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (entry.is_regular_file() && name == Name) return entry.path();
    }
    return {};
}

class MainWindowJourney : public cvtest::MainWindowTest {
protected:
    void ClickPage(TControlPanelStdForm* panel, TControlPanelStdForm::TPage page) {
        QTabBar* tabs = panel->PageControl->tabBar();
        const QPoint at = tabs->tabRect(page).center();
        QTest::mouseMove(tabs, at);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, at);
    }
    void ClickWhenEnabled(QWidget* button) {
        ASSERT_TRUE(WaitFor([&] { return button->isEnabled(); }, 60000));
        QTest::mouseMove(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // File > Open... with the program chosen in the open dialog.
    void OpenThroughTheFileMenu(cvtest::ScriptedDialogs& dialogs, const fs::path& program) {
        dialogs.OpenFile(program.string());
        ClickMenuItem("MenuOpen");
        ASSERT_TRUE(WaitFor([&] { return BaseForm->MainCNCFileName() == program.string(); }, 10000));
    }

    // The window started and the short program opened through the File menu.
    void StartWithTheShortProgram(cvtest::ScriptedDialogs& dialogs) {
        Start();
        const fs::path program = work / "SHORT.FNC";
        cvtest::WriteFile(program, cvtest::ShortProgram);
        OpenThroughTheFileMenu(dialogs, program);
    }

    // "VR Machine" pressed, the machine homed from the panel's Home page, then the Auto page.
    TBasicMachine* SimulatedMachineInAuto() {
        ClickToolButton("VR_Output");
        EXPECT_EQ(BaseForm->MachineKind, mlSimulated);
        TBasicMachine* link = BaseForm->TheMachine.get();
        auto* panel = dynamic_cast<TControlPanelStd*>(BaseForm->TheControlPanel);
        if (link == nullptr || panel == nullptr || panel->Form() == nullptr) {
            ADD_FAILURE() << "no simulated machine with its panel";
            return nullptr;
        }
        TControlPanelStdForm* f = panel->Form();
        // Not homed yet: the panel waits on its Home page.
        EXPECT_TRUE(WaitFor([&] { return f->CurrentPage() == TControlPanelStdForm::pgHome; }, 10000));
        ClickWhenEnabled(f->BothHome);
        // Homed: the other pages appear.
        EXPECT_TRUE(WaitFor([&] { return f->PageVisible(TControlPanelStdForm::pgAuto); }, 120000));
        ClickPage(f, TControlPanelStdForm::pgAuto);
        EXPECT_TRUE(WaitFor([&] { return link->Mode() == modeAuto; }, 10000));
        return link;
    }

    // Every top-level window still shown.
    static std::vector<QWidget*> ShownTopLevels() {
        std::vector<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) shown.push_back(w);
        return shown;
    }
};

// The program's settings files, as the running program names them.
struct TSettingsFiles {
    fs::path MainIni, Offsets, Materials, FormPositions;
};

TSettingsFiles SettingsOf(const TBaseForm& core) {
    return {NetUtil->getIniFilePath(), core.FWorkOffsetFile, core.FMaterialFile, NetUtil->FPSFile()};
}

TEST_F(MainWindowJourney, TheSampleRunsOnTheSimulatedMachineAndExitEndsTheProgramWithItsSettingsSaved) {
    cvtest::ScriptedDialogs dialogs;
    Start();
    // No machine link before an output is chosen.
    EXPECT_EQ(BaseForm->TheMachine, nullptr);

    const fs::path program = work / "BRACKET.FNC";
    fs::copy_file(cvtest::ShippedDataDir() / "samples" / "BRACKET.FNC", program);
    ASSERT_NO_FATAL_FAILURE(OpenThroughTheFileMenu(dialogs, program));
    // The file source's window lives inside the main window.
    // The form has no meta-object of its own: findChild would take any widget for it.
    TFastFileInputForm* progress = nullptr;
    for (QWidget* w : form->findChildren<QWidget*>())
        if (auto* f = dynamic_cast<TFastFileInputForm*>(w)) progress = f;
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->window(), form.get());

    TBasicMachine* link = SimulatedMachineInAuto();
    ASSERT_NE(link, nullptr);
    link->SetTurbo(true); // the cut itself is not what this journey looks at
    auto* panel = dynamic_cast<TControlPanelStd*>(BaseForm->TheControlPanel);
    ASSERT_NE(panel, nullptr);
    QLabel* status = panel->Form()->MachStatusBar;
    EXPECT_EQ(status->text(), "Ready");

    std::set<std::string> statusSeen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (BaseForm != nullptr && BaseForm->FCycleState == csRunning)
            statusSeen.insert(status->text().toStdString());
    });
    watch.start(5);
    ASSERT_TRUE(Cmd("startbutton")->isEnabled());
    ClickToolButton("startbutton");
    EXPECT_TRUE(WaitFor([] { return BaseForm->FCycleState == csRunning; }, 10000));
    ASSERT_TRUE(WaitFor([&] { return BaseForm->FCycleState == csStopped && Cmd("startbutton")->isEnabled(); },
                        300000));
    watch.stop();
    EXPECT_EQ(statusSeen, std::set<std::string>{"Run"});
    EXPECT_EQ(status->text(), "Ready");
    EXPECT_EQ(BaseForm->theInput->GetInputPos(), csBegin); // rewound at its M30
    EXPECT_FALSE(Cmd("pauseButton")->isEnabled());
    // The billet was cut where the program says, from the shipped G54 on the billet's front-left top
    // corner: the profile's right-hand side and back, the pocket's ring, a hole; the pocket's middle
    // stands.
    auto* simulated = dynamic_cast<TMorvisLink*>(link);
    ASSERT_NE(simulated, nullptr);
    cvtest::ExpectTheBracketCut(*simulated->View);
    cvtest::SaveScreenshot(*form, "journey_after_run");

    const TSettingsFiles files = SettingsOf(*BaseForm);
    const auto offsetsBefore = fs::last_write_time(files.Offsets);
    EXPECT_FALSE(fs::exists(files.MainIni)); // a fresh installation: written at the end only
    // The simulated machine is a machine link: Exit asks before leaving it.
    dialogs.Message("Are you sure you want to disconnect from the machine ?", vcl::mrYes);
    ClickMenuItem("MenuExit");
    ASSERT_TRUE(WaitFor([] { return vcl::Application.Terminated(); }, 10000));
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(ShownTopLevels().empty()) << ShownTopLevels().front()->windowTitle().toStdString();

    // As the program does once its loop has ended: the window, then the settings module.
    form.reset();
    NetUtil = nullptr;
    settings.reset();
    ASSERT_TRUE(fs::exists(files.MainIni));
    EXPECT_NE(ReadText(files.MainIni).find("last source"), std::string::npos);
    EXPECT_GT(fs::last_write_time(files.Offsets), offsetsBefore);
    EXPECT_NE(ReadText(files.Offsets).find("WORKOFFSETS"), std::string::npos);
    EXPECT_TRUE(fs::exists(files.Materials));
    EXPECT_NE(ReadText(files.FormPositions).find("[FastFileInputForm]"), std::string::npos);
}

TEST_F(MainWindowJourney, ExitWithoutAMachineLinkAsksNothing) {
    cvtest::ScriptedDialogs dialogs;
    ASSERT_NO_FATAL_FAILURE(StartWithTheShortProgram(dialogs));
    ClickMenuItem("MenuExit");
    ASSERT_TRUE(WaitFor([] { return vcl::Application.Terminated(); }, 10000));
    EXPECT_TRUE(ShownTopLevels().empty());
    EXPECT_FALSE(dialogs.WasShown("disconnect"));
}

TEST_F(MainWindowJourney, AShortProgramOnTheDrawingAloneEndsWithStartReady) {
    cvtest::ScriptedDialogs dialogs;
    ASSERT_NO_FATAL_FAILURE(StartWithTheShortProgram(dialogs));
    ClickToolButton("sim2d3d_Output");
    ASSERT_NE(BaseForm->Outputs[oDraw2D3D], nullptr);
    EXPECT_EQ(BaseForm->TheMachine, nullptr); // the drawing is the only participant
    ClickToolButton("startbutton");
    ASSERT_TRUE(WaitFor([&] { return BaseForm->FCycleState == csStopped && Cmd("startbutton")->isEnabled(); },
                        120000));
    EXPECT_FALSE(Cmd("pauseButton")->isEnabled());
    EXPECT_EQ(BaseForm->theInput->GetInputPos(), csBegin);
    cvtest::SaveScreenshot(*form, "journey_drawing_run");
}

// Steps run from the event loop, each once its condition holds. The single-step wait of the block
// loop runs inside the event handler that reported the block, so a user's next click, and this
// script, run inside it: the test's own code only waits for the end. Past its time limit the script
// fails the test and presses Stop, which ends every wait.
class TEventScript {
public:
    struct TStep {
        std::function<bool()> Ready;
        std::function<void()> Act;
    };
    TEventScript(std::vector<TStep> Steps, std::function<void()> Abort)
        : steps(std::move(Steps)), abort(std::move(Abort)) {
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [this] { Tick(); });
        timer.start(10);
    }
    bool Done() const { return next >= steps.size(); }

private:
    void Tick() {
        if (busy || Done()) return;
        busy = true;
        if (clock.elapsed() > 240000) {
            ADD_FAILURE() << "the script stood at step " << next;
            next = steps.size();
            abort();
        } else if (steps[next].Ready()) {
            steps[next++].Act();
        }
        busy = false;
    }
    std::vector<TStep> steps;
    std::function<void()> abort;
    size_t next = 0;
    bool busy = false;
    QElapsedTimer clock;
    QTimer timer;
};

TEST_F(MainWindowJourney, EachStartInSingleStepRunsOneBlockOnTheSimulatedMachine) {
    cvtest::ScriptedDialogs dialogs;
    Start();
    // Every block moves the tool.
    const fs::path program = work / "STEPS.FNC";
    cvtest::WriteFile(program, "G0 X10 Y10 Z10\nG1 X30 F3000\nG1 Y30\nG1 X10\nG1 Y10\nM30\n");
    ASSERT_NO_FATAL_FAILURE(OpenThroughTheFileMenu(dialogs, program));
    TBasicMachine* link = SimulatedMachineInAuto();
    ASSERT_NE(link, nullptr);
    ClickMenuItem("MenuStep");
    ASSERT_TRUE(BaseForm->SingleBlockState);
    EXPECT_EQ(Field("ContStat"), " Single Step ");

    // The machine position in counts, as the panel's read-out shows it.
    auto position = [&] {
        TXYZPos pos{};
        link->GetPosOnly(pos);
        return pos;
    };
    const TFeed& feed = BaseForm->MachData->Feed;
    const double step =
        5.0 * std::min({feed.MMPerStepX, feed.MMPerStepY, feed.MMPerStepZ}) * feed.MMPerStepMul;
    // Block Line has ended and the loop waits for the next Start.
    auto waiting = [&](int32_t Line) {
        return [&, Line] {
            return BaseForm->FCycleState == csRunning && BaseForm->dataG->LineNumber == Line &&
                   link->GetInPosition() && Cmd("startbutton")->isEnabled();
        };
    };
    auto startEnabled = [&] { return Cmd("startbutton")->isEnabled(); };
    auto clickStart = [&] { ClickToolButton("startbutton"); };
    std::vector<TXYZPos> before, after;
    std::vector<int32_t> lines;
    QElapsedTimer settle;
    // Freshly opened, the program stands at its beginning, as after a Rewind.
    ASSERT_EQ(BaseForm->theInput->GetInputPos(), csBegin);
    std::vector<TEventScript::TStep> steps;
    for (int32_t press = 1; press <= 3; ++press) {
        steps.push_back({startEnabled, [&] {
                             before.push_back(position());
                             clickStart();
                         }});
        steps.push_back({waiting(press), [&] { settle.start(); }});
        // A moment more: a second block would have begun by now.
        steps.push_back({[&] { return settle.elapsed() > 300; },
                         [&] {
                             after.push_back(position());
                             lines.push_back(BaseForm->dataG->LineNumber);
                         }});
    }
    steps.push_back({[] { return true; }, [&] { ClickToolButton("stopbutton"); }});
    TEventScript script(std::move(steps), [&] { ClickToolButton("stopbutton"); });
    ASSERT_TRUE(WaitFor([&] { return script.Done() && BaseForm->FCycleState == csStopped; }, 300000));
    // Stopped in the wait for the next Start: Start is there for the next run.
    EXPECT_TRUE(Cmd("startbutton")->isEnabled());
    ASSERT_EQ(lines, (std::vector<int32_t>{1, 2, 3}));
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(after.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        const double moved = std::abs(after[i].X - before[i].X) + std::abs(after[i].Y - before[i].Y) +
                             std::abs(after[i].Z - before[i].Z);
        EXPECT_GT(moved, step);
    }
    cvtest::SaveScreenshot(*form, "journey_single_step");
}

#ifdef CV_CUTVANE6_EXE
// The program itself, as a desktop session ends it: SIGTERM closes it the way Exit does, its settings
// are on disk, and the next start shows its window instead of handing over to a stale process.
TEST_F(MainWindowJourney, TheEndOfTheSessionClosesTheProgramWithItsSettingsSavedAndTheNextStartRuns) {
    const fs::path root = cvtest::TestRoot();
    const fs::path offsets = root / "common/Morvane/AllOffsets.MOF";
    ASSERT_TRUE(FindFile(root, "CUTVANE6.INI", dataDir).empty());
    ASSERT_TRUE(FindFile(root, "CUTVANE6.FPS", dataDir).empty());
    const auto offsetsBefore = fs::last_write_time(offsets);

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        QProcess program;
        program.setWorkingDirectory(QString::fromStdString(work.string()));
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        // Under the sanitizers the program leaves out the system libraries' leaks as the tests do.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LSAN_OPTIONS", QString("suppressions=%1/platform/testing/lsan-system.supp")
                                               .arg(QString::fromStdString(CV_SOURCE_TREE)));
        program.setProcessEnvironment(environment);
        program.start(CV_CUTVANE6_EXE, {});
        ASSERT_TRUE(program.waitForStarted(10000));
        // Its window is up once it answers the next start's hand-over.
        ASSERT_TRUE(WaitFor([&] { return win::FindInstanceWindow(MainWindowClassName); }, 60000));
        WaitFor([] { return false; }, 500);
        ASSERT_EQ(program.state(), QProcess::Running) << "the start handed over instead of running";
        program.terminate(); // SIGTERM
        ASSERT_TRUE(WaitFor([&] { return program.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        const fs::path mainIni = FindFile(root, "CUTVANE6.INI", dataDir);
        ASSERT_FALSE(mainIni.empty());
        EXPECT_NE(ReadText(mainIni).find("last source"), std::string::npos);
        EXPECT_GT(fs::last_write_time(offsets), offsetsBefore);
        EXPECT_FALSE(FindFile(root, "CUTVANE6.MAT", dataDir).empty());
        EXPECT_NE(ReadText(FindFile(root, "CUTVANE6.FPS", dataDir)).find("[FastFileInputForm]"),
                  std::string::npos);
        EXPECT_FALSE(win::FindInstanceWindow(MainWindowClassName));
    }
}
#endif

} // namespace
