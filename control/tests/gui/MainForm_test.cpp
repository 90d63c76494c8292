// The main window on a real display: start-up, hand-over, the essential-file check, the Source menu,
// the run controls on the machine link without hardware, and opening files by kind.
#include "control/file_warning.h"
#include "control/main_form3_2.h"
#include "control/tests/support/MainWindowTesting.h"
#include "controllers/tests/support/ModelDriver.h"
#include "peers/controller/ControllerModel.h"
#include "platform/ui/ShowModal.h"

#include "control/base.h"
#include "core/BasicInput.h"
#include "core/BasicMachine.h"
#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "core/Vis_form.h"
#include "editors/EditorSource.h"
#include "editors/ModernEditor.h"
#include "editors/ModernEditorInput.h"
#include "platform/app/Application.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/ui/ChildWindows.h"
#include "platform/ui/RichEdit.h"
#include "platform/win/SingleInstance.h"
#include "sim3d/Draw2D3D.h"
#include "sim3d/MorvisLink.h"
#include "sim3d/tests/support/FrameProbe.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;
using cvtest::ShortProgram;
using cvtest::WaitFor;
using cvtest::WriteFile;

namespace {

// Shared ground for the main window tests. The helpers act on the window in form and on the global
// BaseForm, so a test changes a shipped setting first, calls Start, and then drives the commands
// by name. Start builds the window from the settings as they stand at that moment.
class MainForm : public cvtest::MainWindowTest {
protected:
    // Opens a copy of the sample program in the test's folder (its picture goes beside it).
    fs::path OpenSampleProgram() {
        // WriteProgram is used here for the path it returns. Its empty file then gives way to the
        // sample, which is why the copy needs overwrite_existing: copy_file reports an error when
        // the target is already there.
        const fs::path program = fs::path(WriteProgram("BRACKET.FNC", "")).replace_filename("BRACKET.FNC");
        fs::copy_file(cvtest::ShippedDataDir() / "samples" / "BRACKET.FNC", program,
                      fs::copy_options::overwrite_existing);
        // EXPECT rather than ASSERT, because googletest's fatal macros return without a value and
        // this helper has to return the path.
        EXPECT_TRUE(form->OpenCorrectFile(program.string()));
        return program;
    }
    // Start, then wait for the program's end and the cycle to stop.
    void RunToTheEnd() {
        bool finished = false;
        // Setting OnFinish replaces the window's own handler, so the new one must pass the call on
        // to InputFinished or the window would miss the end of the program. The closure refers to
        // the local flag, so a handler without it is put back once the run has ended.
        BaseForm->OnFinish() = [&](void* Sender) {
            finished = true;
            form->InputFinished(Sender);
        };
        ASSERT_TRUE(Click("startbutton"));
        // Both halves are needed. csStopped alone is also the state before a start and after Stop,
        // while the flag alone can be set before the cycle has come to rest.
        ASSERT_TRUE(WaitFor([&] { return finished && BaseForm->FCycleState == csStopped; }, 120000));
        BaseForm->OnFinish() = [this](void* Sender) { form->InputFinished(Sender); };
        // A condition that is never true makes WaitFor use up its whole timeout. Its false result
        // is expected and ignored; the pause lets late events and repaints through before a caller
        // takes pictures or measures the result.
        WaitFor([] { return false; }, 300);
    }
};

} // namespace

TEST_F(MainForm, StartsOnTheSampleMachineAndSavesAScreenshot) {
    cvtest::ScriptedDialogs dialogs;
    Start();
    // The title is searched for two fragments instead of being compared whole, so the version
    // number standing between them can change without breaking the test.
    EXPECT_NE(form->windowTitle().toStdString().find("Cutvane CNC Milling  -  Ver: "), std::string::npos);
    EXPECT_NE(form->windowTitle().toStdString().find(" - WRENBENCH"), std::string::npos);
    EXPECT_EQ(Field("UnitStatus"), " Metric ");
    EXPECT_EQ(Field("ContStat"), " Continuous ");
    EXPECT_EQ(Field("BlockSkipStat"), " Skip Block OFF ");
    EXPECT_EQ(BaseForm->currentSource, iFile);
    EXPECT_EQ(form->dataButtons[1]->text().toStdString(), " G00");
    // The drawing output, the simulated and the real machine can all be chosen.
    for (const char* name : {"sim2d3d_Output", "VR_Output", "Mach_output"}) {
        ASSERT_NE(Cmd(name), nullptr);
        EXPECT_TRUE(Cmd(name)->isEnabled()) << name;
    }
    // No machine link until an output is chosen.
    EXPECT_EQ(BaseForm->TheMachine, nullptr);
    EXPECT_EQ(BaseForm->MachineKind, mlNone);

    // The sample program, opened in the file source, for the picture of the running window.
    const std::string sample = (dataDir / "samples/BRACKET.FNC").string();
    ASSERT_TRUE(form->OpenCorrectFile(sample));
    WaitFor([] { return false; }, 200);
    const QImage shot = form->grab().toImage();
    EXPECT_FALSE(shot.isNull());
#ifdef CV_ARTIFACT_DIR
    // QImage::save does not create folders and returns false when the target folder is absent, so
    // the path is made first.
    QDir().mkpath(CV_ARTIFACT_DIR);
    EXPECT_TRUE(shot.save(QString(CV_ARTIFACT_DIR) + "/mainwindow.png"));
#endif
}

// The payload is checked on plain values, with no window started. It carries a tag, which the
// receiver tests, and the file name in two bytes per character.
TEST_F(MainForm, HandOverPayloadFollowsTheCopyDataRules) {
    const win::TCopyData data = HandOverPayload("C:\\x\\ab.FNC");
    EXPECT_EQ(data.dwData, 231166u);
    // Each backslash is doubled before packing. C:\x\ab.FNC has 11 characters, two of them
    // backslashes, so 13 characters travel and take 26 bytes. No terminator is counted.
    EXPECT_EQ(data.Bytes.size(), 2u * std::string("C:\\\\x\\\\ab.FNC").size());
    EXPECT_EQ(HandOverFileName(data), "C:\\\\x\\\\ab.FNC");
    // A question mark is dropped from the name, while the characters around it stay.
    EXPECT_EQ(HandOverFileName(HandOverPayload("/a/b?c.fnc")), "/a/bc.fnc");
    // A leading bracketed part is cut up to and including the first closing bracket: "[x]" goes,
    // and the second "]" stays in "y]/p.fnc".
    EXPECT_EQ(HandOverFileName(HandOverPayload("[x]y]/p.fnc")), "y]/p.fnc");
}

