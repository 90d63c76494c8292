// "Lumetra": the scanner window on the simulated controller and card: its "Laser" settings, the step
// scaling, the pages, the advanced options, a scan of a dome that becomes a mesh, is edited and saved,
// the point and model files, and the fading of the scan points.
#include "cam/ScanForm.h"

#include "cam/MeshTools.h"
#include "cam/PasswordForm.h"
#include "cam/tests/support/MeshChecks.h"
#include "cam/tests/support/ScanRig.h"
#include "core/NetUtils.h"
#include "core/tests/support/Model3DSBuilder.h"
#include "platform/app/Waits.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/TextFile.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/ui/ShowModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using gls::TAffineVector;

// A dome of radius 20 mm centred at (25, 1) on a plate 5 mm high, in machine millimetres.
double Dome(double x, double y) {
    // The square root is taken only inside the radius, where 400 - r2 is positive. The top at (25,
    // 1) is 5 + 20 = 25 mm, and at (0, 0) r2 is 626, so the plate's 5 mm is read.
    const double r2 = (x - 25) * (x - 25) + (y - 1) * (y - 1);
    return 5 + (r2 < 400 ? std::sqrt(400 - r2) : 0);
}

std::string Text(QLabel* l) {
    return l->text().toStdString();
}

std::string ReadAll(const std::string& name) {
    // Binary mode keeps the carriage returns, which the checks on the saved points look for. A
    // file that cannot be opened gives an empty string.
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using cvtest::OpenEdges;

// A closed cube of side 10 with its base at Z = 0, as a binary STL file.
std::string CubeFile(const fs::path& dir) {
    gls::TGLFreeForm cube;
    auto& mo = cube.MeshObjects.emplace_back();
    const float s = 10;
    // Splits a face into the triangles a-b-c and a-c-d. The corners run counter-clockwise seen
    // from outside, so the vertex order alone tells which way a face looks; the normals are left
    // at zero. Six faces make 12 triangles.
    auto quad = [&](TAffineVector a, TAffineVector b, TAffineVector c, TAffineVector d) {
        for (const auto& v : {a, b, c, a, c, d})
            mo.Vertices.Add(v);
        for (int i = 0; i < 6; ++i)
            mo.Normals.Add({0, 0, 0});
    };
    quad({0, 0, 0}, {0, s, 0}, {s, s, 0}, {s, 0, 0}); // bottom, facing down
    quad({0, 0, s}, {s, 0, s}, {s, s, s}, {0, s, s}); // top
    quad({0, 0, 0}, {s, 0, 0}, {s, 0, s}, {0, 0, s}); // front
    quad({0, s, 0}, {0, s, s}, {s, s, s}, {s, s, 0}); // back
    quad({0, 0, 0}, {0, 0, s}, {0, s, s}, {0, s, 0}); // left
    quad({s, 0, 0}, {s, s, 0}, {s, s, s}, {s, 0, s}); // right
    const std::string name = (dir / "cube.stl").string();
    EXPECT_TRUE(SaveModelSTL(name, cube));
    return name;
}

class ScanForm : public testing::Test {
protected:
    void SetUp() override {
        // A twentieth of real time: a scan line's time-out keeps a tenth of a real second of slack
        // beyond the move, however busy the machine.
        vcl::SetWaitScale(0.05);
        dir = cvtest::MakeTempDir("scanform");
        TNetUtilStart start;
        start.ProgramName = "Cutvane6";
        start.CurrentDir = dir.string();
        settings = std::make_unique<TNetUtil>(start);
        // Ini() goes through this global, so it must be set before the section is erased.
        NetUtil = settings.get();
        Ini().EraseSection("Laser"); // the main INI outlives one test
        machine.Data.MachineName = "Bench";
        // The card asks for a height by axis position in steps, while Dome works in millimetres.
        // The steps per mm are read at each call, so a later change to the machine data counts.
        machine.Card.SetHeightField([this](const std::array<double, 4>& c) {
            return Dome(c[0] / machine.Data.StepsPerMMX, c[1] / machine.Data.StepsPerMMY);
        });
    }
    void TearDown() override {
        // The form goes first: its destructor saves the settings through NetUtil and closes the
        // scanner on the controller, so both must still be there.
        form.reset();
        NetUtil = nullptr;
        // The Escape flag and the wait scale belong to the whole process and would leak into the
        // next test.
        vcl::SetEscapePressed(false);
        vcl::SetWaitScale(1);
    }
    vcl::TMemIniFile& Ini() { return *NetUtil->MainIni; }
    // Machine and card are set before Init(), which reads the settings and opens the scanner.
    // Assigning to form builds the new window before destroying an old one, so a test that opens
    // twice calls form.reset() in between. The card is the fixture's own even when another machine
    // is passed.
    TScannerForm& Open(IScanMachine* m) {
        form = std::make_unique<TScannerForm>();
        form->theMachine = m;
        form->Scanner.Card = &machine.Card;
        form->show();
        QApplication::processEvents();
        form->Init();
        return *form;
    }
    // A scan area of 50 x 2 mm, lines 1 mm apart, a sample every 0.05 mm.
    void SmallArea(TScannerForm& f) {
        // The pages offer these fields for a linear scan. With lines at Y = 0, 1 and 2 the area
        // gives three lines, and 50 mm at 0.05 mm per sample gives 1000 steps along a line.
        f.SPStartX->SetValueFloat(0);
        f.SPEndX->SetValueFloat(50);
        f.SPStartY->SetValueFloat(0);
        f.SPEndY->SetValueFloat(2);
        f.SPStepOver->SetValueFloat(1);
        f.SPFeed->SetValueFloat(6000);
        f.ScanResolution->SetValueFloat(0.05);
        f.HeightScale = 0.001; // the simulated card's scale
    }
    fs::path dir;
    std::unique_ptr<TNetUtil> settings;
    cvtest::ModelScanMachine machine{TScanFamily::sfTrio};
    std::unique_ptr<TScannerForm> form;
};

TEST_F(ScanForm, InitLoadsTheLaserSettingsAndKeepsThemAcrossOpenings) {
    Ini().WriteFloat("Laser", "Use Every n", 20);
    Ini().WriteInteger("Laser", "Scan Axis", 3);
    Ini().WriteFloat("Laser", "mm Per Volt", 0);
    // The second round reads what the first window saved on closing. The odd stored values, axis 3
    // and 0 mm per volt, have been replaced by then, and the same checks must still hold.
    for (int opening = 0; opening < 2; ++opening) {
        TScannerForm& f = Open(&machine);
        EXPECT_EQ(f.windowTitle().toStdString(), "Lumetra");
        EXPECT_EQ(Text(f.lblScanResolution), "= 1.000mm Resolution") << "20 samples of 200 steps per mm";
        EXPECT_DOUBLE_EQ(f.UseEvery->GetValueFloat(), 20);
        EXPECT_EQ(f.ScanAxis->currentText().toStdString(), "X") << "a stored 3 selects X";
        EXPECT_DOUBLE_EQ(f.mmPerVolt->GetValueFloat(), 50) << "a stored 0 gives 50";
        EXPECT_DOUBLE_EQ(f.SPEndY->GetValueFloat(), 30);
        EXPECT_EQ(machine.Model.Comms(66), 1) << "the scanner is open on the controller";
        form.reset();
        // Destroying the window is what closes the scanner on the controller and writes the
        // settings read below.
        EXPECT_EQ(machine.Model.Comms(66), 0);
        EXPECT_DOUBLE_EQ(Ini().ReadFloat("Laser", "Use Every n", 0), 20);
        EXPECT_EQ(Ini().ReadInteger("Laser", "Scan Axis", -1), 0);
    }
    // the main INI went to disk
    vcl::TMemIniFile disk(NetUtil->MainIni->FileName());
    EXPECT_DOUBLE_EQ(disk.ReadFloat("Laser", "Use Every n", 0), 20);
}

TEST_F(ScanForm, AWindowThatCouldNotStartKeepsTheStoredSettings) {
    // Values that differ from what the window shows by default (End Y is 30), so a save of the
    // defaults would be noticed.
    Ini().WriteFloat("Laser", "Linear End Y", 77);
    Ini().WriteFloat("Laser", "Scan Feed", 1234);
    cvtest::ModelScanMachine other(TScanFamily::sfOther);
    {
        // The script must be in place before Open, because the message comes up while the window
        // initialises.
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("You must be connected to the latest USB NextMove ST control card");
        TScannerForm& f = Open(&other);
        // The settings were not loaded, so the fields hold no values of the user, and closing the
        // window must not write them back.
        EXPECT_FALSE(f.SettingsLoaded());
        EXPECT_FALSE(f.Timer1->isActive()) << "the live reading stops";
    }
    form.reset();
    EXPECT_DOUBLE_EQ(Ini().ReadFloat("Laser", "Linear End Y", 0), 77);
    EXPECT_DOUBLE_EQ(Ini().ReadFloat("Laser", "Scan Feed", 0), 1234);
    // SetUp emptied the section, so this key could only have come from a save by the window.
    EXPECT_FALSE(Ini().ValueExists("Laser", "Linear Mode")) << "nothing written";
    EXPECT_EQ(other.Model.Comms(66), 0);
}

TEST_F(ScanForm, StepScalingFollowsTheControllerAndTheScanAxis) {
    // With sfTrio the machine name decides, and the scaling applies to the X axis alone: the same
    // "Bench 4100" gives 1 on axis 1. The sfNextStep families take the machine's own ScaleFactor,
    // where a value that is too small to be used, such as 0, becomes 1.
    struct Case {
        TScanFamily Family;
        const char* Name;
        double ScaleFactor;
        int Axis;
        double Expected;
    } cases[] = {
        {TScanFamily::sfTrio, "Bench 4100", 1, 0, 0.7874015748031497},
        {TScanFamily::sfTrio, "Bench 4100", 1, 1, 1},
        {TScanFamily::sfTrio, "Bench 3000", 1, 0, 1},
        {TScanFamily::sfNextStep52xx, "Bench", 2.5, 0, 2.5},
        {TScanFamily::sfNextStep56xx, "Bench", 0, 0, 1}, // none below 0.001
    };
    for (const Case& c : cases) {
        cvtest::ModelScanMachine m(c.Family);
        m.Data.MachineName = c.Name;
        m.ScaleFactor = c.ScaleFactor;
        Ini().WriteInteger("Laser", "Scan Axis", c.Axis);
        TScannerForm& f = Open(&m);
        EXPECT_DOUBLE_EQ(f.StepScaling, c.Expected) << c.Name << " axis " << c.Axis;
        // Closed inside the loop because the form points to m, which ends with this round.
        form.reset();
    }
    // choosing Y warns about the wiring and rescales
    TScannerForm& f = Open(&machine);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("The capture device must be wired differently to read another scan axis !");
    f.ScanAxis->setCurrentIndex(1);
    f.ScanAxisChange();
    // The scaling is worked out again for the new axis, and the captions follow it too.
    EXPECT_DOUBLE_EQ(f.StepScaling, 1);
    EXPECT_EQ(Text(f.lblEndCircular), "End Y");
}

TEST_F(ScanForm, PagesNextAndPrev) {
    TScannerForm& f = Open(&machine);
    EXPECT_EQ(f.CurrentPage, piBegin);
    EXPECT_EQ(Text(f.lblTitle), "Choose Scan Type ...");
    EXPECT_TRUE(f.CircularButt->isEnabled()) << "the controller has a fourth axis";
    f.NextButt->click();
    EXPECT_EQ(f.CurrentPage, piStartEnd);
    EXPECT_EQ(Text(f.lblTitle), "Set scanning position ...");
    f.SPEndX->SetValueFloat(40);
    // 40 is the end just set and 30 the default End Y, both counted from a start of 0. The text
    // follows the field without leaving the page.
    EXPECT_EQ(Text(f.HozScanInfo), "Scan Area: X:40.000 by Y:30.000");
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Scanning height or width cannot be 0");
        // An area without height is refused when Next is pressed: the message appears and the page
        // does not change.
        f.SPEndY->SetValueFloat(0);
        f.NextButt->click();
        EXPECT_EQ(f.CurrentPage, piStartEnd);
    }
    f.SPEndY->SetValueFloat(2);
    f.NextButt->click();
    EXPECT_EQ(f.CurrentPage, piDoScan);
    EXPECT_EQ(Text(f.lblStepOver), "Step over (mm):");
    // On the scan page Next leads to editing, which needs a model.
    EXPECT_FALSE(f.NextButt->isEnabled()) << "no mesh yet";
    EXPECT_FALSE(f.HeightBandPanel->isVisible());
    f.PrevButt->click();
    EXPECT_EQ(f.CurrentPage, piStartEnd);
    f.PrevButt->click();
    EXPECT_EQ(f.CurrentPage, piBegin);

    // circular: the info follows the angles and the direction
    f.CircularButt->setChecked(true);
    f.NextButt->click();
    EXPECT_EQ(f.CurrentPage, piStartEndCircular);
    f.spStartAngle->SetValueFloat(90);
    f.spEndAngle->SetValueFloat(0);
    f.spEndXCircular->SetValueFloat(30);
    // Going up from 90 degrees to 0 means passing 360, a turn of 270 degrees. In the negative
    // direction the same two angles are 90 degrees apart, as the next check shows.
    EXPECT_EQ(Text(f.RotaryScanInfo), "Scan Area: X:30.000 by A:270.000");
    f.RotaryNegativeButt->click();
    EXPECT_EQ(Text(f.RotaryScanInfo), "Scan Area: X:30.000 by A:90.000");
    f.NextButt->click();
    EXPECT_EQ(f.CurrentPage, piDoScan);
    EXPECT_EQ(Text(f.lblStepOver), "Step over (deg):");
    EXPECT_TRUE(f.HeightBandPanel->isVisible());

    // "<-" reads the machine's position
    machine.Model.SetPosition({2000, 400, 0, 0});
    f.ReadPosButts[4]->click();
    EXPECT_DOUBLE_EQ(f.spStartXCircular->GetValueFloat(), 10);
}

