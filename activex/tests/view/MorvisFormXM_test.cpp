// The control's form on the sample machine: the wheel, the router's work and datum corner 5, the
// path bar, the camera position buttons with their menu, keys and names, the door, resizing and
// the machine sounds (a recording sink, and the real service without a sound server).
#include "activex/MorvisImplM.h"
#include "activex/MorvisSounds.h"
#include "activex/MrvsPosBtnEditName.h"

#include "platform/app/Waits.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneViewer.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/ui/ShowModal.h"
#include "platform/win/Sound.h"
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

#include <filesystem>
#include <fstream>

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
        QFile wav(QString(activex::SoundModule) + "/" + QString::fromStdString(activex::SoundName(s)) +
                  ".wav");
        ASSERT_TRUE(wav.open(QIODevice::ReadOnly)) << activex::SoundName(s);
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
