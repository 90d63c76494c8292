/*
 * Exercises the main window's drawing import: the values the form answers by code, a hook that can
 * take a drawing over, the material selector and wizard, the outside converter, and the posted
 * program arriving in the editor. Each test calls Start() before it touches form or BaseForm.
 * Without a hook, OpenDXF runs modal dialogs and returns only once they close, so a test queues a
 * zero timer first and works the dialogs from inside their event loop. The converter tests call
 * ConvertDXFFile directly and share one program path and one result file, so anything left there
 * would reach the next test.
 */
#include "control/main_form3_2.h"
#include "control/tests/support/MainWindowTesting.h"

#include "control/base.h"
#include "core/BasicInput.h"
#include "core/MaterialEditor.h"
#include "core/MaterialList.h"
#include "core/OffsetData.h"
#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"

#include "platform/app/Waits.h"
#include "platform/devices/VecadControl.h"
#include "platform/testing/Artifacts.h"
#include "platform/win/RecordingLauncher.h"
#include "platform/win/ShellFolders.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

class DrawingImport : public cvtest::MainWindowTest {};

// Tools get diameters 2, 4 and 6 and the texts T1 to T3, so an answer shows which tool it came
// from: code 1002 must give tool 2, that is 2.0 * 2 = 4 and "T2". The travel answers are spans,
// the positive limit minus the negative one.
TEST_F(DrawingImport, InfoProcAnswersFromTheToolsMaterialAndMachine) {
    Start();
    TBaseForm& core = *BaseForm;
    TToolOffsets& tools = *core.ToolOffsets;
    tools.AllowCountChange = true; // the sample machine keeps a fixed table of 20
    // The count changes only after AllowCountChange is set; the assert stops the test before
    // Items(n) is used on a table of another size.
    tools.SetCount(3);
    ASSERT_EQ(tools.Count(), 3);
    for (int32_t n = 1; n <= 3; ++n) {
        tools.Items(n)->SetDiameter(2.0 * n);
        tools.Items(n)->SetDescription("T" + std::to_string(n));
    }
    TMaterialData* material = core.Materials ? core.Materials->CurrentData() : nullptr;
    ASSERT_NE(material, nullptr);
    material->SetStepDown(50);
    material->SetFeed(800);
    material->SetSpeed(12000);
    const auto& cap = core.MachData->Machine_Capability;

    struct {
        int32_t code;
        double value;
        const char* text;
    } const cases[] = {
        {0, core.Units() == Metric ? 1.0 : 0.0, ""},
        {1, cap.Travel_X_pos - cap.Travel_X_neg, ""},
        {3, cap.Travel_Z_pos - cap.Travel_Z_neg, ""},
        {1002, 4, "T2"},
        {1005, 0, "T3"}, // past the table: 0 and the last tool's text
        {2002, 2, ""},
        {2005, 3, ""}, // the last tool's diameter
        {3001, 800, ""},
        {4007, 12000, ""},
        {9000, 50, ""},
        {1000, -7, ""}, // not answered
        {2000, -7, ""},
        {9001, -7, ""},
    };
    // Both outputs start with values no answer uses. A code that is not answered must leave -7 in
    // place, yet the text is emptied for it too, so "stale" may survive in no case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        double value = -7;
        std::string text = "stale";
        form->InfoProc(c.code, value, text);
        EXPECT_DOUBLE_EQ(value, c.value);
        EXPECT_EQ(text, c.text);
    }
}

// The path need not exist: with the hook set, the name is handed on unchanged and no dialog has to
// be worked.
TEST_F(DrawingImport, ADrawingHookTakesTheFileWhenSet) {
    Start();
    std::string seen;
    form->OnDrawingWizard = [&](const std::string& name) { seen = name; };
    form->OpenDXF("/some/drawing.dxf");
    EXPECT_EQ(seen, "/some/drawing.dxf");
}