TEST_F(ScanForm, TheAdvancedOptionsNeedThePassword) {
    TScannerForm& f = Open(&machine);
    // The wrong password goes first, so that it meets a panel still hidden.
    for (const char* typed : {"wrong", "wirtl"}) {
        // The hook stands in for running the dialog: it fills in the text, runs the check and
        // returns the result at once, without an event loop. The cast holds because the password
        // dialog is the one this menu item opens.
        auto previous = vclui::SetModalHook([typed](QDialog& d) {
            auto& p = static_cast<TPasswordForm&>(d);
            p.Password->setText(typed);
            p.Check();
            return p.result();
        });
        f.AdvancedItem->trigger();
        // The former hook is put back before the checks, as it applies to all modal dialogs and
        // not to this test alone.
        vclui::SetModalHook(previous);
        const bool right = std::string(typed) == "wirtl";
        // isVisibleTo asks whether the panel would show if the form did, so the result does not
        // depend on the window itself being on screen.
        EXPECT_EQ(f.AdvancedPanel->isVisibleTo(&f), right) << typed;
        EXPECT_EQ(f.lblRightClick->isVisibleTo(&f), !right) << typed;
    }
}

TEST_F(ScanForm, ALinearScanBecomesAMeshThatIsEditedAndSaved) {
    TScannerForm& f = Open(&machine);
    SmallArea(f);
    f.NextButt->click();
    f.NextButt->click();
    ASSERT_EQ(f.CurrentPage, piDoScan);
    const std::string asc = (dir / "dome.asc").string();
    {
        cvtest::ScriptedDialogs dialogs;
        // The answers are used in this order: first Yes to the question, then the name for the
        // file dialog that follows it.
        dialogs.Message("Save scanned point cloud data now ?", vcl::mrYes).SaveFile(asc);
        f.ScanButt->click();
    }
    const auto& lines = f.Scanner.ScansPoly.Contours;
    ASSERT_EQ(lines.size(), 3u);
    // 50 mm at 0.05 mm gives 1000 steps, and a line keeps 999 points. The numbers of triangles and
    // the width further down follow from this.
    EXPECT_EQ(lines[0].Nodes.Count(), 999);
    EXPECT_FALSE(f.Scanner.Scanning());
    EXPECT_TRUE(f.StopButt->isHidden());
    EXPECT_TRUE(f.ScanButt->isEnabled());
    const std::string text = ReadAll(asc);
    // One text line for each point of the three scan lines, 2997 in all.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 * 999);
    // The corner at (0, 0) lies outside the dome, so the first height is the plate's 5 mm. The 23
    // characters are 20 for the point, two for the line end and the first digit of the next point.
    EXPECT_EQ(text.substr(0, 23), "0.0000,0.0000,5.0000\r\n0");
    EXPECT_TRUE(f.btnCreateMesh->isEnabled());
    EXPECT_FALSE(f.SaveButt->isEnabled());
    EXPECT_FALSE(f.NextButt->isEnabled());
    EXPECT_TRUE(f.ScanPoints->Visible()) << "the points show until a mesh exists";
    EXPECT_TRUE(cvtest::SaveScreenshot(f, "ScanForm_scan"));

    f.btnCreateMesh->click();
    // Three lines leave two strips between them. Each strip has 998 cells between its 999 points,
    // and a cell is two triangles, so 3992 in all.
    EXPECT_EQ(f.STLModel->TriangleCount(), 2 * 2 * 998);
    EXPECT_TRUE(f.DebugMemo->toPlainText().startsWith("ScanWidth: 50.00 MMPerStepX: 200.00"));
    EXPECT_TRUE(f.SaveButt->isEnabled());
    EXPECT_TRUE(f.NextButt->isEnabled());
    EXPECT_FALSE(f.ScanPoints->Visible());
    {
        cvtest::ScriptedDialogs dialogs;
        // A name with another ending is refused after the file dialog, and nothing is written.
        dialogs.SaveFile((dir / "dome.txt").string(), "Export Model as STL")
            .Message("Filename \"" + (dir / "dome.txt").string() + "\" Invalid.\nMust be ?????????.STL");
        f.SaveButt->click();
    }
    EXPECT_FALSE(fs::exists(dir / "dome.txt"));

    // editing: crop the plate off below 6 mm, mirror about the cut, save
    f.NextButt->click();
    ASSERT_EQ(f.CurrentPage, piEditing);
    EXPECT_EQ(Text(f.lblTitle), "Edit Model ...");
    EXPECT_TRUE(f.WorkingModel->Visible());
    EXPECT_FALSE(f.STLModel->Visible());
    // The 999 points span 998 gaps of 0.05 mm, which is 49.9 mm and not the full 50.
    EXPECT_EQ(Text(f.lblWidth), "Width (X): 49.900mm");
    // Editing works on a copy centred on X with its lowest point at Z = 0, so the clip heights
    // below count from the bottom of the model and not from the machine's zero.
    EXPECT_NEAR(f.ModelMin.X, -f.ModelMax.X, 1e-3);
    EXPECT_NEAR(f.ModelMin.Z, 0, 1e-3);
    f.CropButton->click();
    EXPECT_TRUE(f.CuttingPlane->Visible());
    EXPECT_EQ(f.cbCaps->text().toStdString(), "Cap (fill) the cropped region");
    f.cbCaps->setChecked(false); // an open sheet has no section to fill
    // The bottom of the model is the plate's 5 mm, so 1 here cuts at 6 mm in machine terms. The
    // top at 25 mm leaves 19.
    f.ssClipHeight->SetValueFloat(1);
    f.CropBelowButt->click();
    EXPECT_NEAR(f.ModelMax.Z - f.ModelMin.Z, 19, 0.05) << "the dome above the plate, less 1 mm";
    const int cropped = f.WorkingModel->TriangleCount();
    f.MirrorButt->click();
    EXPECT_EQ(Text(f.lblClip), "Mirror Plane Position");
    // The plane at 0 is the lower edge left by the crop, so the image joins the model there and
    // the height doubles to about 38 mm.
    f.ssClipHeight->SetValueFloat(0);
    f.MirrorItButt->click();
    EXPECT_GT(f.WorkingModel->TriangleCount(), cropped);
    EXPECT_NEAR(f.ModelMax.Z - f.ModelMin.Z, 2 * 19, 0.1) << "the mirror image below the plane";
    f.InvertButt->click();
    EXPECT_FALSE(f.CuttingPlane->Visible());
    f.SceneViewerMouseDown(vclui::VirtualKeys::ssRight, 0, 60);
    f.SceneViewerMouseMove(vclui::VirtualKeys::ssRight, 0, 0); // look down on the model
    // Lets waiting events run so that the turned view can be drawn before the screenshot.
    vcl::Delay(100);
    EXPECT_TRUE(cvtest::SaveScreenshot(f, "ScanForm_editing"));
    const std::string stl = (dir / "dome.STL").string();
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.SaveFile(stl, "Export Model as STL");
        f.EditSaveButt->click();
    }
    EXPECT_EQ(f.LastFile, stl);
    // Taken after the save and compared with the loaded model below: writing and reading the STL
    // must keep the number of triangles.
    const int edited = f.WorkingModel->TriangleCount();

    // back to scanning asks first; the saved model loads into the scan model
    {
        cvtest::ScriptedDialogs dialogs;
        // Answering No keeps the page and the edited model; the same question comes again at the
        // next press, where Yes goes back to the scan page.
        dialogs.Message("Edited model will now be lost.", vcl::mrNo);
        f.PrevButt->click();
        EXPECT_EQ(f.CurrentPage, piEditing);
        dialogs.Message("Edited model will now be lost.", vcl::mrYes);
        f.PrevButt->click();
        EXPECT_EQ(f.CurrentPage, piDoScan);
    }
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.OpenFile(stl);
        f.LoadButt->click();
    }
    EXPECT_EQ(f.STLModel->TriangleCount(), edited);
    EXPECT_TRUE(f.NextButt->isEnabled());
}

