// The main window's projects, machine choice, small dialogs, utilities, tutorials, back plate and
// application search, driven through the modal seam and the recording process launcher.
#include "control/AppSearch.h"
#include "control/BackPlateForm.h"
#include "control/Billet_Size.h"
#include "control/MachineDisk.h"
#include "control/MenuConfigTools.h"
#include "control/MenuToolProp.h"
#include "control/MultiAppExt.h"
#include "control/SelectMachineForm.h"
#include "control/Toolbar_setup.h"
#include "control/TransformationsForm.h"
#include "control/about.h"
#include "control/tests/support/MainWindowTesting.h"

#include "core/BasicInput.h"
#include "core/OffsetData.h"
#include "core/Read_Machinedata_file.h"
#include "core/WorkOffsets.h"
#include "platform/app/Application.h"
#include "platform/app/HelpViewer.h"
#include "platform/rtl/NumberText.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/ui/ShowModal.h"
#include "platform/win/RecordingLauncher.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace {

namespace fs = std::filesystem;
using cvtest::WriteFile;

// Plays the user's part in each modal dialog of a type, in order.
class ModalScript {
public:
    using Step = std::function<int(QDialog&)>;
    // Installs a hook for as long as this object lives and keeps the earlier one for the
    // destructor. Each modal dialog takes the front step of the queue. With no step left, the
    // failure is recorded and the dialog answers Rejected, so the code under test goes on instead
    // of waiting for a user.
    ModalScript() {
        previous_ = vclui::SetModalHook([this](QDialog& d) {
            ++shown;
            if (steps_.empty()) {
                ADD_FAILURE() << "unexpected dialog " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            // The step is copied out and removed before it runs, because a step may itself open
            // another dialog. That nested dialog comes back through this hook and must find the
            // next step at the front, as when the utilities step below clicks Add.
            Step step = steps_.front();
            steps_.erase(steps_.begin());
            return step(d);
        });
    }
    // Leftover steps fail the test here, so the scope of a script decides by when its dialogs must
    // have appeared. Nested scripts have to end in reverse order, or the wrong hook is put back.
    ~ModalScript() {
        vclui::SetModalHook(previous_);
        EXPECT_TRUE(steps_.empty()) << steps_.size() << " dialog(s) never shown";
    }
    // Queues one step and returns the script for chaining. The cast checks the type only when the
    // dialog is shown; a mismatch is a recorded failure and answers Rejected without calling f.
    // With T as plain QDialog the step takes whatever dialog comes next.
    template <class T> ModalScript& On(std::function<int(T&)> f) {
        steps_.push_back([f](QDialog& d) {
            T* t = dynamic_cast<T*>(&d);
            if (!t) {
                ADD_FAILURE() << "another dialog: " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            return f(*t);
        });
        return *this;
    }
    int shown = 0;

private:
    std::vector<Step> steps_;
    std::function<int(QDialog&)> previous_;
};

class MainWindowRest : public cvtest::MainWindowTest {
protected:
    // The scripted dialogs cover the start alone and are gone on return, so each test sets up its
    // own expectations for the messages it causes later.
    void StartQuiet() {
        cvtest::ScriptedDialogs dialogs;
        Start();
    }
};

} // namespace

// Saves a project, changes the live values, reads the project back and then tries again during a
// run. The values are picked so that each state differs from the one expected next.
TEST_F(MainWindowRest, ProjectRoundTripRefusedDuringARun) {
    StartQuiet();
    const std::string program = WriteProgram("PART.FNC");
    ASSERT_TRUE(form->OpenCorrectFile(program));
    BaseForm->WorkOffsets->CurrentData()->ZReal = -12.5;
    BaseForm->SetUnits(Inch);
    const std::string project = (work / "job.prj").string();
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.SaveFile(project, "Save Morvane CNC Project");
        Cmd("MenuSaveProject")->trigger();
    }
    // Read only after the save has finished, since this object works on the file's content as it
    // is when loaded.
    vcl::TMemIniFile saved(project);
    EXPECT_EQ(saved.ReadString("Data", "Filename", ""), program);
    EXPECT_EQ(saved.ReadString("Data", "Metric", ""), "FALSE");
    EXPECT_TRUE(saved.SectionExists("Mill_MILL_WORKOFFSETS"));
    EXPECT_TRUE(saved.SectionExists("MILL_MILL_TOOLS"));

    // Both values are moved away from what was saved. Without this the checks after opening would
    // pass even if the project restored nothing.
    BaseForm->WorkOffsets->CurrentData()->ZReal = 0;
    BaseForm->SetUnits(Metric);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.OpenFile(project, "Open Morvane CNC Project");
        Cmd("MenuOpenProject")->trigger();
    }
    EXPECT_EQ(BaseForm->Units(), Inch);
    EXPECT_DOUBLE_EQ(BaseForm->WorkOffsets->CurrentData()->ZReal, -12.5);
    EXPECT_EQ(BaseForm->MainCNCFileName(), program);

    // No "Metric" opens metric; a "Filename" naming a project is not opened.
    const std::string other = (work / "other.prj").string();
    // The units are Inch at this point, so finding Metric afterwards shows that the missing key
    // sets metric and does not just keep the current units. The file name points at the first
    // project, and the main program must stay as it was.
    WriteFile(other, "[Data]\nFilename=" + project + "\n");
    ASSERT_TRUE(form->OpenPRJ(other));
    EXPECT_EQ(BaseForm->Units(), Metric);
    EXPECT_EQ(BaseForm->MainCNCFileName(), program);

    // During a run nothing of the project is taken.
    BaseForm->FCycleState = csRunning;
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("cannot be opened while a program is running");
        // The project holds inches while the form is metric. The units still being Metric
        // afterwards is therefore the sign that the refusal came before a setting was applied.
        EXPECT_FALSE(form->OpenPRJ(project));
    }
    BaseForm->FCycleState = csStopped;
    EXPECT_EQ(BaseForm->Units(), Metric);
}

