// The simulated machine on the sample machine, its view without a window: both roads of a block,
// the limit check of the datum road, arcs, M codes, tool directives and step jogs.
#include "sim3d/MorvisLink.h"

#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsets.h"
#include "core/convert.h"
#include "platform/app/Waits.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include "sim3d/tests/support/FrameProbe.h"
#include "sim3d/tests/support/ShippedSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace {

TCNC_data Block(int32_t G, double X = NotGivenReal, double Y = NotGivenReal, double Z = NotGivenReal) {
    TCNC_data b;
    b.G = G, b.X = X, b.Y = Y, b.Z = Z, b.F = 3000;
    return b;
}

class MorvisLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::SetWaitScale(0.02);
        MachineData.Settings = &Settings;
        MachineData.load_active_machine_data();
        Convert = std::make_unique<TConvert>(&MachineData);
        Tools.SetCount(20);
        for (int i = 0; i < Tools.Count(); ++i) {
            Tools.GetItemData(i)->SetToolType(ctSlotMill);
            Tools.GetItemData(i)->SetDiameter(6);
            Tools.GetItemData(i)->SetLength(40);
        }
        Link = std::make_unique<TMorvisLink>(nullptr);
        Link->machineData = &MachineData;
        Link->machineTooling = &Tools;
        Link->SetConvertor(Convert.get());
        Link->View = MakeOffscreenMachine();
        Link->FOnChangeEvent = [](void*, TChangeData&) {};
        Link->FErrorNotify = [this](void*, int32_t, const std::string&, const std::string& Message,
                                    const std::string& Details) {
            Errors.push_back(Message + "|" + Details);
        };
        Link->PostNextBlockNoMessage = [this] { ++Reports; };
        ASSERT_TRUE(Link->Initialise());
        PlaceDefaultBillet(); // as the core hands it to a ready link
        Link->SetCycleState(csRunning);
    }
    void TearDown() override {
        Link.reset();
        vcl::SetWaitScale(1.0);
    }
    void Pos(double& x, double& y, double& z) { ASSERT_TRUE(Link->GetPos(x, y, z)); }
    // The shipped tools and work offsets, and the machine's default billet on a fresh mesh.
    const TWorkOffsetData& LoadShippedOffsets() {
        const std::string mof = (cvtest::ShippedDataDir() / "AllOffsets.MOF").string();
        Tools.LoadFrom(mof, "TOOLS", true);
        Offsets.LoadFrom(mof, "WORKOFFSETS");
        Link->SetupTooling(0);
        PlaceDefaultBillet();
        return *Offsets.GetItemData(Offsets.FindItemFromDescription("G54"));
    }
    void PlaceDefaultBillet() {
        const TMaterial& m = MachineData.Material;
        Link->Set_Material(m.Position_X, m.Position_Y, m.Default_X, m.Default_Y, m.Default_Z);
    }

    cvtest::ScriptedDialogs Dialogs;
    cvtest::ShippedSettings Settings;
    TRead_Machinedata_file MachineData;
    std::unique_ptr<TConvert> Convert;
    TToolOffsets Tools;
    TWorkOffsets Offsets;
    std::unique_ptr<TMorvisLink> Link;
    std::vector<std::string> Errors;
    int Reports = 0;
};

} // namespace

TEST_F(MorvisLinkTest, MachineRoadMovesToTheConvertedPointAndReportsEachBlock) {
    Link->Do_It(Block(0, 0, 0, 0));
    EXPECT_EQ(Reports, 1);
    double x0, y0, z0;
    Pos(x0, y0, z0);
    Link->Do_It(Block(1, -10, -5, -2));
    EXPECT_EQ(Reports, 2);
    double x, y, z;
    Pos(x, y, z);
    // The machine moved by the program's distances (work offsets apart), not mirrored.
    EXPECT_NEAR(x - x0, -10, 1e-3);
    EXPECT_NEAR(y - y0, -5, 1e-3);
    EXPECT_NEAR(z - z0, -2, 1e-3);
    // A block that arrives while stopped is not run.
    Link->SetCycleState(csStopped);
    Link->Do_It(Block(1, -30, -5, -2));
    EXPECT_EQ(Reports, 2);
    EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors.front());
}

TEST_F(MorvisLinkTest, DatumRoadFillsMissingAxesAndRefusesMovesPastTheLimits) {
    Link->View->SetAutoDatum(true);
    Link->GetAutoDatumPos(nullptr);
    Link->Do_It(Block(1, 20, 10, 5));
    EXPECT_EQ(Reports, 1);
    double x, y, z;
    Pos(x, y, z);
    // The sample machine's table moves against X as a real bed does, so every axis runs with the
    // program.
    const TXYZPos& s = Link->AutoSense;
    EXPECT_EQ(s.X, 1);
    EXPECT_EQ(s.Y, 1);
    EXPECT_EQ(s.Z, 1);
    EXPECT_NEAR(x, Link->AutoOffset.X + 20 * s.X, 1e-3);
    EXPECT_NEAR(y, Link->AutoOffset.Y + 10 * s.Y, 1e-3);
    EXPECT_NEAR(z, Link->AutoOffset.Z + 5 * s.Z, 1e-3);
    // Only X given: Y and Z stay at the last point.
    Link->Do_It(Block(1, 30));
    double x2, y2, z2;
    Pos(x2, y2, z2);
    EXPECT_NEAR(x2, x + 10 * s.X, 1e-3);
    EXPECT_NEAR(y2, y, 1e-3);
    EXPECT_NEAR(z2, z, 1e-3);
    EXPECT_EQ(Reports, 2);
    // Far beyond the travel: refused, not moved, not reported.
    Link->Do_It(Block(1, 5000, 10, 5));
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("Linear Move Exceeds Limits"), std::string::npos) << Errors[0];
    EXPECT_EQ(Reports, 2);
    double x3, y3, z3;
    Pos(x3, y3, z3);
    EXPECT_NEAR(x3, x2, 1e-3);
}

