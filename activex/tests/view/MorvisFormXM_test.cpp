// The control's form on the sample machine: the wheel, the router's work and datum corner 5, the
// path bar, the camera position buttons with their menu, keys and names, the door, resizing and
// the machine sounds (a recording sink, and the real service without a sound server).
#include "activex/MorvisImplM.h"
#include "activex/MrvsPosBtnEditName.h"
#include "sim3d/MachineSounds.h"

#include "platform/app/Application.h"
#include "platform/app/Messages.h"
#include "platform/app/Waits.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Collision.h"
#include "platform/scene/Movement.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneViewer.h"
#include "platform/scene/TimeEvents.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/ui/ShowModal.h"
#include "platform/win/Sound.h"
#include "sim3d/BaseTypeForm.h"
#include "sim3d/MachineLibrary.h"
#include "sim3d/MrvsMatSetup.h"
#include "sim3d/ObjectUnit.h"
#include "sim3d/StatusPanels.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QAudioDevice>
#include <QFile>
#include <QLineEdit>
#include <QMediaDevices>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using namespace vclui::VirtualKeys;
using activex::TMorvisFormXM;
using gls::TAffineVector;

namespace {

std::string HostIni() {
    const fs::path p = cvtest::TestRoot() / "host" / "Host.ini";
    fs::create_directories(p.parent_path());
    if (!fs::exists(p)) std::ofstream(p) << "[Default Settings]\n";
    return p.string();
}

struct Host {
    cvtest::ScriptedDialogs dialogs;
    QWidget window;
    TMorvisFormXM f;
    int EndNavigates = 0;
    std::vector<int32_t> EditorLines;

    explicit Host(TxOutputModeType mode, const std::string& library = "") {
        vcl::SetWaitScale(0.05);
        f.OnEndNavigate = [this](void*) { ++EndNavigates; };
        f.OnNeedEditor = [this](void*, int32_t line) { EditorLines.push_back(line); };
        f.Initialise();
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(f.Face());
        window.resize(800, 600);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        f.SetIniFile(HostIni());
        f.SetMachineDLL(library.empty() ? (fs::path(CV_DATA_DIR) / "Wrenbench.dll").string() : library);
        f.Set_OutputMode(mode);
        QApplication::processEvents();
        EndNavigates = 0;
    }
    float CameraDistance() const {
        return gls::VectorLength(f.Camera->Position().Affine() - f.CenterBillet->AbsolutePosition().Affine());
    }
};

// Records what the view asks the sound service for.
struct TSoundLog {
    struct TCall {
        std::string Name;
        uint32_t Flags;
    };
    std::vector<TCall> Calls;
    bool Succeed = true;
    TSoundLog() {
        win::SetSoundSink([this](const std::string& name, const std::string&, uint32_t flags) {
            Calls.push_back({name, flags});
            return Succeed;
        });
    }
    ~TSoundLog() { win::SetSoundSink({}); }
    int Plays(const std::string& name) const {
        return int(std::count_if(Calls.begin(), Calls.end(), [&](const TCall& c) { return c.Name == name; }));
    }
};

} // namespace

TEST(MorvisFormXMView, WheelZoomsOnlyIn3DAsARightDragOfASixth) {
    Host h(mt3D);
    ASSERT_EQ(h.f.VisualMode, m3D);
    const TAffineVector start = h.f.Camera->Position().Affine();
    const float d0 = h.CameraDistance();
    EXPECT_TRUE(h.f.ViewerMouseWheel(5, 400, 300)); // 5 / 6 is no drag at all
    EXPECT_FLOAT_EQ(h.CameraDistance(), d0);
    EXPECT_TRUE(h.f.ViewerMouseWheel(120, 400, 300));
    const float wheeled = h.CameraDistance();
    EXPECT_GT(wheeled, d0);
    // The same as a 20-pixel right drag downwards from the same point.
    h.f.Camera->SetPosition(start);
    h.f.Mover.CurrentP = {400, 300};
    h.f.ViewerMouseMove(h.f.Viewer, ssRight, 400, 320);
    EXPECT_NEAR(h.CameraDistance(), wheeled, 1e-3f);
    // Backwards zooms in.
    EXPECT_TRUE(h.f.ViewerMouseWheel(-120, 400, 300));
    EXPECT_NEAR(h.CameraDistance(), d0, 1e-2f);
    cvtest::SaveScreenshot(h.window, "MorvisXM_view_3D");

    Host vr(mtAll);
    ASSERT_EQ(vr.f.VisualMode, mVr);
    const TAffineVector before = vr.f.Camera->Position().Affine();
    EXPECT_FALSE(vr.f.ViewerMouseWheel(120, 400, 300));
    EXPECT_LT(gls::VectorLength(vr.f.Camera->Position().Affine() - before), 1e-4f);
}

TEST(MorvisFormXMView, APressInVRPicksBeforeItReturns) {
    Host h(mtAll);
    ASSERT_EQ(h.f.VisualMode, mVr);
    h.f.ViewerMouseDown(h.f.Viewer, 0, ssLeft, 20, 20); // the room, not the machine
    // No event loop ran: the walk started inside the press.
    EXPECT_EQ(h.f.Mover.Shift, ssLeft);
    EXPECT_TRUE(h.f.CenterSqr->isVisibleTo(h.f.Face()));
    EXPECT_FALSE(h.f.DoorHingeSwitches);
    h.f.ViewerMouseUp(h.f.Viewer, 0, 0, 20, 20);
}