TEST_F(MainForm, HandOverOpensTheFileAndAnswersWhetherItDid) {
    cvtest::ScriptedDialogs dialogs;
    Start();
    UseHardwareFreeLink();
    const std::string first = WriteProgram("FIRST.FNC");
    const std::string second = WriteProgram("SECOND.FNC");

    // WMCopyData answers 1 when the file was opened and 0 when it was refused, and the sending
    // program sees no more than that number. The name of the open program is compared as well, so
    // that the answer and the effect are both held to.
    EXPECT_EQ(form->WMCopyData(HandOverPayload(first)), 1);
    EXPECT_EQ(BaseForm->MainCNCFileName(), first);
    // The bytes are those of a good hand-over of an existing file, so the foreign tag 12345 is the
    // one thing left that can cause the refusal.
    EXPECT_EQ(form->WMCopyData({12345, HandOverPayload(second).Bytes}), 0);

    // While the "Open..." command is disabled nothing is taken.
    Cmd("MenuOpen")->setEnabled(false);
    EXPECT_EQ(form->WMCopyData(HandOverPayload(second)), 0);
    // Open is enabled again before the next check, so that the refusal during the run can come
    // from the running cycle and not from the disabled command.
    Cmd("MenuOpen")->setEnabled(true);

    // While a program runs, nothing is opened, and the answer says so.
    ASSERT_TRUE(Click("startbutton"));
    ASSERT_EQ(BaseForm->FCycleState, csRunning);
    EXPECT_EQ(form->WMCopyData(HandOverPayload(second)), 0);
    EXPECT_EQ(BaseForm->MainCNCFileName(), first);
    Click("stopbutton");

    // A name no source takes is never offered to another program.
    bool offered = false;
    // The hook would be called if the name were passed on to another program. The flag has to stay
    // false even though the answer is 0, since a refusal alone would not tell the two apart.
    form->OnOpenApp = [&](const std::string&) { offered = true; };
    EXPECT_EQ(form->WMCopyData(HandOverPayload((work / "drawing.xyz").string())), 0);
    EXPECT_FALSE(offered);
}

#ifdef CV_CUTVANE6_EXE
TEST_F(MainForm, ASecondStartHandsOverItsFileAndEnds) {
    cvtest::ScriptedDialogs dialogs;
    Start();
    // The server must be listening before the second process starts, otherwise that process would
    // find nobody to hand its file to.
    ASSERT_TRUE(form->StartHandOverServer());
    const std::string file = WriteProgram("HANDED.FNC");

    QProcess second;
    second.setWorkingDirectory(QString::fromStdString(work.string()));
    // The file is given by its bare name and resolved against the working directory set above. The
    // first window must end up with the full path, which shows that the name was completed before
    // it was opened.
    second.start(CV_CUTVANE6_EXE, {"HANDED.FNC"});
    ASSERT_TRUE(second.waitForStarted(10000));
    // QProcess::waitForFinished would block this thread, and the first window could not answer the
    // hand-over. WaitFor keeps events moving while it watches the process state.
    ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(BaseForm->MainCNCFileName(), file);

    // Without a file the second start sends nothing and still ends.
    second.start(CV_CUTVANE6_EXE, {});
    ASSERT_TRUE(second.waitForStarted(10000));
    ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(BaseForm->MainCNCFileName(), file);
}
#endif

TEST_F(MainForm, EssentialFileReasonsAndExemptions) {
    // No machine list named: the start cannot go on.
    {
        SetShippedKey("directories", "machine list file", "");
        cvtest::ScriptedDialogs dialogs;
        // The expected message is queued before Start because the dialog comes up inside that
        // call.
        dialogs.Message("Reason: Cannot find Machine List File in:");
        Start();
        EXPECT_TRUE(form->Terminating());
        // The first status tick ends the program.
        EXPECT_TRUE(WaitFor([] { return vcl::Application.Terminated(); }, 5000));
    }
    // Calling TearDown and SetUp by hand gives the next case fresh settings within one test. The
    // pairs nest inside the framework's own calls: its SetUp opened the first case and its
    // TearDown closes the last.
    TearDown();
    SetUp();
    // A machine list without machines.
    {
        // The list file exists and has its section, but the section holds no entries. That
        // separates this case from the previous one, where no list was named, and leads to a
        // different reason text.
        WriteFile(dataDir / "Empty List.ini", "[Millers]\n");
        SetShippedKey("directories", "machine list file", "Empty List.ini");
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Reason: There are no machine config files listed in:");
        Start();
        EXPECT_TRUE(form->Terminating());
    }
    TearDown();
    SetUp();
    // Missing files are a warning only; a setting naming "none" is never missing.
    {
        fs::remove(dataDir / "Default2.ini");
        // The last part of the path is what makes this value exempt. The folder does not matter,
        // so a missing file of this name must not show up in the warning.
        SetShippedKey("Offsets", "Library File", "C:\\nowhere\\none");
        SetShippedKey("Offsets", "Work Offset File", "/nowhere/Lost.MOF");
        std::string text;
        int warnings = 0;
        // SetModalHook hands back the hook it replaces. The new one refers to local variables, so
        // the previous hook is restored right after Start. Dialogs other than the file warning are
        // accepted too, so that none of them holds up the start.
        auto previous = vclui::SetModalHook([&](QDialog& dialog) {
            if (auto* warning = dynamic_cast<TFile_warn*>(&dialog)) {
                ++warnings;
                text = warning->List->toPlainText().toStdString();
                EXPECT_EQ(warning->windowTitle(), "Warning");
            }
            return int(QDialog::Accepted);
        });
        Start();
        vclui::SetModalHook(previous);
        EXPECT_FALSE(form->Terminating());
        // The missing files share a single dialog, so one warning is expected for both the removed
        // Default2.ini and the lost offset file. ASSERT stops here when the count differs, since
        // the text would then not be worth checking.
        ASSERT_EQ(warnings, 1);
        EXPECT_NE(text.find("Default2.ini"), std::string::npos);
        EXPECT_NE(text.find("/nowhere/Lost.MOF : Work Offset File"), std::string::npos);
        EXPECT_EQ(text.find("Tool Library File"), std::string::npos);
        // Default1.ini was left in place. Its absence from the text shows that the list holds
        // missing files and not simply the names that were looked at.
        EXPECT_EQ(text.find("Default1.ini"), std::string::npos);
    }
}

