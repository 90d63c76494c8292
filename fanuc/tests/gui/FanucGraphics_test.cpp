// The embedded 3D view of both emulated controls against a stand-in control that records what the
// window calls: GRAPH and the page keys, the camera keys, the output buttons with the core's
// switches, the Simulation menu and the control's button-change event; and the registered MorvisXM
// component showing the sample machine.
#include "fanuc/Fanuc21Screen.h"
#include "fanuc/FanucGraphics.h"
#include "fanuc/FanucOMScreen.h"
#include "fanuc/MorvisFormXM.h"
#include "fanuc/tests/support/FakeMorvisXM.h"

#include "core/MorvisXM_TLB.h"
#include "platform/com/Registration.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/TestRoot.h"
#include "sim3d/ViewMotion.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
namespace tlb = MorvisXM_TLB;
using cvtest::TFakeMorvisXM;

namespace {

// Puts the stand-in (or, with none, nothing) where the registered control would be made.
struct TFakeControl {
    // Null stands for a component that is not there. Otherwise the fixture holds a reference of
    // its own, so tests can read the recorded calls even after the window is gone.
    TFakeMorvisXM* Fake = nullptr;
    // Must be made before the window, because the window asks CreateHook for its control while it
    // is built.
    explicit TFakeControl(bool present = true) {
        if (present) {
            Fake = new TFakeMorvisXM;
            Fake->AddRef();
            Fake->Hints[0] = "Front";
        }
        TMorvisFormXM::CreateHook = [this]() -> com::IUnknown* {
            if (Fake == nullptr) return nullptr;
            Fake->AddRef();
            return static_cast<tlb::IMorvisFormXM*>(Fake);
        };
    }
    ~TFakeControl() {
        // The hook is static and refers to this object, so it must be cleared before the object
        // goes.
        TMorvisFormXM::CreateHook = nullptr;
        if (Fake) Fake->Release();
    }
};

// A window of either control with the core's output switches recorded as "index:on".
template <class TWindow> struct TViewWindow {
    TWindow window{nullptr};
    std::vector<std::string> switches;
    // Bound to the window above, so the window must stay declared before it.
    TFanucGraphics& view = window.Graphics();

    TViewWindow() {
        window.FSelectMach = [this](void*, int32_t& index, bool on) {
            switches.push_back(std::to_string(index) + (on ? ":on" : ":off"));
        };
        // Initialise passes these to the control, so they have to be set before it is called.
        view.IniFile = "/tmp/none/Cutvane6.ini";
        view.MachineName = "WRENBENCH";
        view.MachineDLL = "/models/Wrenbench.dll";
        window.Initialise();
        window.resize(760, 600);
        // An ASSERT cannot be used in a constructor, so a window that does not appear is reported
        // here and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Tags count from 1 and the array from 0. Tag 2 is the first labelled soft key.
    QToolButton* soft(int tag) { return window.LickleButs[static_cast<size_t>(tag - 1)]; }
    void click(QToolButton* output) {
        switches.clear();
        output->click();
    }
};

using TV21 = TViewWindow<TFanucScreen>;
using TVOM = TViewWindow<TFanucScreenOM>;

void PressGraph(TFanucScreen& window) {
    // Replaces the whole keypad map: after this call GRAPH sits at index 32 and POS is the one
    // other mapped key.
    std::array<TFanucKeyCodes, FanucKeyCount> map{};
    map[32] = {FanucBut_GRAPH, FanucBut_GRAPH};
    map[FanucBut_POS] = {24, 24};
    window.SetKeyMap(map);
    window.HandleKeyDown(32);
}

} // namespace

TEST(FanucGraphics, GraphThenPosHidesViewAndMenuAndGivesTheSoftKeysBack) {
    TFakeControl control;
    TV21 w;
    ASSERT_NE(w.view.MorvisX(), nullptr);
    EXPECT_EQ(control.Fake->Parent, w.view.OutputPanel);
    // The control is created together with the window but stays hidden until GRAPH.
    EXPECT_FALSE(w.view.OutputPanel->isVisible());
    EXPECT_EQ(w.view.OutputPanel->geometry(), QRect(44, 39, 417, 244));
    PressGraph(w.window);
    EXPECT_TRUE(w.view.OutputPanel->isVisible());
    EXPECT_TRUE(w.view.MSimulation->menuAction()->isVisible());
    // In the view the soft keys become checkable camera keys. Camera positions count from 0 at
    // soft key 2, so its hint is Hints[0], and soft key 3 asks for position 1.
    EXPECT_TRUE(w.soft(2)->isChecked());
    EXPECT_EQ(w.soft(2)->toolTip(), "Front");
    EXPECT_TRUE(w.soft(3)->toolTip().isEmpty());
    cvtest::SaveScreenshot(w.window, "Fanuc21_graph_fake");

    // A camera key recalls its position instead of acting as a soft key.
    const TPosDisplay before = w.window.PosDisplay;
    control.Fake->Clear();
    QTest::mouseClick(w.soft(3), Qt::LeftButton);
    EXPECT_TRUE(control.Fake->Called("MSetCameraPos(1,left)"));
    EXPECT_EQ(w.window.PosDisplay, before);
    // A key without a stored position stays down.
    EXPECT_TRUE(w.soft(3)->isChecked());

    w.window.HandleKeyDown(FanucBut_POS);
    EXPECT_FALSE(w.view.OutputPanel->isVisible());
    EXPECT_FALSE(w.view.MSimulation->menuAction()->isVisible());
    EXPECT_FALSE(w.soft(2)->isCheckable());
    EXPECT_TRUE(w.soft(2)->toolTip().isEmpty());
    control.Fake->Clear();
    // Starts from the absolute page, so that pdRel can only come from the click.
    w.window.SetPosDisplay(pdAbs);
    QTest::mouseClick(w.soft(3), Qt::LeftButton); // REL of the position menu
    EXPECT_EQ(w.window.PosDisplay, pdRel);
    EXPECT_FALSE(control.Fake->Called("MSetCameraPos(1,left)"));
}

TEST(FanucGraphics, RightClickOnSoftKeyOneOnlyRefreshesItsHint) {
    TFakeControl control;
    TV21 w;
    PressGraph(w.window);
    // The hints change after the window has read them, so a new tool tip shows that the click
    // asked the control again.
    control.Fake->Hints[0] = "Top";
    control.Fake->Hints[1] = "Side";
    control.Fake->Clear();
    QTest::mouseClick(w.soft(2), Qt::RightButton);
    // Comparing the whole record also proves that no camera position was set.
    EXPECT_EQ(control.Fake->Calls, std::vector<std::string>{"GetCameraPosHint(0)"});
    EXPECT_EQ(w.soft(2)->toolTip(), "Top");
    // On the other keys a right click opens the control's position menu.
    QTest::mouseClick(w.soft(3), Qt::RightButton);
    EXPECT_TRUE(control.Fake->Called("MSetCameraPos(1,right)"));
    EXPECT_EQ(w.soft(3)->toolTip(), "Side");
}

TEST(FanucGraphics, OutputButtonsSwitchTheCoreOutputsAndTheControlMode) {
    TFakeControl control;
    TV21 w;
    // Initialise chose OFF: the drawing alone, after the machine was given to the view.
    const std::vector<std::string> first(control.Fake->Calls.begin(), control.Fake->Calls.end());
    // Gives the place of the first matching call, or first.size() if there is none, which is why
    // the mode call must be shown to exist before the order is compared.
    const auto at = [&](const std::string& entry) {
        return std::find(first.begin(), first.end(), entry) - first.begin();
    };
    ASSERT_LT(at("put 61=6"), static_cast<long>(first.size()));
    EXPECT_LT(at("put_IniFile"), at("put 61=6"));
    EXPECT_LT(at("put_MachineDLL"), at("put 61=6"));
    EXPECT_EQ(control.Fake->IniFile, "/tmp/none/Cutvane6.ini");
    EXPECT_EQ(control.Fake->Caption, "WRENBENCH");
    EXPECT_EQ(control.Fake->MachineDLL, "/models/Wrenbench.dll");

    w.click(w.view.OutputVRBtn);
    // The old output is switched off before the new one goes on. Index 0 is the drawing, 1 the
    // virtual machine and 2 the real output.
    EXPECT_EQ(w.switches, (std::vector<std::string>{"0:off", "1:on"}));
    EXPECT_EQ(control.Fake->Mode, tlb::mtFanucAll);
    EXPECT_TRUE(w.view.MWorkHolder->menuAction()->isVisible());
    EXPECT_TRUE(w.view.MAutoDatum->isVisible());

    control.Fake->Clear();
    w.click(w.view.OutputRealBtn);
    // The real output runs together with the drawing, so 0 is switched on after 2, and the control
    // goes back to mode 6.
    EXPECT_EQ(w.switches, (std::vector<std::string>{"1:off", "2:on", "0:on"}));
    EXPECT_TRUE(control.Fake->Called("put 61=6"));
    // A change of mode must not hand the machine to the control a second time.
    EXPECT_EQ(std::count(control.Fake->Calls.begin(), control.Fake->Calls.end(), "put_MachineDLL"), 0);
    EXPECT_FALSE(w.view.MWorkHolder->menuAction()->isVisible());
    EXPECT_FALSE(w.view.MBaseType->isVisible());
    EXPECT_TRUE(w.view.MDatumPosition->isEnabled()); // not the virtual machine

    w.click(w.view.OutputOffBtn);
    // Both running outputs are switched off before the drawing is switched on alone, although 0
    // was already on.
    EXPECT_EQ(w.switches, (std::vector<std::string>{"2:off", "0:off", "0:on"}));
    EXPECT_EQ(w.view.MachIndex, 0);
    for (QToolButton* b : {w.view.OutputOffBtn, w.view.OutputVRBtn, w.view.OutputRealBtn})
        EXPECT_TRUE(b->isEnabled());
}

TEST(FanucGraphics, WithoutALibraryTheViewGetsNoMachine) {
    TFakeControl control;
    TFanucScreen window(nullptr);
    window.FSelectMach = [](void*, int32_t&, bool) {};
    window.Graphics().MachineName = "WRENBENCH";
    window.Initialise();
    // The caption is still passed on; an unset MachineDLL suppresses just the library call.
    EXPECT_TRUE(control.Fake->Called("put_Caption"));
    EXPECT_FALSE(control.Fake->Called("put_MachineDLL"));
}

TEST(FanucGraphics, OptionsFollowTheControlAndWorkHoldersCheckAlone) {
    TFakeControl control;
    TV21 w;
    PressGraph(w.window);
    QAction* light = w.view.Options[5];
    // The item is addressed by its position, so the test stops at once if the menu order changes.
    ASSERT_EQ(light->text(), "Light");
    control.Fake->Clear();
    light->trigger();
    // The click is a request to the control; the check mark follows the control's button-change
    // event, which flips it each time it fires.
    EXPECT_EQ(control.Fake->Calls, std::vector<std::string>{"MSelectBtn(8)"});
    EXPECT_FALSE(light->isChecked()); // until the control answers
    control.Fake->FireButtonChange(tlb::cbLight);
    for (QAction* item : w.view.Options)
        EXPECT_EQ(item->isChecked(), item == light) << item->text().toStdString();
    control.Fake->FireButtonChange(tlb::cbLight);
    EXPECT_FALSE(light->isChecked());

    w.view.WorkHolders[2]->trigger();
    w.view.WorkHolders[2]->trigger(); // a second click leaves it checked
    for (size_t i = 0; i < w.view.WorkHolders.size(); ++i)
        EXPECT_EQ(w.view.WorkHolders[i]->isChecked(), i == 2);
    EXPECT_EQ(control.Fake->WorkHolder, 2);

    w.view.MAutoDatum->trigger();
    EXPECT_TRUE(control.Fake->AutoDatum);
    control.Fake->Clear();
    w.view.MBilletMaterials->trigger();
    w.view.MTurboSettings->trigger();
    w.view.MGraphicalInfo->trigger();
    EXPECT_EQ(control.Fake->Calls,
              (std::vector<std::string>{"MBilletMaterial", "MTurboOptions", "MGraphicInfo"}));

    // With the view hidden the menu calls nothing.
    w.window.HandleKeyDown(FanucBut_POS);
    control.Fake->Clear();
    w.view.MBilletMaterials->trigger();
    w.view.WorkHolders[1]->trigger();
    EXPECT_TRUE(control.Fake->Calls.empty());
    // The choice of work holder still moves in the menu; it is the call to the control that is
    // held back.
    EXPECT_TRUE(w.view.WorkHolders[1]->isChecked());
}

TEST(FanucGraphics, WithoutAControlThe21iCallsNothingAndThe0MStillSwitches) {
    TFakeControl none(false);
    {
        TV21 w;
        EXPECT_EQ(w.view.MorvisX(), nullptr);
        w.click(w.view.OutputVRBtn);
        // On the 21i a missing control stops the output switching too, so the core gets no call;
        // on the 0M below the core is switched all the same.
        EXPECT_TRUE(w.switches.empty());
        PressGraph(w.window);
        QTest::mouseClick(w.soft(3), Qt::LeftButton);
        w.view.Options[0]->trigger();
        EXPECT_FALSE(w.view.Options[0]->isChecked());
    }
    TVOM om;
    EXPECT_EQ(om.view.MorvisX(), nullptr);
    om.click(om.view.OutputVRBtn);
    EXPECT_EQ(om.switches, (std::vector<std::string>{"0:off", "1:on"}));
    om.click(om.view.OutputRealBtn);
    EXPECT_EQ(om.switches, (std::vector<std::string>{"1:off", "2:on", "0:on"}));
}

TEST(FanucGraphics, The0MDatumPositionNeedsAutoDatum) {
    TFakeControl control;
    TVOM w;
    w.click(w.view.OutputRealBtn);
    EXPECT_FALSE(w.view.MDatumPosition->isEnabled());
    control.Fake->AutoDatum = true;
    // AutoDatum is read when an output is chosen, so the new value takes effect with this click.
    // On the 21i the real output leaves the entry enabled without AutoDatum.
    w.click(w.view.OutputOffBtn);
    EXPECT_TRUE(w.view.MDatumPosition->isEnabled());
}

// The registered component in the 21i window: GRAPH shows the sample machine in the control's mode.
TEST(FanucGraphics, GraphShowsTheSampleMachineOfTheRegisteredComponent) {
    void* entry = nullptr;
    // Registers the component through its own entry point, so that the window can create it as a
    // real COM object without the hook.
    ASSERT_EQ(com::ServerEntryPoint(MORVISXM_SO, "DllRegisterServer", &entry), com::S_OK);
    ASSERT_EQ(reinterpret_cast<com::TDllRegisterServer>(entry)(), com::S_OK);
    const fs::path dir = cvtest::MakeTempDir("graph");
    std::ofstream(dir / "Cutvane6.ini") << "[Default Settings]\n";
    for (int variant = 0; variant < 2; ++variant) {
        // Both windows are held through the base class, since TFanucScreenOM derives from
        // TFanucScreen, so one loop body serves both.
        std::unique_ptr<TFanucScreen> window(variant == 0 ? new TFanucScreen(nullptr)
                                                          : new TFanucScreenOM(nullptr));
        TFanucGraphics& view = window->Graphics();
        ASSERT_NE(view.MorvisX(), nullptr);
        view.IniFile = (dir / "Cutvane6.ini").string();
        view.MachineName = "WRENBENCH";
        view.MachineDLL = (fs::path(CV_DATA_DIR) / "Wrenbench.dll").string();
        std::vector<int32_t> selected;
        window->FSelectMach = [&](void*, int32_t& index, bool on) {
            if (on) selected.push_back(index);
        };
        window->Initialise();
        window->resize(760, 600);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        view.OutputVRBtn->click();
        EXPECT_EQ(selected.back(), 1);
        // The machine is loaded, so the control took the mode.
        EXPECT_EQ(view.MorvisX()->GetMode(), tlb::mtFanucAll) << view.MorvisX()->LastError;
        if (variant == 0) {
            PressGraph(*window);
        } else {
            // The 0M has its own key numbering, in which 31 is the graphics key, so PressGraph
            // with its 21i map does not apply.
            static_cast<TFanucScreenOM&>(*window).HandleKeyDown(31); // "Auxilary Graphics"
        }
        EXPECT_TRUE(view.OutputPanel->isVisible());
        QTest::qWait(300);
        QImage shot;
        cvtest::SaveScreenshot(*window, variant == 0 ? "Fanuc21_graph" : "FanucOM_graph", &shot);
        // The view draws something other than the display's plain paper.
        const QImage area =
            shot.copy(QRect(view.OutputPanel->mapTo(window.get(), QPoint(0, 0)), view.OutputPanel->size()));
        // Samples every eighth pixel both ways; plain paper would give a few colours, a drawn
        // machine more than ten.
        std::set<QRgb> colours;
        for (int y = 0; y < area.height(); y += 8)
            for (int x = 0; x < area.width(); x += 8)
                colours.insert(area.pixel(x, y));
        EXPECT_GT(colours.size(), 10u);
    }
}

// The core's drawing output draws on the window's control: its moves become the control's members,
// the control's requests come back by reference, and once the window goes the view falls silent.
TEST(FanucGraphics, TheDrawingViewDrawsOnTheControlAndAnswersItsRequests) {
    TFakeControl control;
    auto w = std::make_unique<TVOM>();
    std::unique_ptr<IViewMotion> view = w->view.MorvisX()->MakeDrawingView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Frame(), nullptr);
    // The window gave the control its machine: the same library is not loaded again.
    control.Fake->Clear();
    EXPECT_TRUE(view->LoadMachine("/models/Wrenbench.dll"));
    EXPECT_FALSE(control.Fake->Called("put_MachineDLL"));
    EXPECT_TRUE(view->Linear(1.5, -2, 3));
    EXPECT_TRUE(control.Fake->Called("Linear(1.5,-2,3)"));