TEST_F(ScanForm, ARotaryScanOfACylinderAndSTOPInALinearScan) {
    TScannerForm& f = Open(&machine);
    // Replaces the dome by a constant reading. In a rotary scan the height is a distance from the
    // axis, so this is a cylinder.
    machine.Card.SetHeightField([](const std::array<double, 4>&) { return 10.0; }); // radius 10
    f.HeightScale = 0.001;
    f.CircularButt->setChecked(true);
    f.NextButt->click();
    ASSERT_EQ(f.CurrentPage, piStartEndCircular);
    f.spStartXCircular->SetValueFloat(0);
    f.spEndXCircular->SetValueFloat(20);
    f.spStartAngle->SetValueFloat(0);
    f.spEndAngle->SetValueFloat(90);
    f.NextButt->click();
    ASSERT_EQ(f.CurrentPage, piDoScan);
    f.SPStepOver->SetValueFloat(30);
    f.SPFeed->SetValueFloat(6000);
    f.ScanResolution->SetValueFloat(0.05);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Save scanned point cloud data now ?", vcl::mrNo);
        f.ScanButt->click();
    }
    // A reference, not a copy: after the second scan further down it shows that scan's lines.
    const auto& lines = f.Scanner.ScansPoly.Contours;
    ASSERT_EQ(lines.size(), 4u) << "0, 30, 60 and 90 degrees";
    // 20 mm at 0.05 mm gives 400 steps, and again one point fewer is kept.
    ASSERT_EQ(lines[0].Nodes.Count(), 399);
    for (const auto& line : lines)
        EXPECT_NEAR(std::hypot(line.Nodes[100].Y, line.Nodes[100].Z), 10, 0.002);
    f.btnCreateMesh->click();
    // Four lines have three gaps, each with 398 cells of two triangles. The mesh is not joined
    // from the last line back to the first, as the scan covers 90 degrees and not a full turn.
    EXPECT_EQ(f.STLModel->TriangleCount(), 3 * 2 * 398);
    EXPECT_EQ(f.MeshKind(), smkRotaryPositive);

    // STOP pressed as the first line comes in: the scan ends after it, the line stays
    f.PrevButt->click();
    f.PrevButt->click();
    f.LinearButt->setChecked(true);
    f.NextButt->click();
    SmallArea(f);
    // Set after SmallArea, which would put it back to 2. With 1 mm between lines, 0 to 10 makes
    // the 11 lines named below.
    f.SPEndY->SetValueFloat(10);
    f.NextButt->click();
    ASSERT_EQ(f.CurrentPage, piDoScan);
    // The window's own handler is kept and called first, so the new line is shown as usual before
    // STOP is pressed.
    auto shown = f.Scanner.OnPointsChanged;
    f.Scanner.OnPointsChanged = [&](void* sender) {
        shown(sender);
        ASSERT_TRUE(f.StopButt->isVisible());
        // The click falls within the running scan, as this handler is called from it. The scan
        // then ends in good order, with the buttons and the live reading restored.
        f.StopButt->click();
    };
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Save scanned point cloud data now ?", vcl::mrCancel);
        f.ScanButt->click();
    }
    EXPECT_EQ(lines.size(), 1u) << "of 11";
    EXPECT_FALSE(f.Scanner.Scanning());
    EXPECT_TRUE(f.ScanButt->isEnabled());
    EXPECT_TRUE(f.Timer1->isActive()) << "the live reading runs again";
}

