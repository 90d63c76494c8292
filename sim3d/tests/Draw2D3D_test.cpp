// The 2D/3D drawing output on the sample machine, its view without a window: one report per block,
// the start point of a run, reference pairs, tool words, the end of a program while stopped, the
// spindle, arcs in the XZ plane on the machines that mirror them, and a square cut into the billet.
#include "sim3d/Draw2D3D.h"

#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"
#include "core/convert.h"
#include "platform/app/Messages.h"
#include "platform/app/Waits.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "sim3d/tests/support/FrameProbe.h"

#include "sim3d/tests/support/ShippedSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TCNC_data Block(int32_t G, double X = NotGivenReal, double Y = NotGivenReal, double Z = NotGivenReal) {
    TCNC_data b;
    b.G = G, b.X = X, b.Y = Y, b.Z = Z, b.F = 3000;
    b.M = b.S = b.T = NotGivenWord;
    return b;
}

TCNC_data ArcBlock(int32_t Plane, double X, double Y, double Z, double I, double J, double K, double Angle,
                   double Radius) {
    TCNC_data b = Block(2, X, Y, Z);
    b.I = I, b.J = J, b.K = K, b.arcAngle = Angle, b.arcRadius = Radius, b.Plane = Plane, b.F = 600;
    return b;
}

TCNC_data MBlock(int32_t M) {
    TCNC_data b = Block(-1000);
    b.M = M;
    return b;
}

class Draw2D3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::SetWaitScale(0.02);
        Handle = vcl::AllocateHWnd([this](vcl::TMessage& m) {
            if (m.Msg == WM_POSTNEXTBLOCK) Reports.push_back(int(m.WParam));
        });
        MachineData.Settings = &Settings;
        MachineData.load_active_machine_data();
        Convert = std::make_unique<TConvert>(&MachineData);
        Tools.SetCount(20);
        for (int i = 0; i < Tools.Count(); ++i) {
            TToolData* t = Tools.GetItemData(i);
            t->SetToolType(ctSlotMill);
            t->SetDiameter(6);
            t->SetLength(40);
            t->SetFluteLength(15);
        }
    }
    void Start(const std::string& MachineName = std::string()) {
        if (!MachineName.empty()) MachineData.machine = MachineName;
        Take();
        Out = std::make_unique<T2D3DOutput>();
        Out->machineData = &MachineData;
        Out->machineTooling = &Tools;
        Out->SetConvertor(Convert.get());
        Out->ownerHandle = Handle;
        Out->View = MakeOffscreenDrawing();
        ASSERT_TRUE(Out->Initialise());
        Out->SetUnits(Metric);
        Out->Set_Material(0, 0, 100, 50, 20);
        Out->SetCycleState(csRunning);
        Out->View->SetTurbo(true);
        Out->Execute();
        EXPECT_EQ(Take(), std::vector<int>{oDraw2D3D});
    }
    void TearDown() override {
        Out.reset();
        vcl::DeallocateHWnd(Handle);
        vcl::SetWaitScale(1.0);
    }
    std::vector<int> Take() {
        vcl::DispatchPostedMessages();
        std::vector<int> r;
        r.swap(Reports);
        return r;
    }
    // The tool point relative to the datum.
    void Rel(double& x, double& y, double& z) {
        double dx, dy, dz, sx, sy, sz;
        ASSERT_TRUE(Out->View->GetPos(x, y, z));
        Out->View->AutoDatumPos(dx, dy, dz);
        Out->View->DatumSense(sx, sy, sz);
        x = (x - dx) * sx, y = (y - dy) * sy, z = (z - dz) * sz;
    }
    void Run(const std::vector<TCNC_data>& Blocks) {
        for (const TCNC_data& b : Blocks)
            Out->Do_It(b);
    }

    cvtest::ScriptedDialogs Dialogs;
    cvtest::ShippedSettings Settings;
    TRead_Machinedata_file MachineData;
    std::unique_ptr<TConvert> Convert;
    TToolOffsets Tools;
    std::unique_ptr<T2D3DOutput> Out;
    vcl::HWND Handle = 0;
    std::vector<int> Reports;
};

} // namespace

TEST_F(Draw2D3DTest, EachBlockIsReportedOnceAndARunStartsWhereTheToolStands) {
    {
        T2D3DOutput fresh;
        EXPECT_EQ(fresh.lastX, 0);
        EXPECT_EQ(fresh.lastY, 0);
        EXPECT_EQ(fresh.lastZ, 1000);
    }
    Start();
    double x, y, z;
    Rel(x, y, z);
    EXPECT_NEAR(Out->lastX, x, 1e-3);
    EXPECT_NEAR(Out->lastZ, z, 1e-3);
    // A first move without X keeps the X the tool stands on.
    Out->Do_It(Block(0, NotGivenReal, 10, 5));
    EXPECT_EQ(Take(), std::vector<int>{oDraw2D3D});
    double nx, ny, nz;
    Rel(nx, ny, nz);
    EXPECT_NEAR(nx, x, 1e-2);
    EXPECT_NEAR(ny, 10, 1e-2);
    EXPECT_NEAR(nz, 5, 1e-2);
    Out->Do_It(Block(1, 20, 10, 5));
    Out->Do_It(MBlock(3));
    EXPECT_EQ(Take(), (std::vector<int>{oDraw2D3D, oDraw2D3D}));
    // The end of the program asks for nothing; reaching a stopped output neither.
    Out->Do_It(Block(-101));
    EXPECT_TRUE(Take().empty());
    Out->Stop();
    Out->Do_It(Block(1, 30, 10, 5));
    Out->Do_It(Block(-101));
    EXPECT_TRUE(Take().empty());
}