// Every shipped machine starts without a port named twice and without a controller program that
// "none" stands for; a machine whose keypad sits on the controller's port is told with both settings.
TEST_F(MainForm, ShippedMachinesStartWithoutPortCollisionsOrProgramsNamedNone) {
    std::vector<std::string> machines;
    {
        // The names come from the shipped list itself, so a machine added there is tested without
        // a change here.
        vcl::TMemIniFile list((dataDir / "Machine List.ini").string());
        vcl::TStringList names;
        list.ReadSection("Millers", names);
        for (int i = 0; i < names.Count(); ++i)
            machines.push_back(names[i]);
    }
    // The lower bound keeps the loop from passing on an empty or badly read list.
    ASSERT_GE(machines.size(), 7u);
    // Starts the window on one machine and gathers the text of its file warnings. The setting must
    // be written before Start, and the hook must be in place before it too, as the warning is
    // shown during the start. Text is appended, so several warnings would add up in one string.
    auto startOn = [&](const std::string& machine, std::string& warning) {
        SetShippedKey("Default Settings", "Active Machine", machine);
        auto previous = vclui::SetModalHook([&](QDialog& dialog) {
            if (auto* files = dynamic_cast<TFile_warn*>(&dialog))
                warning += files->List->toPlainText().toStdString();
            return int(QDialog::Accepted);
        });
        Start();
        vclui::SetModalHook(previous);
    };
    for (const std::string& machine : machines) {
        SCOPED_TRACE(machine);
        std::string warning;
        {
            cvtest::ScriptedDialogs dialogs;
            startOn(machine, warning);
            // Both names are put in upper case first, because the spelling in the list and the one
            // in the machine's data may differ in case.
            EXPECT_EQ(vcl::UpperCase(BaseForm->MachData->machine), vcl::UpperCase(machine));
            EXPECT_FALSE(dialogs.WasShown("Com Port Configuration Error"));
            // Each holds every key a machine needs.
            EXPECT_EQ(BaseForm->MachData->MissingKeys, std::vector<std::string>{});
            EXPECT_FALSE(form->Terminating());
        }
        // The text is tested for two spellings because find distinguishes case. The collected text
        // is printed on failure, so the offending entry can be read from the test log.
        EXPECT_EQ(warning.find("none"), std::string::npos) << warning;
        EXPECT_EQ(warning.find("NONE"), std::string::npos) << warning;
        // The window and settings are rebuilt after each machine, so no state carries over to the
        // next. The SetUp after the last machine also prepares the keypad case that follows the
        // loop.
        TearDown();
        SetUp();
    }

    // The keypad moved onto the router controller's COM2.
    {
        // The inner block ends the ini object before Start reads the machine's definition, so the
        // changed port is on disk by then.
        vcl::TIniFile definition((dataDir / "ConfigM/PANELROUTER.ini").string());
        definition.WriteString("Input/Output Devices", "Com Port", "2");
    }
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("COM2 is named by two settings of ");
    std::string warning;
    startOn("PANELROUTER", warning);
    bool told = false;
    // The details must stand together in one dialog: the caption, both settings with their
    // sections, and the file to edit. Matching them across separate dialogs would accept messages
    // that each tell half of the collision.
    for (const vcl::TDialogRequest& shown : dialogs.Shown())
        if (shown.Caption == "Com Port Configuration Error" &&
            shown.Text.find("\"Communications\" \"Com Port\"") != std::string::npos &&
            shown.Text.find("\"Input/Output Devices\" \"Com Port\"") != std::string::npos &&
            shown.Text.find("PANELROUTER.ini") != std::string::npos)
            told = true;
    EXPECT_TRUE(told);
    cvtest::SaveScreenshot(*form, "ShippedMachinesStart");
}

TEST_F(MainForm, SourceMenuIsBuiltFromTheMainIni) {
    cvtest::ScriptedDialogs dialogs;
    Start();
    // The entries are changed in the ini object of the running program, and the menu is then built
    // a second time from it. No restart is needed.
    vcl::TMemIniFile& ini = *NetUtil->MainIni;
    ini.EraseSection("source");
    ini.WriteString("source", "Zero", "0"); // position 0, value 0: no entry
    ini.WriteString("source", "Files", "1");
    ini.WriteString("source", "Words", "abc"); // not a number: its position, 2
    ini.WriteString("source", "Compiled", "3");
    ini.WriteString("source", "Fanuc", "4"); // hidden in this edition, still created
    ini.WriteString("source", "Negative", "-2");
    ini.DeleteKey("last source", "last source"); // default 2
    form->BuildSourceMenu();

    const QList<QAction*> items = form->SourceMenu()->actions();
    // Six keys give four entries. Zero and Negative are left out, since their values 0 and -2 are
    // not above zero. Words has no number and takes its position, counted from 0, which is 2.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text().toStdString(), "Files");
    // The number in the object name runs one ahead: Files has the value 1 and stands at position
    // 1, yet its item is called MenuSource2. Code that looks an item up by name has to allow for
    // this.
    EXPECT_EQ(items[0]->objectName().toStdString(), "MenuSource2");
    EXPECT_EQ(items[1]->data().toInt(), 2);
    EXPECT_EQ(items[3]->data().toInt(), 4);
    EXPECT_FALSE(items[3]->isVisible());
    // Inputs runs in step with the menu items, hidden ones included. Words appears as iEditorFast
    // through its position 2, and the hidden Fanuc entry keeps its place at the end.
    EXPECT_EQ(form->Inputs, (std::vector<TInputs>{iFile, iEditorFast, iCompiled, iFanuc21i}));
    EXPECT_EQ(form->SourceID, 2u);
    EXPECT_TRUE(items[1]->isChecked());

    // No entry for the last source: nothing is selected again.
    ini.WriteInteger("last source", "last source", 7);
    // SourceID is set to a value that no entry carries before the menu is rebuilt. If it is still
    // 0 afterwards, the unknown source 7 has selected nothing, not even the default 2.
    form->SourceID = 0;
    form->BuildSourceMenu();
    EXPECT_EQ(form->SourceID, 0u);
}