TEST_F(MainWindowRest, MachineChoiceWithLegacyMachinesAndTheRestoreOffer) {
    // Two definitions in the machine folder that the list does not name are legacy machines.
    fs::copy_file(dataDir / "ConfigM/Wrenbench.ini", dataDir / "ConfigM/oldmill.ini");
    // Both files must exist before the start, because the legacy list is checked straight after
    // it. The mixed case of the names and extensions is deliberate: the list shows them in upper
    // case and in order, ANCIENT before OLDMILL.
    WriteFile(dataDir / "ConfigM/Ancient.INI", "[Machine]\n");
    StartQuiet();
    EXPECT_EQ(form->LegacyMachineList.Count(), 2);
    EXPECT_EQ(form->LegacyMachineList[0], "ANCIENT");
    EXPECT_EQ(form->LegacyMachineList[1], "OLDMILL");

    // The same machine again: no restore offered.
    {
        ModalScript script;
        // Only one step is queued, so a restore offer after choosing the current machine again
        // would be recorded as an unexpected dialog.
        script.On<TSelectMachine>([](TSelectMachine& d) {
            EXPECT_EQ(d.List->item(0)->text().toStdString(), "WRENBENCH (Current)");
            EXPECT_EQ(d.VisiblePictures().size(), 1u);
            cvtest::SaveScreenshot(d, "select_machine");
            // F1 opens the window's help.
            std::vector<int32_t> shown;
            vcl::Application.OnHelp = [&](int32_t context) { shown.push_back(context); };
            QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
            QApplication::sendEvent(&d, &f1);
            // The handler refers to the local vector, so it has to be removed before this step
            // returns and the vector goes out of scope.
            vcl::Application.OnHelp = nullptr;
            EXPECT_EQ(shown, std::vector<int32_t>{500});
            return int(QDialog::Accepted);
        });
        form->SelectMachineNow(false);
    }
    // A legacy machine: index 101, written as active, the restore offered.
    {
        ModalScript script;
        script.On<TSelectMachine>([](TSelectMachine& d) {
            d.LegacyButt->setChecked(true);
            // The click handler is called directly after the state is set, and it refills the list
            // with the two legacy machines. Row 1 is then OLDMILL and gives index 101, where row 1
            // of the normal list would be a different machine.
            d.LegacyButtClick();
            EXPECT_EQ(d.List->count(), 2);
            d.List->setCurrentRow(1);
            EXPECT_EQ(d.CurrentMachineIndex, 101);
            EXPECT_EQ(d.VisiblePictures(), std::vector<std::string>{"legacy"});
            return int(QDialog::Accepted);
        });
        // The plain QDialog type accepts the restore offer whatever its class is. Rejected
        // declines the restore, yet the machine chosen before it stays active, as the checks below
        // show.
        script.On<QDialog>([](QDialog& restore) {
            EXPECT_NE(restore.windowTitle().toStdString(), "");
            return int(QDialog::Rejected);
        });
        form->SelectMachineNow(false);
    }
    EXPECT_EQ(form->CurrentMachineIndex, 101);
    EXPECT_EQ(NetUtil->MainIni->ReadString("Default Settings", "Active Machine", ""), "OLDMILL");
    EXPECT_EQ(form->CurrentMachineName(), "OLDMILL");
    // After installation a machine disk is offered first, and the restore is always offered.
    {
        cvtest::ScriptedDialogs dialogs;
        // Answering No to the disk question leads on to the normal machine choice. That choice is
        // accepted unchanged, and the second step still expects the restore offer, unlike the
        // first case above.
        dialogs.Message("Do you have a machine personality disk ?\r(Usually only required", vcl::mrNo);
        ModalScript script;
        script.On<TSelectMachine>([](TSelectMachine&) { return int(QDialog::Accepted); });
        script.On<QDialog>([](QDialog&) { return int(QDialog::Rejected); });
        form->SelectMachineNow(true);
    }
    EXPECT_EQ(NetUtil->MainIni->ReadString("Default Settings", "JustInstalled", ""), "FALSE");
}