TEST_F(ScanForm, TheLiveReadingAndZero) {
    TScannerForm& f = Open(&machine);
    f.HeightScale = 0.001;
    // Calls the timer's handler directly instead of waiting for the timer.
    f.Timer1Timer();
    EXPECT_EQ(Text(f.ReadingPanel), "5.000") << "the plate under the laser";
    f.ZeroLinearButt->click();
    // Zero takes the height now read as the offset, the plate's 5 mm.
    EXPECT_DOUBLE_EQ(f.spOffsetHeightLinear->GetValueFloat(), 5);
}

TEST_F(ScanForm, SimplifyUndoAndThinningRebuildTheMesh) {
    TScannerForm& f = Open(&machine);
    f.Scanner.ScansPoly.Contours.clear();
    for (int l = 0; l < 2; ++l) {
        // Two parallel lines of 11 points at one height, put in by hand, so the test needs no
        // scan. Inner points on a straight line add nothing to the shape and may be dropped.
        auto& c = f.Scanner.ScansPoly.AddContour();
        for (int i = 0; i < 11; ++i)
            c.Nodes.Add({float(i), float(l), 5}); // straight lines
    }
    // Stores the present points as the state that Undo returns to, so it must come before the
    // first change.
    f.SetUndoScanData();
    f.SetPageTo(piDoScan);
    f.edtAngleDev->SetValueFloat(1);
    f.SimplifyButt->click();
    EXPECT_LT(f.Scanner.ScansPoly.Contours[0].Nodes.Count(), 11);
    // Two lines of n points have one strip of n - 1 cells with two triangles each. With all 11
    // points back this is the 20 checked after Undo.
    EXPECT_EQ(f.STLModel->TriangleCount(), 2 * (f.Scanner.ScansPoly.Contours[0].Nodes.Count() - 1));
    f.UndoButt->click();
    EXPECT_EQ(f.Scanner.ScansPoly.Contours[0].Nodes.Count(), 11);
    EXPECT_EQ(f.STLModel->TriangleCount(), 20);
    f.edtNRes->SetValue(5);
    f.ThinButt->click();
    EXPECT_LT(f.Scanner.ScansPoly.Contours[0].Nodes.Count(), 11);

    // one line makes no mesh: nothing to save, no editing
    f.Scanner.ScansPoly.Contours.resize(1);
    f.btnCreateMesh->click();
    EXPECT_FALSE(f.SaveButt->isEnabled());
    EXPECT_FALSE(f.NextButt->isEnabled());
    EXPECT_TRUE(f.btnSaveASC->isEnabled());
}