TEST_F(Draw2D3DTest, ReferencePairsToolWordsAndTheSpindle) {
    Start();
    Run({Block(0, 10, 10, 5)});
    // A pair of G28 calls: the intermediate point only when no co-ordinate is 0, then home.
    Run({Block(28, 0, 20, 30)});
    double x, y, z;
    Rel(x, y, z);
    EXPECT_NEAR(x, 10, 1e-2) << "an intermediate point with a 0 is not drawn";
    Run({Block(28, 10, 10, 10)});
    double hx, hy, hz;
    ASSERT_TRUE(Out->View->GetPos(hx, hy, hz));
    EXPECT_EQ(hx, 0);
    EXPECT_EQ(hy, 0);
    EXPECT_EQ(hz, 0);
    EXPECT_EQ(Out->lastX, 10) << "the point is kept either way";
    Take();

    // T without M6 changes nothing; M6 with T takes it; TOOLDEF forgets it.
    TCNC_data t = Block(-1000);
    t.T = 4;
    Out->Do_It(t);
    EXPECT_EQ(Out->T, 0);
    t.M = 6;
    Out->Do_It(t);
    EXPECT_EQ(Out->T, 4);
    Out->Do_It(Block(-3));
    EXPECT_EQ(Out->T, 0);

    // M3 turns the spindle, M30 (also as M230) stops it; a block without S keeps the speed.
    TCNC_data s = MBlock(3);
    s.S = 2400;
    Out->Do_It(s);
    EXPECT_EQ(cvtest::SpindleTag(*Out->View), 9999);
    EXPECT_EQ(Out->View->Speed(), 2400);
    Out->Do_It(MBlock(4));
    EXPECT_EQ(cvtest::SpindleTag(*Out->View), -9999);
    EXPECT_EQ(Out->View->Speed(), 2400);
    Out->Do_It(MBlock(230));
    EXPECT_EQ(cvtest::SpindleTag(*Out->View), 0);
    Out->Do_It(MBlock(13));
    Out->Do_It(MBlock(30));
    EXPECT_EQ(cvtest::SpindleTag(*Out->View), 0);
}

TEST(Draw2D3D, MachinesThatMirrorArcsInTheXZPlane) {
    const struct {
        const char* Name;
        bool Mirrors;
    } cases[] = {{"ZANDEX 3", true}, {"my tamblet", true}, {"VMC 9100", true}, {"ORLITH", true},
                 {"VESK 2", true},   {"WRENBENCH", false}, {"VMC 910", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(T2D3DOutput::MirrorsPlane18(c.Name), c.Mirrors) << c.Name;
}

TEST_F(Draw2D3DTest, AnArcInTheXZPlaneTurnsTheOtherWayOnlyOnAMirroringMachine) {
    // A half circle in the XZ plane from the top face either dips into the billet or rises above it.
    const auto dips = [this](const std::string& name, int32_t plane) {
        Start(name);
        Run({MBlock(3), Block(0, 20, 25, 0), Block(1, 20, 25, 0)});
        if (plane == 18)
            Run({ArcBlock(18, 40, 25, 0, 30, 25, 0, 180, 10)});
        else
            Run({Block(1, 20, 25, -2), ArcBlock(17, 40, 25, -2, 30, 25, -2, 180, 10)});
        const bool cutBelow = plane == 18 ? cvtest::BilletHeight(*Out->View, 30, 25) < -5
                                          : cvtest::BilletHeight(*Out->View, 30, 35) < -1;
        Out.reset();
        return cutBelow;
    };
    EXPECT_NE(dips("ZANDEX 3", 18), dips("WRENBENCH", 18));
    EXPECT_EQ(dips("ZANDEX 3", 17), dips("WRENBENCH", 17));
}

TEST_F(Draw2D3DTest, ASquareCutLowersTheBilletAtItsProgrammedPoints) {
    Start();
    Run({MBlock(3), Block(0, 10, 5, 5), Block(1, 10, 5, -2), Block(1, 30, 5, -2), Block(1, 30, 15, -2),
         Block(1, 10, 15, -2), Block(1, 10, 5, -2), Block(0, 10, 5, 5)});
    for (auto [x, y] : {std::pair{10.0, 10.0}, {30.0, 10.0}, {20.0, 5.0}, {20.0, 15.0}})
        EXPECT_NEAR(cvtest::BilletHeight(*Out->View, x, y), -2, 0.3) << x << ", " << y;
    // Nowhere mirrored, and the middle of the square stands.
    for (auto [x, y] : {std::pair{90.0, 10.0}, {70.0, 10.0}, {20.0, 45.0}, {20.0, 35.0}, {20.0, 10.0}})
        EXPECT_EQ(cvtest::BilletHeight(*Out->View, x, y), 0) << x << ", " << y;
    EXPECT_GT(cvtest::ToolPathNodes(*Out->View), 5u);
}