// Adds a definition that lies outside the program's data folder, then activates it. The list file
// itself is read from the data folder.
TEST_F(MainWindowRest, AddToMachListWritesTheListTheProgramReads) {
    StartQuiet();
    const fs::path ini = cvtest::TestRoot() / "common/Morvane/ConfigM/NEWMILL.ini";
    WriteFile(ini, "[Communications]\nMint File=C:\\old.mnt\n");
    const int before = form->MachineNameList.Count();
    ASSERT_TRUE(form->AddToMachList(ini.string()));
    // The second call with the same path must return false and leave both lists alone, which is
    // why the counts below grow by one and not by two. The name and directory lists have to stay
    // the same length.
    EXPECT_FALSE(form->AddToMachList(ini.string()));
    EXPECT_EQ(form->MachineNameList.Count(), before + 1);
    EXPECT_EQ(form->MachineDirList.Count(), before + 1);
    vcl::TMemIniFile list((dataDir / "Machine List.ini").string());
    EXPECT_EQ(list.ReadString("Millers", "NEWMILL", ""), ini.parent_path().string() + "/");
    vcl::TMemIniFile definition(ini.string());
    // The default "x" would come back if the key were gone. Getting an empty value shows that the
    // key is still there and that its old path was cleared.
    EXPECT_EQ(definition.ReadString("Communications", "Mint File", "x"), "");
    form->ActivateNewMachine("newmill");
    // The new machine was appended, so its index equals the earlier count: with one machine
    // before, the new one has index 1. The lower-case name given above is matched regardless of
    // case.
    EXPECT_EQ(form->CurrentMachineIndex, before);
    EXPECT_EQ(NetUtil->MainIni->ReadString("Default Settings", "Active Machine", ""), "NEWMILL");
}

TEST_F(MainWindowRest, DefaultBilletSizeKeepsUnchangedAndBadEdits) {
    StartQuiet();
    const double xTravel = BaseForm->XTravel;
    struct Case {
        const char* X;
        const char* Y;
        const char* Z;
        double ExpectX, ExpectY, ExpectZ;
    };
    form->DefBilletX = 100;
    form->DefBilletY = 80;
    form->DefBilletZ = 20;
    // This string is a named variable because the case below keeps only a pointer to its
    // characters; a temporary would be gone before the dialog reads it.
    const std::string twice = vcl::FloatToStr(xTravel * 2);
    // Zeros keep the old sizes. In the second case an X of twice the travel ends at half the
    // travel, so a travel of 300 with "600" entered gives 150; "abc" keeps Y, and 15 is taken as
    // it is. X and Z carry over from one case to the next.
    for (const Case& c :
         {Case{"0", "0", "0", 100, 100, 20}, Case{twice.c_str(), "abc", "15", xTravel / 2, 100, 15}}) {
        ModalScript script;
        script.On<TB_Size>([&](TB_Size& d) {
            d.X->setText(c.X);
            d.Y->setText(c.Y);
            d.Z->setText(c.Z);
            // The handler decides the result, so the step returns what the dialog set and not a
            // fixed code.
            d.OKBtnClick();
            return d.result();
        });
        // Y starts each case at 100, and neither zero nor "abc" may change it, so both cases
        // expect 100 back.
        form->DefBilletY = 100;
        Cmd("MenuDefBilletSize")->trigger();
        EXPECT_DOUBLE_EQ(double(form->DefBilletX), c.ExpectX) << c.X;
        EXPECT_DOUBLE_EQ(double(form->DefBilletY), c.ExpectY) << c.Y;
        EXPECT_DOUBLE_EQ(double(form->DefBilletZ), c.ExpectZ) << c.Z;
    }
    // In inches 100 mm shows 3.9370; OK without a change keeps exactly 100.
    form->DefBilletX = 100;
    BaseForm->SetUnits(Inch);
    ModalScript script;
    script.On<TB_Size>([](TB_Size& d) {
        // 100 / 25.4 is 3.93700..., shown as 3.9370. Converting that text back would give 99.9998,
        // so an untouched field must not be parsed again. That is why the last check asks for
        // exact equality.
        EXPECT_EQ(d.X->text().toStdString(), "3.9370");
        d.OKBtnClick();
        return d.result();
    });
    Cmd("MenuDefBilletSize")->trigger();
    EXPECT_EQ(double(form->DefBilletX), 100.0);
}

TEST_F(MainWindowRest, ToolbarSetupHidesFileControlAtOnce) {
    StartQuiet();
    // Set before the menu command, so the password check gets the fixed answer 1. The script below
    // has a single step, and a further dialog would fail the test.
    form->OnCheckPassword = [] { return 1; };
    QToolBar* file = form->Toolbar("Toolbar_File_Control");
    ASSERT_TRUE(file->isVisible());
    ModalScript script;
    script.On<TToolbar_SetupForm>([&](TToolbar_SetupForm& d) {
        QTreeWidgetItem* node = nullptr;
        for (int i = 0; i < d.TreeView1->topLevelItemCount(); ++i)
            if (d.TreeView1->topLevelItem(i)->text(0) == "File Control") node = d.TreeView1->topLevelItem(i);
        // An ASSERT cannot be used in this lambda because it returns a value; the failure is
        // recorded and the null node is handled by hand on the next line.
        EXPECT_NE(node, nullptr);
        if (!node) return int(QDialog::Rejected);
        d.TreeView1->setCurrentItem(node);
        d.Hidden->setChecked(true);
        d.HiddenClick(true);
        // Checked while the dialog is still open: the toolbar has to vanish with the tick and not
        // when the dialog closes. The check after the menu command makes sure that closing does
        // not bring it back.
        EXPECT_FALSE(file->isVisible());
        cvtest::SaveScreenshot(d, "toolbar_setup");
        d.CloseClick();
        return d.result();
    });
    Cmd("MenuToolbarsView")->trigger();
    EXPECT_FALSE(file->isVisible());
}