TEST(MorvisFormXMView, CentreSquareReleaseEndsTheNavigationOnce) {
    Host h(mtAll);
    h.f.Mover.Shift = ssLeft;
    h.f.CenterSqr->show();
    h.f.CenterSqrMouseMove(ssLeft, 3, 4); // a drag passing over the square goes on
    EXPECT_EQ(h.f.Mover.Shift, ssLeft);
    EXPECT_EQ(h.EndNavigates, 0);
    h.f.CenterSqrMouseUp(3, 4);
    EXPECT_EQ(h.EndNavigates, 1);
    EXPECT_EQ(h.f.Mover.Shift, 0);
    EXPECT_FALSE(h.f.CenterSqr->isVisible());
}

TEST(MorvisFormXMView, TheRouterGetsItsBilletAndDatumCornerFive) {
    // A folder name beyond ASCII: paths are UTF-8 throughout.
    const fs::path dir = cvtest::TestRoot() / "Maschinen \xC3\x9C"
                                              "bung";
    fs::create_directories(dir);
    for (const char* name : {"Z9Router.dll", "z9router.dll"})
        fs::copy_file(fs::path(CV_DATA_DIR) / "Wrenbench.dll", dir / name);
    {
        cvtest::ScriptedDialogs dialogs;
        TMorvisFormXM f;
        f.Initialise();
        f.SetMachineDLL((dir / "Z9Router.dll").string());
        ASSERT_TRUE(f.FObjectModule);
        EXPECT_FLOAT_EQ(f.FObjectModule->BilletSizeX, 212);
        EXPECT_FLOAT_EQ(f.FObjectModule->BilletSizeY, 50);
        EXPECT_FLOAT_EQ(f.Material.Size_Z, 65); // the billet itself stays within the work area's height
        EXPECT_EQ(f.FDatumPos, 5);
        const TAffineVector d = f.DatumVec();
        EXPECT_FLOAT_EQ(d.X, 0);
        EXPECT_FLOAT_EQ(d.Y, 25);
        EXPECT_FLOAT_EQ(d.Z, -f.FObjectModule->BilletSizeZ / 2);
        EXPECT_FLOAT_EQ(f.FeedPotAngle, 180);
        EXPECT_FLOAT_EQ(f.SpeedPotAngle, 167.14f);
    }
    {
        cvtest::ScriptedDialogs dialogs;
        TMorvisFormXM f;
        f.Initialise();
        f.SetMachineDLL((dir / "z9router.dll").string());
        EXPECT_NE(f.FDatumPos, 5); // the name is matched with its case
    }
    // Corner 5 ignores the upper-face flag and takes the shifts; the view's corners stay as they were.
    const TAffineVector size{212, 50, 65}, shift{1, 2, 3};
    for (bool upper : {true, false}) {
        const TAffineVector v = TMorvisFormXM::DatumVecOf(5, upper, true, shift, size);
        EXPECT_FLOAT_EQ(v.X, 1);
        EXPECT_FLOAT_EQ(v.Y, 27);
        EXPECT_FLOAT_EQ(v.Z, -29.5f);
    }
    const TAffineVector c = TMorvisFormXM::DatumVecOf(2, false, false, shift, size);
    EXPECT_FLOAT_EQ(c.X, 212);
    EXPECT_FLOAT_EQ(c.Z, -65);
}

TEST(MorvisFormXMView, PathBarHintsGlyphsGoToLineAndZoomAll) {
    const int w[5] = {25, 25, 160, 25, 160};
    struct {
        int X;
        bool Changes;
        const char* Hint;
    } cases[] = {{25, false, ""},
                 {26, true, "Start position"},
                 {209, true, "Start position"},
                 {210, false, ""},
                 {211, true, "End position"},
                 {394, true, "End position"},
                 {395, false, ""},
                 {396, true, ""},
                 {599, true, ""},
                 {600, false, ""}};
    for (const auto& c : cases) {
        std::string hint = "old";
        EXPECT_EQ(TMorvisFormXM::PathPosBarHintAt(c.X, w, 600, hint), c.Changes) << c.X;
        EXPECT_EQ(hint, c.Changes ? c.Hint : "old") << c.X;
    }

    Host h(mt2D);
    ASSERT_EQ(h.f.PathPosBar->Count(), 6);
    h.f.PathPosBarMouseMove(100);
    EXPECT_EQ(h.f.PathPosBar->toolTip(), "Start position");
    h.f.SectionBtn->setChecked(true);
    h.f.PathPosBarMouseMove(300);
    EXPECT_EQ(h.f.PathPosBar->toolTip(), "Current position");
    h.f.SectionBtn->setChecked(false);

    // A node of no program line leaves the button disabled; line 1 asks the editor for line 0.
    EXPECT_FALSE(h.f.GoLineNo->isEnabled());
    EXPECT_EQ(h.f.GoLineNo->size(), QSize(23, 23));
    h.f.GoLineNo->setProperty("Tag", 1);
    h.f.GoLineNoClick();
    ASSERT_EQ(h.EditorLines.size(), 1u);
    EXPECT_EQ(h.EditorLines[0], 0);

    h.f.TBZoomAll2D->setEnabled(true);
    h.f.SectionBtn->setEnabled(false);
    h.f.TBZoomAll2DClick();
    EXPECT_FALSE(h.f.TBZoomAll2D->isEnabled());
    EXPECT_TRUE(h.f.SectionBtn->isEnabled());
    EXPECT_EQ(h.EndNavigates, 1);
    h.f.PathPosBar->show();
    QApplication::processEvents();
    cvtest::SaveScreenshot(h.window, "MorvisXM_view_2D");
}