TEST_F(ScanForm, OpeningModelFiles) {
    TScannerForm& f = Open(&machine);
    f.SetPageTo(piDoScan);
    const std::string cube = CubeFile(dir);
    const std::string threeDS = (dir / "part.3ds").string();
    // Just the start of a file header with no model behind it, so the reader has to refuse it.
    std::ofstream(threeDS, std::ios::binary) << "MM\x10\x00\x00\x00";
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("File does not exist !");
        f.Open3DFile((dir / "none.stl").string());
        dialogs.Message("Could not read model from file:\r" + threeDS);
        f.Open3DFile(threeDS);
    }
    EXPECT_TRUE(f.STLModel->MeshObjects.empty()) << "an unreadable file leaves the scan model empty";
    // a 3D Studio model, as the library writes it, loads with its triangles and extents
    const std::string box3ds = (dir / "box.3ds").string();
    ASSERT_TRUE(cvtest::Write3DS(box3ds, cvtest::BoxFacets(30, 20, 10)));
    f.Open3DFile(box3ds);
    EXPECT_EQ(f.LastFile, box3ds);
    // A box has six faces of two triangles. The cube loaded next has 12 as well, so there the file
    // name tells which model is in place.
    EXPECT_EQ(f.STLModel->TriangleCount(), 12);
    TAffineVector lo, hi;
    Find3DModelExtents(*f.STLModel, lo, hi);
    EXPECT_NEAR(hi.X - lo.X, 30, 1e-3);
    EXPECT_NEAR(hi.Y - lo.Y, 20, 1e-3);
    EXPECT_NEAR(hi.Z - lo.Z, 10, 1e-3);
    f.Open3DFile(cube);
    // The file was opened without the Load button, so the buttons are brought up to date by hand;
    // Next depends on there being a model.
    f.ButtonsEnable();
    EXPECT_EQ(f.LastFile, cube);
    EXPECT_EQ(f.STLModel->TriangleCount(), 12);
    ASSERT_TRUE(f.NextButt->isEnabled());

    // a cube cropped through its middle with the cap is closed, the cap facing up
    f.NextButt->click();
    f.CropButton->click();
    // Half of the cube's 10 mm, so that 5 mm remain below the cut.
    f.ssClipHeight->SetValueFloat(5);
    f.CropAboveButt->click();
    // No open edge means the cap meets the cut sides all round, and the saved model would be a
    // closed solid.
    EXPECT_EQ(OpenEdges(*f.WorkingModel), 0);
    EXPECT_NEAR(f.ModelMax.Z, 5, 1e-3);
    int up = 0, down = 0, slivers = 0; // slivers: pieces of no area where a side meets the cut
    // A triangle with all three corners at the cut height belongs to the cap. The normal of its
    // first corner sorts it: above 0.99 faces up, below -0.5 faces down, and what lies between
    // counts as a sliver and is not judged.
    for (const auto& mo : f.WorkingModel->MeshObjects)
        for (int i = 0; i + 2 < mo.Vertices.Count(); i += 3)
            if (std::fabs(mo.Vertices[i].Z - 5) < 1e-4f && std::fabs(mo.Vertices[i + 1].Z - 5) < 1e-4f &&
                std::fabs(mo.Vertices[i + 2].Z - 5) < 1e-4f)
                ++(mo.Normals[i].Z > 0.99f ? up : mo.Normals[i].Z < -0.5f ? down : slivers);
    EXPECT_GT(up, 0) << "the cap faces up";
    EXPECT_EQ(down, 0);
    // invert turns it over
    f.InvertButt->click();
    f.InvertModelButt->click();
    // Turning the model over changes its direction but not its height.
    EXPECT_NEAR(f.ModelMax.Z - f.ModelMin.Z, 5, 1e-3);
}