TEST_F(MainWindowRest, TransformationsWindowClosesAndReopens) {
    StartQuiet();
    // Only rotation and the X mirror are set, so the scaling and Y mirror parts must stay hidden
    // although the same data is passed.
    TTransforms on;
    on.set(tranRotation);
    on.set(tranMirrorX);
    TTransformationData data;
    data.Xrot = 10;
    data.Zrot = 9e9;
    data.Arot = 30;
    form->ShowTransformations(on, data);
    ASSERT_NE(form->Transformations, nullptr);
    // The value fields run X, Y, Z, A, so index 2 is the Z rotation of 9e9, which is shown as
    // question marks, and index 3 is the A rotation of 30.
    EXPECT_EQ(form->Transformations->RotValues[2]->text().toStdString(), "???");
    EXPECT_EQ(form->Transformations->RotValues[3]->text().toStdString(), "30.000");
    // Visibility is asked relative to the window, so the answer depends on the part's own state
    // and not on whether the main window is on screen.
    EXPECT_FALSE(form->Transformations->Scaling->isVisibleTo(form->Transformations));
    EXPECT_TRUE(form->Transformations->MirrorX->isVisibleTo(form->Transformations));
    EXPECT_FALSE(form->Transformations->MirrorY->isVisibleTo(form->Transformations));
    cvtest::SaveScreenshot(*form, "transformations");
    // An empty set closes the window and must also clear the pointer at once, since the next call
    // relies on it to build a new window.
    form->ShowTransformations(TTransforms{}, data);
    EXPECT_EQ(form->Transformations, nullptr);
    EXPECT_TRUE(form->MDIArea()->subWindowList().size() <= 1u);
    form->ShowTransformations(on, data);
    EXPECT_NE(form->Transformations, nullptr);
}

TEST_F(MainWindowRest, AboutBoxAndItsWebAddress) {
    StartQuiet();
    // Created before the dialog opens, so that the click on the web address is recorded here and
    // no browser is started.
    win::TRecordingLauncher launcher;
    ModalScript script;
    script.On<TAboutBox>([](TAboutBox& box) {
        EXPECT_EQ(box.windowTitle().toStdString(), "About Cutvane");
        EXPECT_FALSE(box.Version_x->text().isEmpty());
        cvtest::SaveScreenshot(box, "about");
        box.LWebSiteClick();
        return int(QDialog::Accepted);
    });
    Cmd("MenuAbout")->trigger();
    ASSERT_EQ(launcher.Opens.size(), 1u);
    // A reverse search limited to position 0 returns 0 only when the text starts with the prefix,
    // so this is a check of the scheme alone.
    EXPECT_EQ(launcher.Opens[0].File.rfind("https://", 0), 0u);
}

// The files are written before the start, because the tutorial list and its menu are checked right
// after it. Of the seven files, notes.txt is the one left out.
TEST_F(MainWindowRest, TutorialsListedSortedAndOpenedByKind) {
    const fs::path tutorials = dataDir / "Tutorials";
    WriteFile(tutorials / "b/Intro.v2.pdf", "x");
    WriteFile(tutorials / "a/Intro.v2.pdf", "x");
    WriteFile(tutorials / "Cut.avi", "x");
    WriteFile(tutorials / "Guide.CHM", "x");
    WriteFile(tutorials / "notes.txt", "x");
    WriteFile(tutorials / "sub/Clip.avi", "x");
    WriteFile(tutorials / "sub/CamPlay.exe", "x");
    StartQuiet();
    ASSERT_EQ(form->TutorialList.Count(), 6); // CamPlay.exe is a program too
    // Two tutorials share a file name, so their order comes from the folder, a before b. The menu
    // text drops only the last extension, which turns Intro.v2.pdf into Intro.v2.
    EXPECT_NE(form->TutorialList[0].find("a/Intro.v2.pdf"), std::string::npos);
    EXPECT_NE(form->TutorialList[1].find("b/Intro.v2.pdf"), std::string::npos);
    QMenu* sub = form->HelpMenu()->findChild<QMenu*>("MenuTutorials");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->actions()[0]->text().toStdString(), "Intro.v2");

    win::TRecordingLauncher launcher;
    // Gives the number that a tutorial's menu entry passes on click: 1000 plus its place in the
    // list, so the third entry is 1002. The match is on the end of the path, because the list
    // holds longer paths; -1 means not found.
    auto indexOf = [&](const std::string& tail) {
        for (int i = 0; i < form->TutorialList.Count(); ++i)
            if (form->TutorialList[i].size() >= tail.size() &&
                form->TutorialList[i].compare(form->TutorialList[i].size() - tail.size(), tail.size(),
                                              tail) == 0)
                return 1000 + i;
        return -1;
    };
    form->TutorialClick(indexOf("Guide.CHM"));
    ASSERT_EQ(launcher.Opens.size(), 1u);
    // A help file is handed to the desktop, but an AVI is started through the CamPlay.exe lying in
    // its own folder. Cut.avi lies one folder up, has no player beside it and so gets the message
    // below.
    form->TutorialClick(indexOf("sub/Clip.avi"));
    ASSERT_EQ(launcher.Starts.size(), 1u);
    EXPECT_EQ(launcher.Starts[0].Arguments, std::vector<std::string>{(tutorials / "sub/Clip.avi").string()});
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Sorry - cannot play this AVI - CamPlay.exe is required");
        form->TutorialClick(indexOf("Cut.avi"));
    }
    launcher.OpenSucceeds = false;
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("The tutorial could not be opened");
        form->TutorialClick(indexOf("a/Intro.v2.pdf"));
    }
    form->TutorialClick(5000); // outside the list: nothing
}