TEST_F(MainForm, RunControlsDriveTheProgramOnTheLinkWithoutHardware) {
    cvtest::ScriptedDialogs dialogs;
    Start();
    UseHardwareFreeLink();
    const std::string program = WriteProgram("RUN.FNC");
    ASSERT_TRUE(form->OpenCorrectFile(program));
    EXPECT_EQ(Field("FileStat"), " RUN.FNC ");
    EXPECT_TRUE(Cmd("startbutton")->isEnabled());

    ASSERT_TRUE(Click("startbutton"));
    EXPECT_EQ(BaseForm->FCycleState, csRunning);
    EXPECT_FALSE(Cmd("startbutton")->isEnabled());
    EXPECT_FALSE(Cmd("File1")->isEnabled());
    // The status timer follows the cycle: it runs while the program runs and is off during a pause
    // and after the end. The checks further on hold it to that.
    EXPECT_TRUE(form->StatusTimer().Enabled());

    ASSERT_TRUE(Click("pauseButton"));
    EXPECT_EQ(BaseForm->FCycleState, csPaused);
    EXPECT_TRUE(Cmd("startbutton")->isEnabled());
    EXPECT_FALSE(Cmd("rewindbutton")->isEnabled());
    EXPECT_FALSE(form->StatusTimer().Enabled());

    ASSERT_TRUE(Click("startbutton"));
    EXPECT_EQ(BaseForm->FCycleState, csRunning);
    ASSERT_TRUE(Click("stopbutton"));
    EXPECT_EQ(BaseForm->FCycleState, csStopped);
    EXPECT_TRUE(Cmd("File1")->isEnabled());
    EXPECT_EQ(Field("MessageStat"), "   ");
    const std::string frozen = Field("CycleTimeStat");
    // rfind with position 0 is a prefix test. The time itself depends on how fast the run went, so
    // just the leading text and the total length are compared, which still fixes the hh:mm:ss
    // form.
    EXPECT_EQ(frozen.rfind(" Cycle time ", 0), 0u);
    EXPECT_EQ(frozen.size(), std::string(" Cycle time 00:00:00 ").size());

    ASSERT_TRUE(Click("rewindbutton"));
    EXPECT_EQ(form->CycleTime, 0);
    EXPECT_TRUE(Cmd("startbutton")->isEnabled());

    // A whole run to the M30 at its end, which rewinds the program for the next run.
    bool finished = false;
    BaseForm->OnFinish() = [&](void* Sender) {
        finished = true;
        form->InputFinished(Sender);
    };
    ASSERT_TRUE(Click("startbutton"));
    ASSERT_TRUE(WaitFor([&] { return finished && BaseForm->FCycleState == csStopped; }, 60000));
    // M30 has put the source back at its beginning. That explains the controls that follow: Start
    // is on without a click on Rewind, Rewind is off because there is nothing to rewind, and the
    // cycle time is back at 0.
    EXPECT_EQ(BaseForm->theInput->GetInputPos(), csBegin);
    EXPECT_TRUE(Cmd("startbutton")->isEnabled());
    EXPECT_FALSE(Cmd("rewindbutton")->isEnabled());
    EXPECT_FALSE(form->StatusTimer().Enabled());
    EXPECT_EQ(form->CycleTime, 0);
    EXPECT_TRUE(Cmd("File1")->isEnabled());
    EXPECT_TRUE(Cmd("Setup1")->isEnabled());
}

TEST_F(MainForm, SingleStepAndBlockSkip) {
    cvtest::ScriptedDialogs dialogs;
    Start();
    UseHardwareFreeLink();
    ASSERT_TRUE(form->OpenCorrectFile(WriteProgram("STEP.FNC")));

    ASSERT_TRUE(Click("progCont"));
    EXPECT_TRUE(BaseForm->SingleBlockState);
    EXPECT_EQ(Field("ContStat"), " Single Step ");
    EXPECT_EQ(Cmd("progCont")->text().toStdString(), "Single Step");
    EXPECT_TRUE(Cmd("MenuStep")->isChecked());

    // The single-step wait runs inside the Start click, so the checks run from the event loop.
    bool waited = false, pauseOff = false, pausedAfterSwitch = true;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Running with Start enabled is what marks the wait for the next step. In a continuous run
        // Start is off, and while paused the state is not csRunning, so neither is mistaken for
        // it.
        if (BaseForm->FCycleState != csRunning || !Cmd("startbutton")->isEnabled()) return;
        // The timer stops before the click below, because handling that click may let events
        // through and the same check would then run a second time.
        poll.stop();
        waited = true;
        pauseOff = !Cmd("pauseButton")->isEnabled();
        // Back to continuous: the run goes on by itself, it is not paused.
        Click("progCont");
        pausedAfterSwitch = BaseForm->FCycleState == csPaused;
    });
    // The poll must be going before Start is clicked. That click does not return until the step
    // wait is over, so a timer started after it would come too late to end the wait.
    poll.start(5);
    ASSERT_TRUE(Click("startbutton"));
    ASSERT_TRUE(WaitFor([] { return BaseForm->FCycleState == csStopped; }, 60000));
    EXPECT_TRUE(waited);
    EXPECT_TRUE(pauseOff);
    EXPECT_FALSE(pausedAfterSwitch);
    EXPECT_FALSE(BaseForm->SingleBlockState);
    EXPECT_EQ(Field("ContStat"), " Continuous ");
    EXPECT_EQ(BaseForm->theInput->GetInputPos(), csBegin); // ran to its M30

    // A single-step run that is stopped gives the menus back.
    ASSERT_TRUE(Click("progCont"));
    // The stop is queued before Start is clicked and is delivered when the step wait handles
    // events. The window is the context object, so Qt drops the call if the window is destroyed
    // first.
    QTimer::singleShot(0, form.get(), [&] { Click("stopbutton"); });
    ASSERT_TRUE(Click("startbutton"));
    ASSERT_TRUE(WaitFor([] { return BaseForm->FCycleState == csStopped; }, 10000));
    // Stopping ends the run but leaves single step switched on, so the next start would step
    // again.
    EXPECT_TRUE(BaseForm->SingleBlockState);
    EXPECT_TRUE(Cmd("File1")->isEnabled());
    EXPECT_TRUE(Cmd("Setup1")->isEnabled());

    ASSERT_TRUE(Click("skipBlock"));
    EXPECT_TRUE(BaseForm->BlockSkipState);
    EXPECT_EQ(Field("BlockSkipStat"), " Skip Block ON ");
    ASSERT_TRUE(Click("skipBlock"));
    EXPECT_FALSE(BaseForm->BlockSkipState);
    EXPECT_EQ(Field("BlockSkipStat"), " Skip Block OFF ");
}