    view->OnNeedTool = [](int32_t index, int32_t& type, double& dia, double& len, double&, double&, double&) {
        type = 2;
        // The index shows in the answer: 4 * 2.5 = 10, which proves the value reached the handler
        // as well as coming back.
        dia = index * 2.5;
        len = 30;
    };
    view->OnMaterialPos = [](double& px, double& py, double& dx, double& dy, double& dz) {
        px = 5, py = 6, dx = 70, dy = 80, dz = 9;
    };
    int32_t type = 0;
    double dia = 0, len = 0, off = 0, flute = 0, angle = 0;
    // The control passes the index by value and the answers as references to these locals, so the
    // handler's results end up in them.
    control.Fake->Fire(tlb::DISPID_OnNeedTool,
                       {com::VarI4(4), com::VarRef(com::VT_I4, &type), com::VarRef(com::VT_R8, &dia),
                        com::VarRef(com::VT_R8, &len), com::VarRef(com::VT_R8, &off),
                        com::VarRef(com::VT_R8, &flute), com::VarRef(com::VT_R8, &angle)});
    EXPECT_EQ(type, 2);
    EXPECT_DOUBLE_EQ(dia, 10);
    EXPECT_DOUBLE_EQ(len, 30);
    double pos[5] = {};
    control.Fake->Fire(tlb::DISPID_OnMaterialPos,
                       {com::VarRef(com::VT_R8, &pos[0]), com::VarRef(com::VT_R8, &pos[1]),
                        com::VarRef(com::VT_R8, &pos[2]), com::VarRef(com::VT_R8, &pos[3]),
                        com::VarRef(com::VT_R8, &pos[4])});
    EXPECT_DOUBLE_EQ(pos[0], 5);
    EXPECT_DOUBLE_EQ(pos[4], 9);
    // The window's button-change event still reaches the Options menu.
    QAction* light = w->view.Options[5];
    // The starting state is not assumed; one event must flip it, whichever it was.
    const bool lit = light->isChecked();
    control.Fake->FireButtonChange(tlb::cbLight);
    EXPECT_NE(light->isChecked(), lit);

    w.reset();
    control.Fake->Clear();
    EXPECT_FALSE(view->Linear(1, 1, 1));
    EXPECT_TRUE(control.Fake->Calls.empty());
}