TEST_F(MainWindowRest, BackPlateAsksFirstAndOnZChanges) {
    vcl::TIniFile machine((dataDir / "ConfigM/Wrenbench.ini").string());
    // Written to the machine's definition before the start, so that the rack is already in the
    // machine data when the window reads it.
    machine.WriteString("Tool Change", "Tool Rack", "TRUE");
    StartQuiet();
    UseHardwareFreeLink();
    ASSERT_TRUE(BaseForm->MachData->Tool_Change.ToolRack);
    EXPECT_TRUE(Cmd("MenuBackplate")->isVisible());
    // The link without hardware is no real machine: never asked.
    EXPECT_TRUE(form->CheckToolBackPlate(true));
    // The kind is set by hand so that the question is asked although the link is still the one
    // without hardware. It is put back before the test ends.
    BaseForm->MachineKind = mlReal;
    {
        ModalScript script;
        script.On<TBackPlateDialog>([](TBackPlateDialog& d) {
            // The third picture is stored as position 2, both in memory and in the machine's file.
            // The default of -1 in the file check would show a position that was never written.
            d.OffPictureClick(3); // low
            cvtest::SaveScreenshot(d, "backplate");
            return int(QDialog::Accepted);
        });
        // Z 0 at the first start still asks.
        BaseForm->WorkOffsets->CurrentData()->ZReal = 0;
        EXPECT_TRUE(form->CheckToolBackPlate(false));
        // The script has one step for two calls. Asking again at the same Z would count as an
        // unexpected dialog, answer Rejected and make this call return false.
        EXPECT_TRUE(form->CheckToolBackPlate(false)); // same Z: once
    }
    EXPECT_EQ(BaseForm->MachData->Tool_Change.BackPlatePosition, 2);
    EXPECT_EQ(vcl::TMemIniFile((dataDir / "ConfigM/Wrenbench.ini").string())
                  .ReadInteger("Tool Change", "Back Plate Position", -1),
              2);
    {
        ModalScript script;
        script.On<TBackPlateDialog>([](TBackPlateDialog&) { return int(QDialog::Rejected); });
        // Moving Z from 0 to -5 makes the question due again. Cancel returns false and must leave
        // the stored position at 2.
        BaseForm->WorkOffsets->CurrentData()->ZReal = -5;
        EXPECT_FALSE(form->CheckToolBackPlate(false)); // Cancel blocks
    }
    EXPECT_EQ(BaseForm->MachData->Tool_Change.BackPlatePosition, 2);
    BaseForm->MachineKind = mlNoHardware;
    // Without a rack nothing is asked.
    BaseForm->MachData->Tool_Change.ToolRack = false;
    BaseForm->MachineKind = mlReal;
    EXPECT_TRUE(form->CheckToolBackPlate(true));
    BaseForm->MachineKind = mlNoHardware;
}