TEST_F(MainForm, UnitItemsSelectAndTheButtonToggles) {
    cvtest::ScriptedDialogs dialogs;
    Start();
    ASSERT_EQ(BaseForm->Units(), Metric);
    // Triggering a checkable action flips its check mark by itself. Choosing the unit that is
    // already active must therefore leave both the unit and the mark as they were; the Inch item
    // is triggered twice for the same reason.
    Cmd("MenuMetric")->trigger();
    EXPECT_EQ(BaseForm->Units(), Metric);
    EXPECT_TRUE(Cmd("MenuMetric")->isChecked());
    Cmd("MenuInch")->trigger();
    EXPECT_EQ(BaseForm->Units(), Inch);
    EXPECT_EQ(Field("UnitStatus"), " Inch ");
    Cmd("MenuInch")->trigger();
    EXPECT_EQ(BaseForm->Units(), Inch);
    Click("UnitButt");
    EXPECT_EQ(BaseForm->Units(), Metric);
    EXPECT_TRUE(Cmd("MenuMetric")->isChecked());
}

TEST_F(MainForm, HiddenButtonsAreSavedOnlyWithThePassword) {
    cvtest::ScriptedDialogs dialogs;
    SetShippedKey("Hidden Buttons", "OPTSTOPBTN", "0");
    // A name that belongs to no button serves as a marker. It survives as long as the section is
    // left alone and disappears when the section is written anew from the real buttons.
    SetShippedKey("Hidden Buttons", "NoSuchButton", "0");
    Start();
    // The setting is spelled OPTSTOPBTN and the command optStopBtn, so the match does not depend
    // on upper and lower case.
    EXPECT_FALSE(Cmd("optStopBtn")->isVisible());
    vcl::TMemIniFile& ini = *NetUtil->MainIni;

    int answer = 7;
    // The handler reads the answer by reference, so the same one serves both passes: 7 is refused
    // and 1 is accepted. After a refusal the button is still visible and the marker still stored,
    // so neither the setup nor the saving has left a trace.
    form->OnCheckPassword = [&] { return answer; };
    form->OnToolbarSetup = [&] { Cmd("UnitButt")->setVisible(false); };
    Cmd("MenuToolbarsView")->trigger();
    EXPECT_TRUE(Cmd("UnitButt")->isVisible());
    EXPECT_TRUE(ini.ValueExists("Hidden Buttons", "NoSuchButton"));

    answer = 1;
    Cmd("MenuToolbarsView")->trigger();
    EXPECT_FALSE(Cmd("UnitButt")->isVisible());
    EXPECT_TRUE(ini.ValueExists("Hidden Buttons", "UnitButt"));
    EXPECT_TRUE(ini.ValueExists("Hidden Buttons", "optStopBtn"));
    EXPECT_TRUE(ini.ValueExists("Hidden Buttons", "Comp_output")); // hidden for its own reasons
    EXPECT_FALSE(ini.ValueExists("Hidden Buttons", "NoSuchButton"));
}

TEST_F(MainForm, OpeningEachFileKindEndsInTheRightSource) {
    cvtest::ScriptedDialogs dialogs;
    Start();
    UseHardwareFreeLink();
    // An NC program in the file source.
    const std::string nc = WriteProgram("PART.FNC");
    EXPECT_TRUE(form->OpenCorrectFile(nc));
    EXPECT_EQ(BaseForm->currentSource, iFile);
    EXPECT_EQ(BaseForm->MainCNCFileName(), nc);
    // The folder of the last opened program is stored with a trailing slash, so the expected value
    // needs one added to the plain path.
    EXPECT_EQ(NetUtil->MainIni->ReadString("directories", "FNC Folder", ""), work.string() + "/");

    // Kinds the file source refuses go to the source of their kind in the Source menu.
    struct Case {
        const char* name;
        TInputs source;
    } cases[] = {{"BLOCKS.XNC", iCompiled}, {"PATH.SIM", iEdgeCAM}};
    // The files are empty, so the choice of source rests on the name's extension. SourceID is
    // compared with the number of the TInputs value, which is the same number the menu entries
    // carry.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = WriteProgram(c.name, "");
        form->OpenCorrectFile(file);
        EXPECT_EQ(form->SourceID, static_cast<uint32_t>(c.source));
        EXPECT_EQ(BaseForm->MainCNCFileName(), file);
    }

    // Nothing is opened while a program runs. Back in the file source, whose kind the EdgeCAM file
    // is not, the source asks for a program.
    dialogs.OpenFile(nc);
    form->SourceSelectClick(form->SourceMenu()->actions().front());
    ASSERT_EQ(BaseForm->currentSource, iFile);
    ASSERT_TRUE(form->OpenCorrectFile(nc));
    ASSERT_TRUE(Click("startbutton"));
    // The new file exists and is of a kind the file source takes, so the running cycle is what
    // makes this call fail.
    EXPECT_FALSE(form->OpenCorrectFile(WriteProgram("LATER.FNC")));
    EXPECT_EQ(BaseForm->MainCNCFileName(), nc);
    Click("stopbutton");

    // The recent list: the newest first; a deleted file clears the source instead.
    ASSERT_TRUE(form->OpenCorrectFile(nc));
    fs::remove(nc);
    // The file is deleted after it was opened, so the recent entry points at nothing. The call
    // must cope with that and leave the source at its beginning.
    form->RecentRecentclick(nullptr, nc);
    EXPECT_EQ(BaseForm->theInput->GetInputPos(), csBegin);
}