TEST(MorvisFormXMView, PositionButtonsRecallStoreClearAndRename) {
    Host h(mtAll);
    ASSERT_EQ(h.f.VisualMode, mVr);
    ASSERT_GE(h.f.PosBtnListVR.size(), 6u);
    EXPECT_EQ(h.f.GetCameraPosHint(0), "Start");

    // "Set Position" on the third button stores the camera and asks for a name; Cancel keeps it.
    h.f.Camera->SetPosition(TAffineVector{100, 800, 900});
    QToolButton* third = h.f.GetPosButton(2);
    h.f.PopupComponent = third;
    const std::string oldName = h.f.PosBtnListVR[2]->Hint;
    auto previous = vclui::SetModalHook([](QDialog&) { return int(QDialog::Rejected); });
    h.f.PosBtnSetPosition->trigger();
    EXPECT_TRUE(h.f.PosBtnListVR[2]->HasValue);
    EXPECT_EQ(h.f.PosBtnListVR[2]->Hint, oldName);
    EXPECT_EQ(h.f.PosBtnToolBarTag, 15);
    const TAffineVector stored = h.f.Camera->Position().Affine();

    // Key "3" recalls it; "7" and "8" press nothing; in 2D nothing at all.
    h.f.Camera->SetPosition(TAffineVector{-500, 600, 300});
    EXPECT_TRUE(h.f.FormKeyDown(Qt::Key_3));
    EXPECT_LT(gls::VectorLength(h.f.Camera->Position().Affine() - stored), 1e-3f);
    EXPECT_EQ(h.EndNavigates, 0); // keys press with X and Y = -1
    h.f.Camera->SetPosition(TAffineVector{-500, 600, 300});
    EXPECT_FALSE(h.f.FormKeyDown(Qt::Key_7));
    EXPECT_FALSE(h.f.FormKeyDown(Qt::Key_8));
    EXPECT_FLOAT_EQ(h.f.Camera->Position().X, -500);

    // "Clear Position" names it "Position 2" and a click then recalls nothing.
    h.f.PosBtnClearPosition->trigger();
    EXPECT_EQ(h.f.PosBtnListVR[2]->Hint, "Position 2");
    EXPECT_EQ(third->toolTip(), "Position 2");
    EXPECT_EQ(h.f.GetCameraPosHint(2), "");
    h.f.PosBtnMouseDown(third, Qt::LeftButton, 5, 5);
    EXPECT_FLOAT_EQ(h.f.Camera->Position().X, -500);
    EXPECT_EQ(h.EndNavigates, 1);

    // The host opens the menu for a button at a screen point; "Edit Name..." renames that one.
    h.f.MSetCameraPos(200, 200, 4, false);
    EXPECT_EQ(h.f.PopupComponent, h.f.GetPosButton(4));
    EXPECT_TRUE(h.f.PosBtnPopup->isVisible());
    h.f.PosBtnPopup->hide();
    vclui::SetModalHook([](QDialog& d) {
        auto& dialog = static_cast<TMrvsPosBtnEditNameF&>(d);
        EXPECT_EQ(dialog.windowTitle(), "Edit Position Button Name");
        dialog.EditName->clear();
        EXPECT_FALSE(dialog.OKBtn->isEnabled());
        dialog.EditName->setText("Spindle");
        EXPECT_TRUE(dialog.OKBtn->isEnabled());
        return int(QDialog::Accepted);
    });
    h.f.PosBtnEditName->trigger();
    EXPECT_EQ(h.f.PosBtnListVR[4]->Hint, "Spindle");
    EXPECT_EQ(h.f.GetPosButton(4)->toolTip(), "Spindle");
    vclui::SetModalHook(previous);

    // Unequal lists: nothing changes and nothing is reported.
    h.f.PosBtnList3D.pop_back();
    h.f.Camera->SetPosition(TAffineVector{-500, 600, 300});
    h.f.MSetCameraPos(0, 0, 0, true);
    EXPECT_FLOAT_EQ(h.f.Camera->Position().X, -500);
    EXPECT_EQ(h.f.GetCameraPosHint(0), "");

    Host flat(mt2D);
    EXPECT_FALSE(flat.f.FormKeyDown(Qt::Key_1));
}

TEST(MorvisFormXMView, NameDialogHasOneSizeAndSitsOnTheControl) {
    QWidget owner;
    owner.setGeometry(100, 100, 600, 400);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    TMrvsPosBtnEditNameF d(&owner);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.size(), QSize(286, 109));
    EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(d.OKBtn->isEnabled());
    d.resize(500, 300);
    EXPECT_EQ(d.size(), QSize(286, 109));
    cvtest::SaveScreenshot(d, "MorvisXM_edit_name");
}