TEST_F(DrawingImport, OpeningADrawingBringsUpTheWizardOnIt) {
    Start();
    const std::string drawing = (dataDir / "samples" / "BRACKET.DXF").string();
    // An ASSERT inside a timer's lambda leaves only that lambda, not the test, so these flags
    // prove afterwards that both dialogs were reached.
    bool seen = false, material = false;
    QTimer::singleShot(0, [&] {
        // The material selector first; OK goes on to the wizard.
        auto* selector = dynamic_cast<TMaterialSelector*>(QApplication::activeModalWidget());
        ASSERT_NE(selector, nullptr);
        material = true;
        // Queued before the selector is accepted, so that it fires in the wizard's event loop;
        // queued after OpenDXF it would come too late, as that call is still blocked then.
        QTimer::singleShot(0, [&] {
            auto* wizard = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(wizard, nullptr);
            // Closes the wizard on every way out, a failed ASSERT included; otherwise it would
            // stay open and OpenDXF would not return.
            const auto closer = qScopeGuard([&] { wizard->reject(); });
            EXPECT_EQ(wizard->windowTitle(), "Drawing Import CAM");
            auto* next = wizard->findChild<QWidget*>("BtnNext");
            ASSERT_NE(next, nullptr);
            ASSERT_TRUE(cvtest::WaitFor([&] { return next->isEnabled(); }, 10000)) << "the layers are listed";
            cvtest::SaveScreenshot(*wizard, "DrawingImport_wizard");
            seen = true;
        });
        selector->accept();
    });
    form->OpenDXF(drawing);
    EXPECT_TRUE(material);
    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the wizard is gone";
}