TEST_F(MainForm, APreScannedBilletBecomesTheDefaultBilletWithinTheMachine) {
    cvtest::ScriptedDialogs dialogs;
    Start();
    const double xTravel = BaseForm->XTravel, yTravel = BaseForm->YTravel, zTravel = BaseForm->ZTravel;
    ASSERT_GT(xTravel, 2);
    const double nan = std::nan("");
    // A usable size is kept. Sizes of 0, 0.5, -3 and NaN fall back to 100 x 100 x 20, with NaN
    // listed because it fails ordinary comparisons. A size beyond the machine's travel becomes
    // half that travel: with a travel of 600, a billet of 1200 would become 300.
    const struct {
        double X, Y, Z;
        long double WantX, WantY, WantZ;
    } cases[] = {
        {45, 35, 6, 45, 35, 6},
        {0, 0, 0, 100, 100, 20},
        {0.5, -3, nan, 100, 100, 20},
        {2 * xTravel, yTravel + 1, zTravel * 3, xTravel / 2, yTravel / 2, zTravel / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << " x " << c.Y << " x " << c.Z);
        form->SetDefaultBilletSize(c.X, c.Y, c.Z);
        // The billet fields are converted because EXPECT_DOUBLE_EQ compares values of type double
        // and the expected sizes are held as long double.
        EXPECT_DOUBLE_EQ(static_cast<double>(form->DefBilletX), static_cast<double>(c.WantX));
        EXPECT_DOUBLE_EQ(static_cast<double>(form->DefBilletY), static_cast<double>(c.WantY));
        EXPECT_DOUBLE_EQ(static_cast<double>(form->DefBilletZ), static_cast<double>(c.WantZ));
    }
}

TEST_F(MainForm, ProgramInfoOffsetsAndTheDrawingOutputReachTheCore) {
    cvtest::ScriptedDialogs dialogs;
    Start();
    // "Program Info" pre-scans a program that was opened without one; its billet arrives.
    Cmd("MenuPreParse")->setChecked(false);
    ASSERT_TRUE(form->OpenCorrectFile(
        WriteProgram("INFO.FNC", "G21 G90\nG0 X0 Y0 Z5\nG1 Z-6 F200\nG1 X45\nG1 Y35\nG0 Z10\nM30\n")));
    // 7 is a marker that the scan cannot produce: the program cuts from X0 to X45, from Y0 to Y35
    // and down to Z-6, which gives 45 x 35 x 6. The clearance heights Z5 and Z10 add nothing to
    // the thickness.
    form->DefBilletX = 7;
    ASSERT_TRUE(Click("InfoButt"));
    // The size may change while the scan is still going, so the wait also asks for PreParsing to
    // be over before the three sizes are read.
    ASSERT_TRUE(WaitFor([&] { return form->DefBilletX != 7 && !BaseForm->PreParsing; }));
    EXPECT_DOUBLE_EQ(static_cast<double>(form->DefBilletX), 45);
    EXPECT_DOUBLE_EQ(static_cast<double>(form->DefBilletY), 35);
    EXPECT_DOUBLE_EQ(static_cast<double>(form->DefBilletZ), 6);
    Click("InfoButt");

    // "Offsets/Tools" up again saves the offsets and tools to their file.
    const fs::path offsets = BaseForm->FWorkOffsetFile;
    ASSERT_FALSE(offsets.empty());
    // The file is removed first, so its return can be put down to the second click. The first
    // click opens the page and must not write it.
    fs::remove(offsets);
    ASSERT_TRUE(Click("mat_offset"));
    EXPECT_FALSE(fs::exists(offsets));
    ASSERT_TRUE(Click("mat_offset"));
    EXPECT_TRUE(fs::exists(offsets));
}

TEST_F(MainForm, EachEditorOpensEditsSavesAndRunsAProgramAndTheTabsComeBack) {
    cvtest::ScriptedDialogs dialogs;
    Start();
    UseHardwareFreeLink();
    // Declared outside the loop because the path is needed again after the restart, when the
    // tabbed editor, the last one used, has to show this file.
    std::string program;
    for (const char* caption : {"Editor", "Modern Editor"}) {
        SCOPED_TRACE(caption);
        program = WriteProgram("EDIT.FNC");
        QAction* item = nullptr;
        for (QAction* a : form->SourceMenu()->actions())
            if (a->text() == caption) item = a;
        ASSERT_NE(item, nullptr);
        item->trigger();
        auto* source = dynamic_cast<TEditorSource*>(BaseForm->theInput);
        ASSERT_NE(source, nullptr);
        // The source's window lives in the main window's MDI area and brings its menu along.
        QWidget* frame = vclui::FrameOf(source->GetEditor());
        // The plain editor has a frame of its own, while the tabbed one shares the frame of its
        // holder. Asking FrameOf for a tab would not give the MDI window that the next checks
        // need.
        if (auto* modern = dynamic_cast<TModernEditorInput*>(source)) frame = modern->Holder()->Frame();
        auto* sub = qobject_cast<QMdiSubWindow*>(frame);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->mdiArea(), form->MDIArea());
        if (std::string(caption) == "Editor") {
            // The source's menu is looked for while its window is the active one. The ampersand in
            // the caption is part of the action's text, as Qt marks the shortcut letter with it.
            form->MDIArea()->setActiveSubWindow(sub);
            bool merged = false;
            for (QAction* a : form->menuBar()->actions())
                merged = merged || (a->text() == "E&ditor" && a->isVisible());
            EXPECT_TRUE(merged);
        }

        ASSERT_TRUE(form->OpenCorrectFile(program));
        EXPECT_EQ(source->GetEditor()->current_filename, program);
        source->GetEditor()->Control()->SetSelStart(0);
        source->GetEditor()->Control()->insertPlainText("(EDITED)\n");
        Cmd("MenuSave")->trigger();
        // Binary mode keeps the stream from translating line breaks, so the comparison sees the
        // bytes that were saved.
        std::ifstream in(program, std::ios::binary);
        const std::string saved((std::istreambuf_iterator<char>(in)), {});
        // The program's own line breaks are kept.
        EXPECT_EQ(saved.rfind("(EDITED)\nG21 G90 G17\n", 0), 0u);

        bool finished = false;
        BaseForm->OnFinish() = [&](void* Sender) {
            finished = true;
            form->InputFinished(Sender);
        };
        // The edit left the caret inside the program: Rewind first, then Start.
        EXPECT_FALSE(Cmd("startbutton")->isEnabled());
        ASSERT_TRUE(Click("rewindbutton"));
        ASSERT_TRUE(Click("startbutton"));
        ASSERT_TRUE(WaitFor([&] { return finished && BaseForm->FCycleState == csStopped; }, 60000));
        WaitFor([] { return false; }, 100);
        QDir().mkpath(CV_ARTIFACT_DIR);
        form->grab().toImage().save(QString(CV_ARTIFACT_DIR) + "/mainwindow_" +
                                    QString(caption).replace(' ', '_').toLower() + ".png");
    }
    // The tabbed editor's open tab comes back at the next start.
    form.reset();
    NetUtil = nullptr;
    settings.reset();
    Start();
    auto* modern = dynamic_cast<TModernEditorInput*>(BaseForm->theInput);
    ASSERT_NE(modern, nullptr);
    bool found = false;
    for (TEditorDocument* w : modern->Editors())
        found = found || (w && w->current_filename == program);
    EXPECT_TRUE(found);
}