TEST_F(MainWindowRest, UtilitiesConfiguredStartedAndHandedFiles) {
    const fs::path prog = work / "viewer";
    const fs::path other = work / "other";
    WriteFile(prog, "#!/bin/sh\n");
    WriteFile(other, "#!/bin/sh\n");
    StartQuiet();
    win::TRecordingLauncher launcher;
    // Builds the step for one properties dialog. The inner lambda captures by value because it
    // runs long after this call has returned, when the menu command opens the dialog.
    auto add = [&](const fs::path& p, const char* title, const char* extents, const char* param) {
        return [=](TToolPropForm& d) {
            d.TitleEdit->setText(title);
            // A title alone is not enough; OK becomes available once a program is entered.
            EXPECT_FALSE(d.OKBtn->isEnabled());
            d.ProgEdit->setText(QString::fromStdString(p.string()));
            EXPECT_TRUE(d.OKBtn->isEnabled());
            // The trailing slash is given on purpose: the stored folder is checked below without
            // it.
            d.WorkEdit->setText(QString::fromStdString(work.string() + "/"));
            d.ParamEdit->setText(param);
            d.ExtentEdit->setText(extents);
            d.ShowCheck->setChecked(true);
            return int(QDialog::Accepted);
        };
    };
    {
        ModalScript script;
        script.On<TMenuConfigTools>([&](TMenuConfigTools& d) {
            // Each click opens a properties dialog inside this step, so the two property steps are
            // queued after this one and run before it returns.
            d.AddBtnClick();
            d.AddBtnClick();
            return int(QDialog::Accepted);
        });
        script.On<TToolPropForm>(add(prog, "&Viewer", "dxf;dwg", "--title \"A B\""));
        script.On<TToolPropForm>(add(other, "Other", "dwg", ""));
        Cmd("MenuConfigUtilities")->trigger();
    }
    auto& list = form->MenuToolsConfig->GetUtilsList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->Work, work.string());
    QToolBar* bar = form->Toolbar("Toolbar_Utilities");
    // Two utilities give three actions, with the first utility at index 1. Its tooltip loses the
    // ampersand that the title keeps.
    ASSERT_EQ(bar->actions().size(), 3);
    EXPECT_EQ(bar->actions()[1]->toolTip().toStdString(), "Viewer");

    // Started once with its parameters as one argument; a running one is not started again.
    form->MenuToolClick(1000);
    form->MenuToolClick(1000);
    ASSERT_EQ(launcher.Starts.size(), 1u);
    EXPECT_EQ(launcher.Starts[0].Arguments, std::vector<std::string>{"--title \"A B\""});

    // One candidate: straight to it, the file as its one argument.
    const std::string dxf = (work / "a drawing.dxf").string();
    form->OpenApp(dxf);
    // The menu does not start a running utility twice, but handing it a file does start it again.
    // The configured parameters are then left out and the file is the only argument.
    ASSERT_EQ(launcher.Starts.size(), 2u);
    EXPECT_EQ(launcher.Starts[1].Program, prog.string());
    EXPECT_EQ(launcher.Starts[1].Arguments, std::vector<std::string>{dxf});
    // The hand-over chose the utility's filter; back on the program's own, two candidates: the chooser.
    if (BaseForm->theInput) {
        EXPECT_EQ(BaseForm->theInput->GetFilterIndex(), list[0]->FilterIndex);
        BaseForm->theInput->SetFilterIndex(1);
    }
    {
        ModalScript script;
        script.On<TAppMultiExt>([](TAppMultiExt& d) {
            EXPECT_FALSE(d.OKBtn->isEnabled());
            d.AppList->setCurrentRow(1);
            EXPECT_TRUE(d.OKBtn->isEnabled());
            return int(QDialog::Accepted);
        });
        // Both utilities list dwg, and the upper-case extension has to match it too. Row 1 of the
        // chooser is the second utility.
        form->OpenApp((work / "b.DWG").string());
    }
    ASSERT_EQ(launcher.Starts.size(), 3u);
    EXPECT_EQ(launcher.Starts[2].Program, other.string());
    // No candidate: nothing.
    if (BaseForm->theInput) BaseForm->theInput->SetFilterIndex(1);
    form->OpenApp((work / "c.xyz").string());
    EXPECT_EQ(launcher.Starts.size(), 3u);
    // The filter index of a utility chooses it before any extension.
    if (BaseForm->theInput && list[1]->FilterIndex != 0) {
        BaseForm->theInput->SetFilterIndex(list[1]->FilterIndex);
        form->OpenApp(dxf);
        EXPECT_EQ(launcher.Starts.back().Program, other.string());
    }

    // Written back into "Menu Tools" with the window.
    form->MenuToolsConfig.reset();
    EXPECT_EQ(NetUtil->MainIni->ReadString("Menu Tools", "&Viewer_Param", ""), "--title \"A B\"");
    EXPECT_EQ(NetUtil->MainIni->ReadString("Menu Tools", "Other_Title", ""), "1");
}