TEST_F(DrawingImport, CancellingTheMaterialOpensNoWizard) {
    Start();
    int modals = 0;
    QTimer::singleShot(0, [&] {
        auto* selector = dynamic_cast<TMaterialSelector*>(QApplication::activeModalWidget());
        ASSERT_NE(selector, nullptr);
        ++modals;
        // Counts in tens to tell the two apart: the selector alone gives 1, while a dialog
        // following it would give 11.
        QTimer::singleShot(0, [&] { modals += QApplication::activeModalWidget() != nullptr ? 10 : 0; });
        selector->reject();
    });
    form->OpenDXF((dataDir / "samples" / "BRACKET.DXF").string());
    // Lets the inner timer run if it is still pending, before modals is checked and goes out of
    // scope.
    QApplication::processEvents();
    EXPECT_EQ(modals, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// ---- the outside converter

fs::path MakerFolder() {
    return fs::path(win::SpecialFolderPath(win::sfCommonAppData)) / "Morvane";
}

// Installs a shell script where the form looks for its converter. The permissions are replaced,
// not added to, and must include execute for the script to be started. Tests that call this remove
// the program again, since its mere presence changes what ConvertDXFFile does.
void WriteConverter(const std::string& script) {
    const fs::path program = TMillingMainForm::DXFConverterProgram();
    fs::create_directories(program.parent_path());
    cvtest::WriteFile(program, script);
    fs::permissions(program, fs::perms::owner_all);
}

TEST_F(DrawingImport, WithoutAConverterTheDrawingIsTakenAtOnce) {
    Start();
    // Starts must stay empty throughout: it would hold an entry if a program had been launched.
    win::TRecordingLauncher launcher;
    cvtest::WriteFile(MakerFolder() / "dxfimport.dxf", "stale");
    std::string name;
    form->ConvertDXFFile("/parts/a.dxf", name);
    EXPECT_EQ(name, "/parts/a.dxf");
    EXPECT_TRUE(launcher.Starts.empty());
    EXPECT_FALSE(fs::exists(MakerFolder() / "dxfimport.dxf")) << "an old result is never taken";
    // A converter that may not be run is not started either.
    WriteConverter("#!/bin/sh\n");
    // Read and write only: the file exists but lacks the execute bit.
    fs::permissions(TMillingMainForm::DXFConverterProgram(), fs::perms::owner_read | fs::perms::owner_write);
    form->ConvertDXFFile("/parts/a.dxf", name);
    EXPECT_TRUE(launcher.Starts.empty());
    fs::remove(TMillingMainForm::DXFConverterProgram());
}

// The script really runs here. It writes its two arguments, joined by a bar, to args.txt in its
// own folder and copies the drawing to the second one, so a result exists and its name is
// returned.
TEST_F(DrawingImport, TheConverterGetsBothNamesAsTheyAre) {
    Start();
    WriteConverter(
        "#!/bin/sh\nprintf '%s|%s' \"$1\" \"$2\" > \"$(dirname \"$0\")/args.txt\"\ncp \"$1\" \"$2\"\n");
    // Spaces, quotes, a semicolon and $(x) would be split or expanded by a shell; they must reach
    // the script as one untouched argument.
    const fs::path drawing = cvtest::TestRoot() / "my \"odd\" part; $(x).dxf";
    cvtest::WriteFile(drawing, "0\nEOF\n");
    std::string name;
    form->ConvertDXFFile(drawing.string(), name);
    const std::string output = (MakerFolder() / "dxfimport.dxf").string();
    EXPECT_EQ(name, output);
    std::ifstream args(fs::path(TMillingMainForm::DXFConverterProgram()).parent_path() / "args.txt");
    std::string seen((std::istreambuf_iterator<char>(args)), {});
    EXPECT_EQ(seen, drawing.string() + "|" + output);
    fs::remove(TMillingMainForm::DXFConverterProgram());
}

// The script succeeds but writes no result, so the name handed back falls back to the drawing that
// was passed in.
TEST_F(DrawingImport, ASilentConverterEndsInTheDrawingItself) {
    Start();
    WriteConverter("#!/bin/sh\nexit 0\n");
    const double scale = vcl::WaitScale();
    // Shortens the program's waits to a hundredth, so the wait for a result that never comes ends
    // soon. The scale is global and is put back right after the call.
    vcl::SetWaitScale(0.01);
    std::string name;
    form->ConvertDXFFile("/parts/b.dxf", name);
    vcl::SetWaitScale(scale);
    EXPECT_EQ(name, "/parts/b.dxf");
    fs::remove(TMillingMainForm::DXFConverterProgram());
}

// Goes the whole way from drawing to loaded program: selector, wizard pages, one cut over the
// selected entities, then posting. The fast editor is made the source beforehand, and the text is
// read back through theInput.
TEST_F(DrawingImport, APostedDrawingIsLoadedReadyToRun) {
    Start();
    BaseForm->SelectSource(iEditorFast);
    ASSERT_EQ(BaseForm->source(), iEditorFast);
    TToolOffsets& tools = *BaseForm->ToolOffsets;
    tools.Items(1)->SetDiameter(6);
    // Works on a copy in a folder of its own because the program is written next to the drawing:
    // Parts/BRACKET.DXF yields Parts/BRACKET.fnc, and the samples folder stays as it was.
    const fs::path drawing = cvtest::TestRoot() / "Parts" / "BRACKET.DXF";
    fs::create_directories(drawing.parent_path());
    fs::copy_file(dataDir / "samples" / "BRACKET.DXF", drawing, fs::copy_options::overwrite_existing);
    bool posted = false;
    QTimer::singleShot(0, [&] {
        auto* selector = dynamic_cast<TMaterialSelector*>(QApplication::activeModalWidget());
        ASSERT_NE(selector, nullptr);
        QTimer::singleShot(0, [&] {
            auto* wizard = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(wizard, nullptr);
            // Rejects only when posting did not succeed; an accepted wizard has closed already,
            // and rejecting it would overwrite its result.
            const auto closer = qScopeGuard([&] {
                if (!posted) wizard->reject();
            });
            auto button = [&](const char* name) { return wizard->findChild<QPushButton*>(name); };
            auto* next = button("BtnNext");
            ASSERT_TRUE(cvtest::WaitFor([&] { return next->isEnabled(); }, 10000));
            next->click();              // billet
            next->click();              // cut list
            button("BtnAdd1")->click(); // a follow cut of everything
            button("BtnSelectAll")->click();
            button("BtnOK")->click();
            ASSERT_TRUE(next->isEnabled());
            next->click(); // post page
            auto* ok = wizard->findChild<QPushButton*>("PostOutputButt");
            ASSERT_NE(ok, nullptr);
            ok->click();
            // The follow cut's tool leaves the drawing-sized billet: "OK" closes after the warning.
            if (wizard->result() != QDialog::Accepted) next->click();
            posted = wizard->result() == QDialog::Accepted;
        });
        selector->accept();
    });
    form->OpenDXF(drawing.string());
    // The checks below need a posted program, so a failure inside the timers ends the test here.
    ASSERT_TRUE(posted);
    const std::string program = (drawing.parent_path() / "BRACKET.fnc").string();
    EXPECT_TRUE(fs::exists(program)) << "beside the drawing";
    EXPECT_TRUE(Cmd("startbutton")->isEnabled());
    EXPECT_TRUE(Cmd("stopbutton")->isEnabled());
    EXPECT_NE(BaseForm->theInput->GetLineNumber(1).find("Morvane DXF Importer"), std::string::npos);
    cvtest::SaveScreenshot(*form, "DrawingImport_posted");
}

} // namespace