namespace {

TEST_F(MainForm, MachineButtonConnectsTheRealMachineAndAsksBeforeDisconnecting) {
    Start();
    QAction* machine = Cmd("Mach_output");
    ASSERT_NE(machine, nullptr);
    {
        // No controller family answers the sample machine's type: the problem dialog, and no link.
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Machine Connection Problem");
        ASSERT_TRUE(Click("Mach_output"));
        EXPECT_TRUE(dialogs.WasShown("ethernet cable")) << "the Ethernet form for CUTVANE6";
    }
    EXPECT_FALSE(machine->isChecked());
    EXPECT_EQ(BaseForm->TheMachine, nullptr);
    EXPECT_FALSE(Cmd("MenuDebugIO")->isEnabled());

    peers::ControllerModel model;
    // The driver works on the model declared here, so it is uninstalled with the same number, 100,
    // before the model goes out of scope.
    cvtest::ModelDriver::Install(100, model, TControllerFamily::TrioEthernet);
    ASSERT_TRUE(Click("Mach_output"));
    EXPECT_TRUE(machine->isChecked()) << "connected, the button stays down";
    EXPECT_EQ(BaseForm->MachineKind, mlReal);
    EXPECT_NE(BaseForm->TheControlPanel, nullptr) << "the standard panel drives it";
    EXPECT_TRUE(Cmd("MenuDebugIO")->isEnabled());
    QDir().mkpath(CV_ARTIFACT_DIR);
    EXPECT_TRUE(form->grab().toImage().save(QString(CV_ARTIFACT_DIR) + "/realmachine_connected.png"));
    {
        cvtest::ScriptedDialogs dialogs;
        // The answers are used in the order they are queued: No for the first click, which must
        // leave the link up, and Yes for the second, which takes it down.
        dialogs.Message("Do you really want to disconnect from the Milling Machine", vcl::mrNo)
            .Message("Do you really want to disconnect from the Milling Machine", vcl::mrYes);
        ASSERT_TRUE(Click("Mach_output"));
        EXPECT_TRUE(machine->isChecked()) << "No keeps the connection";
        EXPECT_EQ(BaseForm->MachineKind, mlReal);
        ASSERT_TRUE(Click("Mach_output"));
    }
    EXPECT_FALSE(machine->isChecked());
    EXPECT_EQ(BaseForm->TheMachine, nullptr);
    // The list is compared whole, so M5 is the one M code the controller received over the entire
    // connection, connecting included.
    EXPECT_EQ(model.MCodesDone(), std::vector<int>{5}) << "the spindle stops on the way out";
    EXPECT_EQ(BaseForm->TheControlPanel, nullptr) << "the standard panel goes with its link";
    EXPECT_FALSE(Cmd("MenuDebugIO")->isEnabled());
    cvtest::ModelDriver::Uninstall(100);
}

} // namespace

TEST_F(MainForm, SetupMachineParametersAsksThePasswordFirst) {
    Start();
    // The editor shows modally; note how it opened and close it.
    std::vector<bool> locked;
    // Polls for the editor: under load it may come up long after the command was triggered.
    const auto closeEditor = [&] {
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            // The cast gives null while no modal window is up or another dialog is in front, so
            // the timer simply tries again at its next tick.
            auto* editor = dynamic_cast<TVis_form*>(QApplication::activeModalWidget());
            if (editor == nullptr) return;
            // The timer is stopped before the click that closes the editor, so it cannot act
            // twice. It is inside its own slot, so deleteLater is used instead of deleting it
            // here.
            poll->stop();
            poll->deleteLater();
            locked.push_back(editor->Locked());
            EXPECT_EQ(editor->NewPass->isEnabled(), !editor->Locked());
            EXPECT_GT(editor->TV->topLevelItem(0)->childCount(), 0);
#ifdef CV_ARTIFACT_DIR
            QDir().mkpath(CV_ARTIFACT_DIR);
            editor->grab().save(QString(CV_ARTIFACT_DIR) + "/settings_editor.png");
#endif
            editor->BitBtn1->click();
        });
        poll->start(20);
    };
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Input("Enter Password:", "wrong").Message("Password Incorrect !");
        closeEditor();
        Cmd("MenuMachineParams")->trigger();
    }
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Input("Enter Password:", "CUTVANE");
        closeEditor();
        Cmd("MenuMachineParams")->trigger();
    }
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Input("Enter Password:", std::nullopt).Message("Password Incorrect !");
        // The editor must not come up, so no timer is armed: one left polling would outlive this
        // block and click in whatever editor appeared next.
        Cmd("MenuMachineParams")->trigger(); // cancelled: no editor
    }
    // A wrong password still opens the editor, but locked; the right one opens it unlocked. The
    // cancelled attempt adds no entry, which is why two values are expected from three attempts.
    EXPECT_EQ(locked, (std::vector<bool>{true, false}));
}