TEST_F(MainWindowRest, SearchFindsDeepSkipsLinkLoopsAndCancelKeepsFinds) {
    const fs::path root = cvtest::MakeTempDir("drive");
    WriteFile(root / "a/b/c/d/VIEWER.BIN", "x");
    WriteFile(root / "z/other.bin", "x");
    fs::create_directory_symlink(root, root / "a/loop");
    // The second link offers another way to other.bin through folder a. The find is expected under
    // z, so links to folders are not walked even when they form no loop.
    fs::create_directory_symlink(root / "z", root / "a/toz");
    StartQuiet();
    // The value holds the file name, an underscore and then the extensions separated by commas.
    // These three entries are what the configuration dialog offers further down.
    NetUtil->MainIni->WriteString("Morvane Compatibles", "Viewer", "viewer.bin_dxf,dwg");
    NetUtil->MainIni->WriteString("Morvane Compatibles", "Other", "OTHER.BIN_stl");
    NetUtil->MainIni->WriteString("Morvane Compatibles", "Missing", "NOWHERE.BIN_x");

    TSearchApps search(form.get(), {{"Local Disk", root.string(), true}});
    for (const char* title : {"Viewer", "Other"}) {
        auto tool = std::make_unique<TMenuConfig>();
        tool->Title = title;
        tool->Prog = std::string(title) == "Viewer" ? "viewer.bin" : "other.bin";
        search.AddCandidate(std::move(tool));
    }
    int entries = 0;
    // Counts the entries that the walk reports. The tree holds nine files, folders and links, so
    // 50 leaves ample room, while following the loop would go far beyond it.
    search.OnEntry = [&](const std::string&) { ++entries; };
    search.OKBtnClick();
    // The bare name viewer.bin is replaced by the full path as spelled on disk, so the comparison
    // ignores case.
    EXPECT_EQ(search.Candidates()[0]->Prog, (root / "a/b/c/d/VIEWER.BIN").string());
    EXPECT_EQ(search.Candidates()[1]->Prog, (root / "z/other.bin").string());
    EXPECT_LT(entries, 50); // the loop was not followed

    // Cancel during the walk: the dialog still ends with OK and keeps what it found.
    TSearchApps cancelled(form.get(), {{"Local Disk", root.string(), true}});
    for (const char* prog : {"VIEWER.BIN", "NOWHERE.BIN"}) {
        auto tool = std::make_unique<TMenuConfig>();
        tool->Title = prog;
        tool->Prog = prog;
        cancelled.AddCandidate(std::move(tool));
    }
    cancelled.OnEntry = [&](const std::string& entry) {
        // Cancel comes from inside the walk, at the moment the first file is reported. That find
        // must still be kept, while the second candidate keeps its bare name.
        if (entry.find("VIEWER.BIN") != std::string::npos) cancelled.CancelBtnClick();
    };
    cancelled.OKBtnClick();
    EXPECT_EQ(cancelled.result(), QDialog::Accepted);
    EXPECT_EQ(cancelled.Candidates()[0]->Prog, (root / "a/b/c/d/VIEWER.BIN").string());
    EXPECT_EQ(cancelled.Candidates()[1]->Prog, "NOWHERE.BIN");

    // Through the configuration dialog: configured ones are not offered again; the found join the list.
    auto& config = *form->MenuToolsConfig;
    {
        ModalScript script;
        script.On<TSearchApps>([&](TSearchApps& d) {
            EXPECT_EQ(d.AppList->count(), 3);
            return int(QDialog::Accepted); // nothing searched: nothing exists
        });
        config.SearchBtnClick();
    }
    EXPECT_TRUE(config.GetUtilsList().empty());
    auto found = std::make_unique<TMenuConfig>();
    found->Title = "Viewer";
    found->Prog = (root / "a/b/c/d/VIEWER.BIN").string();
    // Added straight to the list, without the dialogs. Two of the paths do not exist, so being
    // configured does not depend on the file being there.
    config.Tools.push_back(std::move(found));
    auto other = std::make_unique<TMenuConfig>();
    other->Title = "Other";
    other->Prog = "/x/OTHER.BIN";
    config.Tools.push_back(std::move(other));
    auto missing = std::make_unique<TMenuConfig>();
    missing->Title = "Missing";
    missing->Prog = "/x/NOWHERE.BIN";
    config.Tools.push_back(std::move(missing));
    cvtest::ScriptedDialogs dialogs;
    // With the three compatible programs configured there is nothing left to offer, and this
    // message takes the place of the search dialog. No modal script is active here.
    dialogs.Message("All Morvane compatible applications have been added.");
    config.SearchBtnClick();
}