TEST(MorvisFormXMView, DoorStaysWhileRunningAndResizingKeepsTheOverridePots) {
    Host h(mtAll);
    h.f.ProgramRunning = true;
    h.f.btnSwitchDoor->click();
    QApplication::processEvents();
    EXPECT_FALSE(h.f.GuardOpen());
    h.f.ProgramRunning = false;
    EXPECT_EQ(h.f.btnSwitchDoor->toolTip(), "Switch Door");
    EXPECT_EQ(h.f.btnSwitchEnclosure->toolTip(), "Change visibility on machine body");

    h.f.OverrideBtn->setChecked(true);
    h.f.OverrideBtnClick(nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(h.f.OverrideViewer->isVisible());
    h.EndNavigates = 0;
    h.window.resize(700, 500);
    QApplication::processEvents();
    EXPECT_GE(h.EndNavigates, 1);
    const QRect r = h.f.OverrideViewer->geometry();
    h.f.ChangesAuxViewerPos(); // already where the resize put it
    EXPECT_EQ(h.f.OverrideViewer->geometry(), r);
}

TEST(MorvisFormXMView, SoundsLoopOnceAndStopAsTheMomentsTableSays) {
    TSoundLog log;
    Host h(mtAll);
    // With "Play Sounds" up nothing plays, whatever is asked.
    h.f.SoundsBtn->setChecked(false);
    h.f.DoSound(sCutting);
    EXPECT_EQ(log.Plays("CUTTING"), 0);
    EXPECT_EQ(h.f.PlayingSound, sNone);

    h.f.SoundsBtn->setChecked(true);
    for (int i = 0; i < 3; ++i)
        h.f.DoSound(sAxisMove);
    EXPECT_EQ(log.Plays("AXISMOVE"), 1); // one loop, not a restart per step
    EXPECT_EQ(log.Calls.back().Flags, 0x4001Du);
    EXPECT_EQ(h.f.PlayingSound, sAxisMove);
    // A tool-changer sound cuts the loop and plays once.
    h.f.DoSound(sTCMoveIn);
    EXPECT_EQ(log.Calls.back().Name, "TCMOVEIN");
    EXPECT_EQ(log.Calls.back().Flags, 0x42005u);
    EXPECT_EQ(log.Calls[log.Calls.size() - 2].Name, ""); // the stop before it
    EXPECT_EQ(h.f.PlayingSound, sNone);
    // A loop that fails to start stays unmarked, so the next request tries again.
    log.Succeed = false;
    h.f.DoSound(sTurretRot);
    EXPECT_EQ(h.f.PlayingSound, sNone);
    log.Succeed = true;
    h.f.DoSound(sTurretRot);
    EXPECT_EQ(h.f.PlayingSound, sTurretRot);

    // A waited move asks for the axis sound only: never AXISSTART or AXISEND.
    h.f.DoSound(sNone);
    log.Calls.clear();
    h.f.GLCadencer.SetEnabled(true); // as Mode leaves it
    h.f.Set_Feed(6000);
    h.f.SetTool(2);
    EXPECT_EQ(h.f.PlayingSound, sNone); // a tool change leaves no loop behind
    log.Calls.clear();
    double x, y, z;
    ASSERT_TRUE(h.f.GetPos(x, y, z));
    h.f.Linear(x + 200, y, z);
    EXPECT_EQ(log.Plays("AXISSTART"), 0);
    EXPECT_EQ(log.Plays("AXISEND"), 0);
    EXPECT_EQ(h.f.PlayingSound, sNone); // the end of the waited move stopped it

    // The seven recordings are in the component, as wave files.
    for (TSound s : {sCutting, sAxisMove, sAxisStart, sAxisEnd, sTCMoveIn, sTCMoveOut, sTurretRot}) {
        QFile wav(QString(MachineSoundModule) + "/" + QString::fromStdString(MachineSoundName(s)) + ".wav");
        ASSERT_TRUE(wav.open(QIODevice::ReadOnly)) << MachineSoundName(s);
        EXPECT_TRUE(wav.read(4) == "RIFF");
    }
}

TEST(MorvisFormXMView, WithoutASoundServerPlayingFailsQuietly) {
    if (!QMediaDevices::audioOutputs().isEmpty()) GTEST_SKIP() << "this machine has a sound output";
    Host h(mtAll);
    h.f.SoundsBtn->setChecked(true);
    h.f.DoSound(sCutting);
    EXPECT_EQ(h.f.PlayingSound, sNone);
    h.f.DoSound(sTCMoveOut);
    h.f.DoSound(sNone);
    EXPECT_EQ(h.f.PlayingSound, sNone);
}

TEST(MorvisFormXMView, CreationAndLoadingTextsPassThroughTheHost) {
    cvtest::ScriptedDialogs dialogs;
    TMorvisFormXM f;
    f.OnTranslate = [](void*, std::string& t) {
        for (char& c : t)
            c = char(std::toupper(static_cast<unsigned char>(c)));
    };
    f.Initialise();
    EXPECT_EQ(f.LoadingStr, "LOADING PLEASE WAIT...");
    f.SetMachineDLL((fs::path(CV_DATA_DIR) / "Wrenbench.dll").string());
    EXPECT_EQ(f.FeedPotLabel, "FEED");
    EXPECT_EQ(f.SpeedPotLabel, "SPEED");
}

namespace {

// The control's clock, advanced only by the test (and by the waits, one advance a pass).
void ManualClock(TMorvisFormXM& f) {
    f.GLCadencer.SetMode(gls::cmManual);
    f.GLCadencer.SetEnabled(true);
}

void Advance(TMorvisFormXM& f, int n) {
    for (int i = 0; i < n; ++i)
        f.GLCadencer.Progress();
}

void SlotTools(TMorvisFormXM& f) {
    f.OnNeedTool = [](void*, int32_t, TxCutterType& type, double& d, double& l, double&, double& fl,
                      double&) { type = ctxSlot, d = 6, l = 40, fl = 15; };
    f.OnCurrentTool = [](void*, int32_t& t) { t = 1; };
    EXPECT_TRUE(f.LoadTooling(0));
}

// The sample machine with an eight-pocket changer that travels in and out (type 1), built into a
// library of the test's own.
std::string ChangerLibrary() {
    const fs::path src = cvtest::TestRoot() / "changer";
    fs::create_directories(src);
    const fs::path sample = fs::path(CV_SOURCE_TREE) / "data" / "models" / "Wrenbench";
    for (const auto& e : fs::directory_iterator(sample))
        fs::copy_file(e.path(), src / e.path().filename(), fs::copy_options::overwrite_existing);
    std::ifstream in(sample / "Machine.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string changer = "  object ToolChanger: TGLDummyCube\n    TagFloat = 0.05\n";
    const size_t at = text.find(changer);
    EXPECT_NE(at, std::string::npos);
    std::string paths;
    for (int p = 0; p < 4; ++p)
        paths += "      item\n        Nodes = <\n          item\n            X = " +
                 std::to_string(p % 2 ? 240 : 280) +
                 "\n            Y = 120\n            Z = 160\n            Speed = 400\n          end\n"
                 "          item\n            X = " +
                 std::to_string(p % 2 ? 280 : 240) +
                 "\n            Y = 120\n            Z = 160\n            Speed = 400\n          end>\n      "
                 "end\n";
    text.replace(at, changer.size(),
                 "  object ToolChanger: TGLDummyCube\n    TagFloat = 0.051\n    Movement = <\n" +
                     paths.substr(0, paths.size() - 1) + ">\n");
    std::string pockets;
    for (int i = 2; i <= 8; ++i)
        pockets += "      object Pocket" + std::to_string(i) +
                   ": TGLDummyCube\n        Position.Y = 60\n        CubeSize = 10\n      end\n";
    const std::string first = "      object Pocket1: TGLDummyCube\n";
    text.insert(text.find(first), pockets);
    std::ofstream(src / "Machine.txt") << text;
    const std::string lib = (cvtest::TestRoot() / "Changer.dll").string();
    std::string error;
    EXPECT_TRUE(BuildMachineLibrary(src.string(), lib, &error)) << error;
    return lib;
}

} // namespace

TEST(MorvisFormXMView, AnimationsStepOnTheControlsClock) {
    Host h(mtAll);
    SlotTools(h.f);
    h.f.Set_Feed(3000);
    double x, y, z;
    ASSERT_TRUE(h.f.GetPos(x, y, z));

    // Before the clock runs a waited move ends at once, where it was sent.
    ASSERT_FALSE(h.f.GLCadencer.Enabled());
    EXPECT_TRUE(h.f.Linear(x + 50, y, z));
    double px, py, pz;
    h.f.GetPos(px, py, pz);
    EXPECT_NEAR(px, x + 50, 1e-3);
    EXPECT_EQ(h.f.GLCadencer.CurrentTime(), 0);

    // A waited move returns once its axis event is off, one advance a pass, one step per 0.2 s.
    ManualClock(h.f);
    EXPECT_TRUE(h.f.Linear(x, y, z));
    EXPECT_FALSE(h.f.AnimationOn(TMorvisFrame::aeAxis));
    h.f.GetPos(px, py, pz);
    EXPECT_NEAR(px, x, 1e-3);
    const double waited = h.f.GLCadencer.CurrentTime();
    EXPECT_GT(waited, 0.5);

    // An unwaited jog returns at once and goes on with the advances: a step every second one.
    h.f.LinearJog(0, x + 100);
    ASSERT_TRUE(h.f.AnimationOn(TMorvisFrame::aeAxis));
    std::vector<double> seen{x};
    for (int i = 0; i < 8; ++i) {
        Advance(h.f, 1);
        h.f.GetPos(px, py, pz);
        seen.push_back(px);
    }
    int steps = 0;
    for (size_t i = 1; i < seen.size(); ++i) {
        if (seen[i] == seen[i - 1]) continue;
        ++steps;
        EXPECT_GT(seen[i], seen[i - 1]);
        EXPECT_TRUE(i == 1 || seen[i - 1] == seen[i - 2]) << "two steps in a row at " << i;
    }
    EXPECT_EQ(steps, 4);
    // A pause holds it, the resume goes on from there.
    h.f.SetCycleState(TMorvisFrame::vcRunning);
    h.f.SetCycleState(TMorvisFrame::vcPaused);
    EXPECT_FALSE(h.f.AnimationOn(TMorvisFrame::aeAxis));
    Advance(h.f, 4);
    h.f.GetPos(px, py, pz);
    EXPECT_EQ(px, seen.back());
    h.f.SetCycleState(TMorvisFrame::vcRunning);
    EXPECT_TRUE(h.f.AnimationOn(TMorvisFrame::aeAxis));
    Advance(h.f, 2);
    h.f.GetPos(px, py, pz);
    EXPECT_GT(px, seen.back());
    // Stop switches the event off and the axes stay where they are.
    h.f.Stop();
    EXPECT_FALSE(h.f.AnimationOn(TMorvisFrame::aeAxis));
    const double stopped = px;
    Advance(h.f, 6);
    h.f.GetPos(px, py, pz);
    EXPECT_EQ(px, stopped);
    EXPECT_LT(px, x + 100);

    // The spindle: a 15-degree step per 60 / speed seconds; a new speed gives one step at the next
    // advance and then the new period, without the steps the old one owed; speed 0 leaves it off.
    h.f.Set_Speed(600); // 0.1 s: a step an advance
    h.f.DoSpindle(1);
    const auto angle = [&] { return h.f.ToolVR->TurnAngle(); };
    const float a0 = angle();
    Advance(h.f, 4);
    EXPECT_FLOAT_EQ(angle(), a0 - 60);
    EXPECT_FLOAT_EQ(h.f.ToolAxesVR->TurnAngle(), -angle()); // the tool point keeps its heading
    h.f.Set_Speed(150);                                     // 0.4 s from the change
    Advance(h.f, 1);
    EXPECT_FLOAT_EQ(angle(), a0 - 75);
    Advance(h.f, 2);
    EXPECT_FLOAT_EQ(angle(), a0 - 75);
    Advance(h.f, 1);
    EXPECT_FLOAT_EQ(angle(), a0 - 90);
    h.f.Set_Speed(0);
    EXPECT_FALSE(h.f.AnimationOn(TMorvisFrame::aeTool));
    Advance(h.f, 5);
    EXPECT_FLOAT_EQ(angle(), a0 - 90);
}

TEST(MorvisFormXMView, AToolChangeTurnsTheTurretADegreeAnEventWithItsSounds) {
    TSoundLog log;
    Host h(mtAll, ChangerLibrary());
    SlotTools(h.f);
    ASSERT_NE(h.f.Turret, nullptr);
    ASSERT_EQ(h.f.Turret->Count(), 8);
    ManualClock(h.f);
    int turretEvents = 0;
    auto& turret = h.f.AnimationEvent(TMorvisFrame::aeTurret);
    turret.OnEvent = [&, step = turret.OnEvent](gls::TTimeEvent* e) {
        ++turretEvents;
        step(e);
    };
    h.f.SoundsBtn->setChecked(true);
    h.f.DoSound(sCutting); // a change during cutting stops the cutting loop with its first sound
    log.Calls.clear();
    const float before = h.f.Turret->TurnAngle();
    h.f.SetTool(3);
    EXPECT_FALSE(h.f.ChangingTool);
    EXPECT_EQ(h.f.FToolNo, 3);
    EXPECT_EQ(turretEvents, 90); // two pockets of eight: 90 degrees, one event each
    EXPECT_NEAR(std::fabs(h.f.Turret->TurnAngle() - before), 90, 1e-3);
    std::vector<std::string> played;
    for (const auto& c : log.Calls)
        if (!c.Name.empty()) played.push_back(c.Name);
    EXPECT_EQ(played,
              (std::vector<std::string>{"TCMOVEIN", "TCMOVEIN", "TURRETROT", "TCMOVEOUT", "TCMOVEOUT"}));
    EXPECT_EQ(log.Calls.front().Name, ""); // the cutting loop stopped first
    EXPECT_EQ(h.f.PlayingSound, sNone);

    // Two path ends before the tool-path timer's first tick give one tick.
    const int64_t ticks = h.f.ToolChangeTimer()->Ticks();
    h.f.ToolPathStop(nullptr);
    h.f.ToolPathStop(nullptr);
    vcl::Delay(200);
    EXPECT_EQ(h.f.ToolChangeTimer()->Ticks(), ticks + 1);
    EXPECT_FALSE(h.f.ToolChangeTimer()->Enabled());
}

TEST(MorvisFormXMView, CollisionsColourWhatTheToolHits) {
    Host h(mtAll);
    SlotTools(h.f);
    ASSERT_NE(h.f.CutBillet, nullptr);
    double X, Y, Z;
    h.f.AutoDatumPos(X, Y, Z); // the tool point on the billet's front-left top corner
    // 10 mm into the billet from that corner, whichever way the machine's axes run over it.
    X += 10 / h.f.FDatumSlope[0], Y += 10 / h.f.FDatumSlope[1];
    const gls::TColorVector red = TMorvisFrame::WinColour(255);
    const auto collided = [&] {
        const auto& d = h.f.CutBillet->Material.FrontProperties.Diffuse;
        return d.X == red.X && d.Y == red.Y && d.Z == red.Z;
    };
    const auto drive = [&](bool spinning, bool rapid) {
        h.f.DoSpindle(0);
        h.f.Rapid(X, Y, Z + 30);
        EXPECT_FALSE(collided()) << "the colour goes at the first check without contact";
        h.f.DoSpindle(spinning ? 1 : 0);
        if (rapid)
            h.f.Rapid(X, Y, Z - 2);
        else
            h.f.Linear(X, Y, Z - 2);
        return collided();
    };
    h.f.Set_Feed(3000);
    h.f.Set_Speed(10000);
    EXPECT_TRUE(drive(false, false)); // a standing tool driven into the billet
    EXPECT_EQ(h.f.CubeWire->Material.FrontProperties.Diffuse.X, red.X);
    EXPECT_FALSE(drive(true, false)); // a feed cut is cutting
    EXPECT_TRUE(drive(true, true));   // a rapid, with "Show Rapid Move as Collision"
    h.f.BtnViewClick(h.f.Btn3D);
    QApplication::processEvents();
    cvtest::SaveScreenshot(h.window, "MorvisXM_collision");
    h.f.BtnViewClick(h.f.BtnVR);
    std::ofstream(HostIni(), std::ios::app) << "[Morvis]\nRapid Collision=0\n";
    h.f.MrvsMatSetupF->load_settings(HostIni(), "Morvis");
    EXPECT_FALSE(drive(true, true));
    h.f.Set_Turbo(true);
    EXPECT_FALSE(drive(false, false)); // no collision colours in turbo
    h.f.Set_Turbo(false);

    // What a touched part shows, and the reset before the next check.
    h.f.Set_WorkHolder(whBottomLeft);
    ASSERT_TRUE(h.f.LPlate->Visible());
    ASSERT_NE(h.f.Bite1Collision, nullptr);
    ASSERT_NE(h.f.CollisionBed, nullptr);
    struct Case {
        gls::TGLBaseSceneObject* Touched;
        gls::TGLBaseSceneObject* Shows;
    } cases[] = {{h.f.Bite1Collision, h.f.MightyBites1},
                 {h.f.Bite2Collision, h.f.MightyBites2},
                 {h.f.LPlateCollCube2, h.f.LPlate}};
    for (const Case& c : cases) {
        h.f.CollisionManagerCollision(nullptr, c.Touched, h.f.ToolVR);
        EXPECT_EQ(c.Shows->Material.LibMaterialName, "RedPlastic") << c.Shows->Name;
        h.f.CollisionManagerCollision(nullptr, c.Touched, h.f.CollisionBillet); // not the tool: nothing
    }
    h.f.BaseTypeF->BaseType = btNone;
    h.f.CollisionManagerCollision(nullptr, h.f.ToolVR, h.f.CollisionBed);
    EXPECT_TRUE(h.f.CollisionBed->Visible());
    h.f.CheckForCollisions();
    EXPECT_FALSE(h.f.CollisionBed->Visible());
    EXPECT_EQ(h.f.MightyBites1->Material.LibMaterialName, "Brass");
    EXPECT_EQ(h.f.LPlate->Material.LibMaterialName, "BlackPaint");
}

TEST(MorvisFormXMView, SwarfFliesFromTheToolAndEveryChipLands) {
    vcl::SetWaitScale(0.02);
    Host h(mtAll);
    SlotTools(h.f);
    h.f.GLCadencer.SetEnabled(true); // as Mode leaves it: the chips fly with the cadencer
    h.f.SwarfBtn->setChecked(true);
    h.f.Cutting = true;
    h.f.FAxisMoveCmd = mcFeed;
    // The seed makes the chips' paths repeat.
    const auto firstPath = [&] {
        h.f.SetRandomSeed(7);
        gls::TGLBaseSceneObject* p = h.f.Swarf->CreateParticle();
        std::vector<float> v;
        for (const auto& n : p->Children(0)->FindBehaviour<gls::TGLMovement>()->Paths[0].Nodes)
            v.insert(v.end(), {n.Position.X, n.Position.Y, n.Speed});
        h.f.Swarf->KillParticle(p);
        return v;
    };
    const std::vector<float> once = firstPath();
    EXPECT_EQ(firstPath(), once);
    ASSERT_EQ(once.size(), 9u);
    EXPECT_GE(once[3], 10); // 20 times [0.5, 1.5)
    EXPECT_LT(once[3], 30);
    for (size_t i = 2; i < 9; i += 3) {
        EXPECT_GE(once[i], 20);
        EXPECT_LT(once[i], 30);
    }

    h.f.UpdateSwarf();
    EXPECT_TRUE(h.f.Swarf->Visible());
    EXPECT_EQ(h.f.Swarf->ParticleCount(), 100);
    const gls::TAffineVector tip = h.f.ToolAxesVR->AbsolutePosition().Affine();
    EXPECT_LT(gls::VectorDistance(h.f.SwarfList[0]->AbsolutePosition().Affine(), tip), 1e-3);
    // A close look from in front of the tool.
    const gls::TAffineVector eye = tip + gls::TAffineVector{40, 10, 60};
    h.f.Camera->SetAbsolutePosition(eye);
    h.f.Camera->SetDirection(gls::VectorNormalize(tip - eye));
    h.f.Viewer->update();
    QApplication::processEvents();
    cvtest::SaveScreenshot(h.window, "MorvisXM_swarf");

    // Turbo hides it except while jogging.
    h.f.Set_Turbo(true);
    h.f.UpdateSwarf();
    EXPECT_FALSE(h.f.Swarf->Visible());
    h.f.FAxisMoveCmd = mcJog;
    h.f.UpdateSwarf();
    EXPECT_TRUE(h.f.Swarf->Visible());
    h.f.Set_Turbo(false);
    h.f.FAxisMoveCmd = mcFeed;

    // Every chip lands and goes; the pool is not refilled while 99 are left, and is at 98.
    const auto liveChips = [&] {
        return int(std::count_if(h.f.SwarfList.begin(), h.f.SwarfList.end(), [](auto* p) { return p; }));
    };
    for (int i = 0; i < 300 && h.f.Swarf->ParticleCount() > 0; ++i)
        vcl::Delay(10);
    EXPECT_EQ(h.f.Swarf->ParticleCount(), 0);
    EXPECT_EQ(liveChips(), 0);
    // From here the chips fly only when the test advances the clock, so only the chips this test
    // lands come down.
    vcl::SetWaitScale(1);
    ManualClock(h.f);
    h.f.Cutting = true;
    h.f.UpdateSwarf();
    ASSERT_EQ(h.f.Swarf->ParticleCount(), 100);
    const auto land = [&](int k) {
        gls::TGLBaseSceneObject* p = h.f.SwarfList[size_t(k)];
        bool looped = true;
        h.f.SwarfPathEnd(p->Children(0)->FindBehaviour<gls::TGLMovement>(), nullptr, looped);
        EXPECT_FALSE(looped);
        QApplication::processEvents();
    };
    land(0);
    h.f.UpdateSwarf();
    EXPECT_EQ(liveChips(), 99);
    land(1);
    h.f.UpdateSwarf();
    EXPECT_EQ(liveChips(), 100);
    EXPECT_LE(h.f.Swarf->ParticleCount(), 100);
    // A chip that landed but is not yet freed still counts: the pool never holds more than 100.
    for (size_t k : {2u, 3u}) {
        bool looped = true;
        h.f.SwarfPathEnd(h.f.SwarfList[k]->Children(0)->FindBehaviour<gls::TGLMovement>(), nullptr, looped);
    }
    h.f.UpdateSwarf(); // 98 flying, 2 landing
    EXPECT_EQ(h.f.Swarf->ParticleCount(), 100);
    QApplication::processEvents();
    h.f.UpdateSwarf();
    EXPECT_EQ(h.f.Swarf->ParticleCount(), 100);
    EXPECT_EQ(liveChips(), 100);
}

TEST(MorvisFormXMView, DoorChangerAndChipsMoveByTheSteppedClock) {
    Host h(mtAll, ChangerLibrary());
    SlotTools(h.f);
    ManualClock(h.f); // 0.1 s an advance
    // The door: 300 up at 1000 a second, so 100 an advance and nothing in between.
    ASSERT_NE(h.f.Guard, nullptr);
    const auto doorY = [&] { return h.f.Guard->Position().Y; };
    h.f.btnDoorOpenClick();
    EXPECT_TRUE(h.f.GuardOpen());
    EXPECT_FLOAT_EQ(doorY(), 0);
    vcl::Delay(100);
    QApplication::processEvents();
    EXPECT_FLOAT_EQ(doorY(), 0);
    Advance(h.f, 1);
    EXPECT_FLOAT_EQ(doorY(), 100);
    Advance(h.f, 1);
    EXPECT_FLOAT_EQ(doorY(), 200);
    h.f.GLCadencer.FixedDeltaTime = 0.05; // a slower clock moves it half as far
    Advance(h.f, 1);
    EXPECT_FLOAT_EQ(doorY(), 250);
    Advance(h.f, 1);
    EXPECT_FLOAT_EQ(doorY(), 300);
    auto* door = h.f.Guard->FindBehaviour<gls::TGLMovement>();
    EXPECT_FALSE(door->InTravel());
    EXPECT_EQ(door->ActivePathIndex(), 1);
    h.f.GLCadencer.FixedDeltaTime = 0.1;

    // The changer: each 40-unit path at 400 a second ends at the wait's first advance of 0.1 s.
    auto* changer = h.f.FindPart(h.f.Machines, ptToolChanger)->FindBehaviour<gls::TGLMovement>();
    ASSERT_NE(changer, nullptr);
    h.f.AnimationEvent(TMorvisFrame::aeTurret).Period = 0.1; // the turret's turn a degree an advance
    std::vector<double> travelled;
    changer->OnPathTravelStop = [&](void*, gls::TGLMovementPath*, bool&) {
        travelled.push_back(changer->TravelTime());
    };
    h.f.SetTool(2);
    EXPECT_EQ(h.f.FToolNo, 2);
    EXPECT_EQ(changer->ActivePathIndex(), 3);
    EXPECT_EQ(travelled, (std::vector<double>{0.1, 0.1, 0.1, 0.1}));
    EXPECT_FLOAT_EQ(h.f.ToolChanger->Position().X, 280);

    // A chip flies its path by the stepped time.
    h.f.SwarfBtn->setChecked(true);
    h.f.Cutting = true;
    h.f.FAxisMoveCmd = mcFeed;
    h.f.UpdateSwarf();
    ASSERT_FALSE(h.f.SwarfList.empty());
    gls::TGLBaseSceneObject* chip = h.f.SwarfList[0]->Children(0);
    auto* flight = chip->FindBehaviour<gls::TGLMovement>();
    for (int k = 1; k <= 3; ++k) {
        Advance(h.f, 1);
        const gls::TAffineVector want = flight->Paths[0].PoseAt(0.1 * k).Position;
        EXPECT_LT(gls::VectorDistance(chip->Position().Affine(), want), 1e-3) << k;
        EXPECT_NEAR(flight->TravelTime(), 0.1 * k, 1e-9);
    }
    // The pool draws its chips the farthest from the camera first.
    EXPECT_EQ(h.f.Swarf->EffectiveObjectsSorting(), gls::osRenderFarthestFirst);
}

TEST(MorvisFormXMView, TheHostsApplicationMessagesGoOnToItsMainForm) {
    Host h(mtAll);
    std::vector<vcl::TMessage> atApp, atMain;
    std::string copied;
    const vcl::HWND app = vcl::AllocateHWnd([&](vcl::TMessage& m) { atApp.push_back(m); });
    const vcl::HWND main = vcl::AllocateHWnd([&](vcl::TMessage& m) {
        atMain.push_back(m);
        if (m.Msg == vcl::WM_COPYDATA) copied = reinterpret_cast<const win::TCopyData*>(m.LParam)->Bytes;
    });
    const auto post = [&](vcl::UINT msg) {
        vcl::PostMessage(app, msg, 7, 9);
        vcl::ProcessMessages();
    };
    post(0x233); // before SetHandles nothing is forwarded
    EXPECT_EQ(atApp.size(), 1u);
    h.f.SetHandles(intptr_t(app), intptr_t(app)); // one window for both: nothing either
    post(0x233);
    EXPECT_EQ(atApp.size(), 2u);
    h.f.SetHandles(intptr_t(app), intptr_t(main));
    for (vcl::UINT msg : {0x233u, 0x52u, 0x10u})
        post(msg);
    ASSERT_EQ(atMain.size(), 2u);
    EXPECT_EQ(atMain[0].Msg, 0x233u);
    EXPECT_EQ(atMain[0].WParam, 7u);
    EXPECT_EQ(atMain[0].LParam, 9);
    EXPECT_EQ(atMain[1].Msg, 0x52u);
    EXPECT_EQ(atApp.back().Msg, 0x10u); // others stay with their window

    // Copy data sent from another thread: its payload is gone once the sender returns, the main form
    // still reads a copy.
    std::thread sender([&] {
        win::TCopyData data{42, "dropped.nc"};
        vcl::SendMessage(app, vcl::WM_COPYDATA, 3, reinterpret_cast<vcl::LPARAM>(&data));
        data.Bytes.assign(64, 'x');
    });
    for (int i = 0; i < 100 && copied.empty(); ++i)
        vcl::Delay(5);
    sender.join();
    vcl::ProcessMessages();
    EXPECT_EQ(copied, "dropped.nc");
    EXPECT_EQ(atMain.back().WParam, 3u);
    vcl::DeallocateHWnd(app);
    vcl::DeallocateHWnd(main);
}