TEST_F(MainForm, TwoDThreeDSimDrawsTheSampleProgramAndSavesItsPicture) {
    cvtest::ScriptedDialogs dialogs;
    Start();
    const fs::path program = OpenSampleProgram();
    QAction* draw = Cmd("sim2d3d_Output");
    ASSERT_TRUE(draw->isEnabled());
    draw->trigger();
    ASSERT_TRUE(draw->isChecked());
    auto* output = dynamic_cast<T2D3DOutput*>(BaseForm->Outputs[oDraw2D3D].get());
    ASSERT_NE(output, nullptr);
    EXPECT_FALSE(Cmd("VR_Output")->isEnabled());
    QWidget* window = form->findChild<QWidget*>("Draw2D3DContain");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "Simulation");
    output->View->SetTurbo(true);
    const fs::path uncut = fs::path(program).replace_filename("UNCUT.bmp");
    // This picture of the untouched billet is taken before the run and is what the finished one is
    // compared with. It has its own name so that the picture saved by the run does not replace it.
    ASSERT_TRUE(output->View->SaveBitmap(uncut.string()));
    // A fatal failure inside a helper returns from the helper alone. The wrapper makes it end the
    // test as well, so the pictures of an unfinished run are not examined.
    ASSERT_NO_FATAL_FAILURE(RunToTheEnd());
    const QImage shot = window->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // The rewind at the end of the run saved the billet's picture.
    const fs::path picture = fs::path(program).replace_extension(".bmp");
    ASSERT_TRUE(fs::exists(picture));
    const QImage bmp(QString::fromStdString(picture.string()));
    const QImage before(QString::fromStdString(uncut.string()));
    ASSERT_FALSE(bmp.isNull());
    // The machine's default billet of 100 x 80 keeps its shape in the picture.
    EXPECT_EQ(bmp.width(), 200);
    EXPECT_EQ(bmp.height(), 160);
    ASSERT_EQ(bmp.size(), before.size());
    // The cut shows: the pictures differ, and along the right half of the billet too.
    int changedRight = 0;
    // The scan covers columns 100 to 199 over the full height. Asking for more than 20 changed
    // pixels there shows that cutting reached the far half, and a few stray pixels are not enough
    // to pass.
    for (int y = 0; y < bmp.height(); ++y)
        for (int x = bmp.width() / 2; x < bmp.width(); ++x)
            if (bmp.pixel(x, y) != before.pixel(x, y)) ++changedRight;
    EXPECT_GT(changedRight, 20);
#ifdef CV_ARTIFACT_DIR
    QDir().mkpath(CV_ARTIFACT_DIR);
    EXPECT_TRUE(shot.save(QString(CV_ARTIFACT_DIR) + "/draw2d3d.png"));
    EXPECT_TRUE(bmp.save(QString(CV_ARTIFACT_DIR) + "/BRACKET_bmp.png"));
#endif
    // Switching the output off destroys the drawing window and the output object, so the pointers
    // taken earlier must not be used from here on.
    draw->trigger();
    EXPECT_FALSE(draw->isChecked());
    EXPECT_EQ(BaseForm->Outputs[oDraw2D3D], nullptr);
    EXPECT_TRUE(Cmd("VR_Output")->isEnabled());
    EXPECT_EQ(form->findChild<QWidget*>("Draw2D3DContain"), nullptr);
}

TEST_F(MainForm, VRMachineCutsTheSampleProgramWithTheAutomaticDatum) {
    cvtest::ScriptedDialogs dialogs;
    Start();
    OpenSampleProgram();
    Cmd("VR_Output")->trigger();
    ASSERT_EQ(BaseForm->MachineKind, mlSimulated);
    auto* link = dynamic_cast<TMorvisLink*>(BaseForm->TheMachine.get());
    ASSERT_NE(link, nullptr);
    QWidget* window = form->findChild<QWidget*>("MorvisContain");
    ASSERT_NE(window, nullptr);
    // Homed, in auto, the datum on the billet's corner, in turbo.
    link->PositionCheck(nullptr);
    link->OverrideHome();
    link->SetMode(modeAuto);
    link->View->SetAutoDatum(true);
    link->GetAutoDatumPos(nullptr);
    link->SetTurbo(true);
    ASSERT_NO_FATAL_FAILURE(RunToTheEnd());
    // The profile's right-hand side is cut and the tool path is drawn.
    EXPECT_NEAR(cvtest::BilletHeight(*link->View, 65, 20), -2, 0.3);
    EXPECT_GT(cvtest::ToolPathNodes(*link->View), 50u);
    EXPECT_TRUE(cvtest::SaveScreenshot(*window, "vrmachine_bracket"));
    Cmd("VR_Output")->trigger();
    EXPECT_EQ(BaseForm->MachineKind, mlNone);
}

TEST_F(MainForm, VRMachineOpensTheSimulatedMachineAndOffLeavesNoMachineLink) {
    cvtest::ScriptedDialogs dialogs;
    Start();
    ASSERT_NE(Cmd("VR_Output"), nullptr);
    Cmd("VR_Output")->trigger();
    ASSERT_EQ(BaseForm->MachineKind, mlSimulated);
    EXPECT_TRUE(Cmd("VR_Output")->isChecked());
    QWidget* window = form->findChild<QWidget*>("MorvisContain");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "VR - 3D - 2D Simulations");
    // The pause gives the new window time to draw its first frame before it is grabbed.
    WaitFor([] { return false; }, 300);
    const QImage shot = window->grab().toImage();
    EXPECT_FALSE(shot.isNull());
#ifdef CV_ARTIFACT_DIR
    QDir().mkpath(CV_ARTIFACT_DIR);
    EXPECT_TRUE(shot.save(QString(CV_ARTIFACT_DIR) + "/vrmachine.png"));
#endif
    Cmd("VR_Output")->trigger();
    EXPECT_FALSE(Cmd("VR_Output")->isChecked());
    EXPECT_EQ(BaseForm->MachineKind, mlNone);
    // Switching off must clear both the machine kind and the link. Code that tests one of them
    // would otherwise go on treating the closed simulation as a connected machine.
    EXPECT_EQ(BaseForm->TheMachine, nullptr);
    EXPECT_EQ(form->findChild<QWidget*>("MorvisContain"), nullptr);
}