TEST_F(MainWindowRest, MachineDiskWrittenAndReadBack) {
    // This folder plays drive C: the message names the disk as C:\NEWMILL.MACH, and the file is
    // then found here.
    const fs::path driveC = cvtest::TestRoot() / "drives/c";
    fs::create_directories(driveC);
    WriteFile(dataDir / "WRENBENCH_4AXIS.mnt", "4 axis");
    WriteFile(dataDir / "WRENBENCH.MEX", "mex");
    StartQuiet();
    // Create: existing files ticked, a missing one disabled.
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Machine disk created: C:\\NEWMILL.MACH");
        ModalScript script;
        script.On<TMachineDiskForm>([](TMachineDiskForm& d) {
            EXPECT_EQ(d.windowTitle().toStdString(), "Create Machine Disk ...");
            int ticked = 0;
            for (int i = 0; i < d.FileCheckList->count(); ++i)
                ticked += d.FileCheckList->item(i)->checkState() == Qt::Checked;
            // A lower bound and not an exact count, because the offsets file may or may not be
            // there.
            EXPECT_GE(ticked, 4); // definition, materials, the two programs and the .MEX, offsets if present
            d.NameEdit->setText("NEWMILL");
            cvtest::SaveScreenshot(d, "machine_disk_create");
            d.CreateButtClick();
            return d.result();
        });
        Cmd("MenuCreateMachineDisk")->trigger();
    }
    ASSERT_TRUE(fs::exists(driveC / "NEWMILL.MACH"));
    // Read back from a lower-case name: the machine name is upper case.
    fs::rename(driveC / "NEWMILL.MACH", driveC / "newmill.mach");
    {
        ModalScript script;
        script.On<TMachineDiskForm>([](TMachineDiskForm& d) {
            EXPECT_EQ(d.windowTitle().toStdString(), "Read From Machine Disk ...");
            EXPECT_EQ(d.FileCheckList->item(0)->text().toStdString(), "NEWMILL.MACH");
            EXPECT_EQ(d.FileCheckList->item(0)->checkState(), Qt::Checked);
            d.CreateButtClick();
            return d.result();
        });
        Cmd("MenuReadMachineDisk")->trigger();
    }
    const fs::path common = cvtest::TestRoot() / "common/Morvane";
    EXPECT_TRUE(fs::exists(common / "ConfigM/NEWMILL.ini"));
    EXPECT_TRUE(fs::exists(common / "NEWMILL.mnt"));
    // The suffix was _4AXIS in the source file and is written as _4Axis, a difference that counts
    // where file names are case-sensitive.
    EXPECT_TRUE(fs::exists(common / "NEWMILL_4Axis.mnt"));
    EXPECT_TRUE(fs::exists(common / "NEWMILL.MEX"));
    EXPECT_FALSE(fs::exists(dataDir / "NEWMILL.mnt")); // the program folder is left alone
    EXPECT_EQ(NetUtil->MainIni->ReadString("Default Settings", "Active Machine", ""), "NEWMILL");
    EXPECT_EQ(BaseForm->MachData->machine, "NEWMILL");
    // The definition must point at the program file just unpacked, not at the path from the
    // machine on which the disk was made.
    EXPECT_EQ(vcl::TMemIniFile((common / "ConfigM/NEWMILL.ini").string())
                  .ReadString("Communications", "Mint File", ""),
              (common / "NEWMILL.mnt").string());

    // A hostile entry name and an unknown kind are left on the disk; without ".INI" nothing is activated.
    {
        WriteFile(work / "evil.INI", "[x]\n");
        WriteFile(work / "notes.TXT", "x");
        TCABFile cab;
        cab.CABFile = (driveC / "HOSTILE.MACH").string();
        TCABFileEntry& evil = cab.CABFileContents().Add();
        evil.Name = (work / "evil.INI").string();
        // This relative path would lead out of the target folder, so the entry is not to be
        // unpacked. The text file beside it has an extension the reader does not know.
        evil.RelPath = "..\\";
        cab.CABFileContents().Add().Name = (work / "notes.TXT").string();
        ASSERT_TRUE(cab.Compress());
    }
    // The earlier disk is removed so that the drive holds only the new one. Otherwise the valid
    // machine could be read and the refusal would not be tested.
    fs::remove(driveC / "newmill.mach");
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("holds no machine definition");
        ModalScript script;
        script.On<TMachineDiskForm>([](TMachineDiskForm& d) {
            d.CreateButtClick();
            return d.result();
        });
        EXPECT_FALSE(form->ReadTheMachineDisk());
    }
    EXPECT_FALSE(fs::exists(common / "ConfigM/HOSTILE.ini"));
    // NEWMILL was active before this attempt, so a failed read must leave the active machine
    // unchanged.
    EXPECT_EQ(NetUtil->MainIni->ReadString("Default Settings", "Active Machine", ""), "NEWMILL");
    // An empty drive: the one entry that cannot be ticked.
    fs::remove(driveC / "HOSTILE.MACH");
    ModalScript script;
    script.On<TMachineDiskForm>([](TMachineDiskForm& d) {
        EXPECT_EQ(d.FileCheckList->count(), 1);
        EXPECT_EQ(d.FileCheckList->item(0)->text().toStdString(), "NO FILES FOUND");
        EXPECT_FALSE(d.FileCheckList->item(0)->flags() & Qt::ItemIsEnabled);
        // Create is pressed even with nothing to read, to see that it copes with the disabled
        // entry; the read as a whole must then return false.
        d.CreateButtClick();
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(form->ReadTheMachineDisk());
}

TEST_F(MainWindowRest, F1AndTheHelpMenuOpenOurPages) {
    StartQuiet();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The counter belongs to the application and may already have grown, so the test compares
    // against its value just before the key press.
    const int calls = vcl::Application.LastHelpShown().Calls;
    // The key goes to the widget with the focus, as a real key press would, and to the form itself
    // when nothing has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_F1);
    ASSERT_EQ(vcl::Application.LastHelpShown().Calls, calls + 1);
    EXPECT_EQ(vcl::Application.LastHelpShown().Page, "main-window");
    EXPECT_TRUE(vcl::Application.LastHelpShown().Shown);
    ASSERT_NE(vcl::HelpWindow(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vcl::HelpWindow()));
    cvtest::SaveScreenshot(*vcl::HelpWindow(), "main_window_f1_help");
    vcl::HelpWindow()->close();

    // The Help menu's two help files open their contents, in the desktop's browser where there is one.
    win::TRecordingLauncher launcher;
    vcl::SetHelpViewer(vcl::THelpViewer::Desktop);
    Cmd("MenuHelpMill")->trigger();
    Cmd("MenuHelpProgramming")->trigger();
    // The viewer setting is shared by the whole process. It is put back before the assertions,
    // because a failing ASSERT leaves the test at once and later tests would then open the
    // desktop's browser.
    vcl::SetHelpViewer(vcl::THelpViewer::Own);
    ASSERT_EQ(launcher.Opens.size(), 2u);
    EXPECT_TRUE(QString::fromStdString(launcher.Opens[0].File).endsWith("/help/Cutvane6/contents.html"));
    EXPECT_TRUE(QString::fromStdString(launcher.Opens[1].File).endsWith("/help/Mill/contents.html"));
    // The recorded name is a plain path, so it can be checked on disk: the page must really exist
    // and not just be named correctly.
    EXPECT_TRUE(fs::is_regular_file(launcher.Opens[0].File));
}