TEST_F(MorvisLinkTest, ShortArcsAreSkippedYetReported) {
    Link->Do_It(Block(0, -1, -1, 0));
    TCNC_data arc = Block(2, -0.8, -1, 0);
    arc.I = -0.9, arc.J = -1, arc.arcRadius = 0.1, arc.arcAngle = 180;
    Link->Do_It(arc);
    EXPECT_EQ(Reports, 2);
    EXPECT_FALSE(Link->AutoMoveSent);
}

TEST_F(MorvisLinkTest, MCodesAndToolDirectives) {
    // Every M code is consumed; M3 turns the spindle and M30 stops it.
    const struct {
        int32_t Code;
        int32_t Spindle;
    } codes[] = {{3, 9999}, {30, 0}, {204, -9999}, {205, 0}, {38, 0}, {39, 0}};
    for (const auto& c : codes) {
        int32_t m = c.Code;
        Link->DoMCode(m);
        EXPECT_EQ(m, NotGivenWord) << c.Code;
        EXPECT_EQ(cvtest::SpindleTag(*Link->View), c.Spindle) << c.Code;
    }
    // A TOOLDEF directive's T changes no tool.
    const int32_t before = Link->T();
    TControl_data tooldef;
    tooldef.G = -3, tooldef.T = before + 3;
    Link->DoTCode(tooldef);
    EXPECT_EQ(Link->T(), before);
}

TEST_F(MorvisLinkTest, StepJogStopsAtTheTravelLimit) {
    const TMachine_Capability& t = MachineData.Machine_Capability;
    double x, y, z;
    Pos(x, y, z);
    Link->Jog_step(0, 3000, (t.Travel_X_pos - x) + 50);
    for (int i = 0; i < 500 && Link->View->Moving(); ++i)
        vcl::Delay(5);
    Pos(x, y, z);
    EXPECT_NEAR(x, t.Travel_X_pos, 1e-3);
}

TEST_F(MorvisLinkTest, ToolOneAtTheG54OffsetTouchesTheDefaultBilletsFrontLeftTopCorner) {
    const TWorkOffsetData& g54 = LoadShippedOffsets();
    ASSERT_EQ(g54.Description, "G54");
    Link->SetTurbo(true);
    ASSERT_TRUE(Link->View->Linear(g54.XVR, g54.YVR, g54.ZVR)); // machine co-ordinates
    double x, y, z;
    ASSERT_TRUE(cvtest::ToolTipFromBilletCorner(*Link->View, x, y, z));
    EXPECT_NEAR(x, 0, 0.01);
    EXPECT_NEAR(y, 0, 0.01);
    EXPECT_NEAR(z, 0, 0.01);
    // The automatic datum finds the same corner, and the billet lies inside the travel.
    double dx, dy, dz;
    Link->View->AutoDatumPos(dx, dy, dz);
    EXPECT_NEAR(dx, g54.XVR, 0.01);
    EXPECT_NEAR(dy, g54.YVR, 0.01);
    EXPECT_NEAR(dz, g54.ZVR, 0.01);
    const TMachine_Capability& t = MachineData.Machine_Capability;
    const TMaterial& m = MachineData.Material;
    EXPECT_GE(dx, t.Travel_X_neg);
    EXPECT_LE(dx + m.Default_X, t.Travel_X_pos);
    EXPECT_GE(dy, t.Travel_Y_neg);
    EXPECT_LE(dy + m.Default_Y, t.Travel_Y_pos);
}

TEST_F(MorvisLinkTest, ASquareCutOnEitherRoadLowersTheBilletAtItsProgrammedPointsNowhereMirrored) {
    const TWorkOffsetData& g54 = LoadShippedOffsets();
    Link->SetTurbo(true);
    for (bool datumRoad : {false, true}) {
        SCOPED_TRACE(datumRoad ? "datum road" : "machine road");
        PlaceDefaultBillet();
        Link->View->SetAutoDatum(datumRoad);
        // The machine road goes through the G54 offset, the datum road from the billet's corner.
        Convert->xOffset = datumRoad ? 0 : g54.XVR;
        Convert->yOffset = datumRoad ? 0 : g54.YVR;
        Convert->zOffset = datumRoad ? 0 : g54.ZVR;
        Link->GetAutoDatumPos(nullptr);
        int32_t m3 = 3;
        Link->DoMCode(m3);
        for (const auto& [g, x, y, z] : {std::tuple{0, 10.0, 5.0, 5.0},
                                         {1, 10.0, 5.0, -2.0},
                                         {1, 30.0, 5.0, -2.0},
                                         {1, 30.0, 15.0, -2.0},
                                         {1, 10.0, 15.0, -2.0},
                                         {1, 10.0, 5.0, -2.0},
                                         {0, 10.0, 5.0, 5.0}})
            Link->Do_It(Block(g, x, y, z));
        EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors.front());
        for (auto [x, y] : {std::pair{10.0, 10.0}, {30.0, 10.0}, {20.0, 5.0}, {20.0, 15.0}})
            EXPECT_NEAR(cvtest::BilletHeight(*Link->View, x, y), -2, 0.3) << x << ", " << y;
        // Not mirrored across the billet's middle in X or Y, and the middle of the square stands.
        for (auto [x, y] : {std::pair{90.0, 10.0}, {70.0, 10.0}, {20.0, 75.0}, {20.0, 65.0}, {20.0, 10.0}})
            EXPECT_EQ(cvtest::BilletHeight(*Link->View, x, y), 0) << x << ", " << y;
    }
}