TEST_F(ScanForm, TheViewNavigatesAndCtrlWShowsTheWireFrame) {
    TScannerForm& f = Open(&machine);
    namespace vk = vclui::VirtualKeys;
    const float distance = f.Camera->DistanceToTarget();
    // Sets the point from which the first drag is measured; later moves are measured from the one
    // before.
    f.SceneViewerMouseDown(vk::ssLeft, 10, 10);
    // A drag of 10 pixels right and 5 down moves the target by -2 in X and 1 in Z, which is 0.2
    // per pixel.
    f.SceneViewerMouseMove(vk::ssLeft, 20, 15); // pan
    EXPECT_FLOAT_EQ(f.CameraTarget->Position().X, -2);
    EXPECT_FLOAT_EQ(f.CameraTarget->Position().Z, 1);
    // Both buttons together zoom: 20 pixels down at a factor of 1.1 for every 2 pixels give 1.1 ^
    // 10, about 2.59 times the distance.
    f.SceneViewerMouseMove(vk::ssLeft | vk::ssRight, 20, 35); // zoom out, 1.1 ^ 10
    EXPECT_NEAR(f.Camera->DistanceToTarget(), distance * std::pow(1.1, 10), distance * 1e-3);
    const float zoomed = f.Camera->DistanceToTarget();
    // One wheel notch, 120, counts as 5 pixels and so as 1.1 ^ 2.5, about 1.27 times nearer.
    f.SceneViewerMouseWheel(120); // in, as a drag of 5 pixels
    EXPECT_NEAR(f.Camera->DistanceToTarget(), zoomed / std::pow(1.1, 2.5), zoomed * 1e-3);
    // Kept by value, since the drag below moves the camera itself.
    const auto before = f.Camera->Position().Affine();
    f.SceneViewerMouseMove(vk::ssRight, 40, 35); // orbit
    EXPECT_GT(std::fabs(f.Camera->Position().X - before.X), 0.1f);

    QKeyEvent key(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier);
    QApplication::sendEvent(f.SPFeed, &key); // the window sees it first
    EXPECT_EQ(f.STLModel->Material.LibMaterialName, "WhiteOutline");
    // The same key pressed again switches back to the solid material.
    QApplication::sendEvent(&f, &key);
    EXPECT_EQ(f.STLModel->Material.LibMaterialName, "Gold");
}

TEST(ScanLineOpacity, OlderLinesFadeAndALoneLineIsOpaque) {
    struct Case {
        int Line, Lines;
        float Opacity;
    } cases[] = {{0, 1, 1}, {0, 2, 0.02f}, {1, 2, 1}, {1, 3, 0.5f}, {2, 3, 1}, {1, 101, 0.02f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ScanLineOpacity(c.Line, c.Lines), c.Opacity) << c.Line << " of " << c.Lines;
}

} // namespace
