// The machine models of the shipped machines: each machine definition names its own model, the model
// is the machine's kind (bench mill or gantry router) with all the parts the view animates, its axes
// carry the tool over the work area through the whole travel of the definition, and the automatic
// changer of the ATC router runs its paths with the pockets meeting the spindle.
#include "sim3d/MorvisFrame.h"

#include "platform/app/Waits.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/scene/Movement.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "sim3d/ObjectUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using gls::TGLBaseSceneObject;

namespace {

// The model each shipped machine is built like.
const std::map<std::string, std::string> kModels = {
    {"WRENBENCH", "Wrenbench.dll"},        {"WRENBENCH RS232", "Wrenbench.dll"},
    {"BENCHMINT", "Wrenbench.dll"},        {"FIFOMINT", "Wrenbench.dll"},
    {"ROUTER 4100 ATC", "Router4100.dll"}, {"ROUTER 7700 PRO", "Router7700.dll"},
    {"PANELROUTER", "PanelRouter.dll"},
};

std::vector<std::string> ShippedMillers() {
    vcl::TMemIniFile list((cvtest::ShippedDataDir() / "Machine List.ini").string());
    vcl::TStringList names;
    list.ReadSection("Millers", names);
    return {names.begin(), names.end()};
}

// What the test needs of a shipped machine definition, read from its file. (The core's reader
// cannot meet the view's types in one file.)
struct Machine {
    std::string library;
    double travelNeg[3]{}, travelPos[3]{}, tableX = 0, tableY = 0, maxZ = 0, change[3]{};
    bool autoChanger = false;
    int pots = 0;
    explicit Machine(const std::string& name) {
        fs::path file;
        for (const auto& e : fs::directory_iterator(cvtest::ShippedDataDir() / "ConfigM")) {
            std::string stem = e.path().stem().string();
            std::transform(stem.begin(), stem.end(), stem.begin(), ::toupper);
            if (stem == name && e.path().extension() == ".ini") file = e.path();
        }
        EXPECT_FALSE(file.empty()) << name;
        vcl::TMemIniFile ini(file.string());
        library = (cvtest::ShippedDataDir() / ini.ReadString("Input/Output Devices", "Morvane VR DLL", ""))
                      .string();
        const char* axes[3] = {"X", "Y", "Z"};
        for (int i = 0; i < 3; ++i) {
            travelNeg[i] = ini.ReadFloat("Machine Capability", std::string("Travel ") + axes[i] + "-", 0);
            travelPos[i] = ini.ReadFloat("Machine Capability", std::string("Travel ") + axes[i] + "+", 0);
            change[i] = ini.ReadFloat("Tool Change", axes[i], 0);
        }
        tableX = ini.ReadFloat("Machine Capability", "Table Size X", 0);
        tableY = ini.ReadFloat("Machine Capability", "Table Size Y", 0);
        maxZ = ini.ReadFloat("Material", "Maximum Z", 0);
        autoChanger = ini.ReadBoolText("Tool Change", "Auto Changer", false);
        pots = int(ini.ReadInteger("Tool Change", "Number Of Pots", 0));
    }
};

TGLBaseSceneObject* Named(TMorvisFrame& f, const char* name) {
    return f.Machines ? f.Machines->FindChild(name) : nullptr;
}

int Triangles(TGLBaseSceneObject* o) {
    auto* mesh = dynamic_cast<gls::TGLBaseMesh*>(o);
    return mesh ? mesh->TriangleCount() : -1;
}

// Puts each axis where the machine co-ordinate (X, Y, Z) has it, at once.
void PlaceAxes(TMorvisFrame& f, double X, double Y, double Z) {
    TGLBaseSceneObject* axes[3] = {f.XAxis, f.YAxis, f.ZAxis};
    const double values[3] = {X, Y, Z};
    for (int i = 0; i < 3; ++i) {
        gls::TVector p = axes[i]->Position();
        p[f.AxisStart[i]->Axis] = f.AxisStart[i]->Offset(float(values[i]));
        axes[i]->SetPosition(p.X, p.Y, p.Z);
    }
}

// The tool holder in the work area's frame: x right, y up from the work area's middle, z to the front.
gls::TVector HolderInWorkArea(TMorvisFrame& f) {
    return f.WorkArea->AbsoluteToLocal(f.ToolHolder->AbsolutePosition());
}

double Distance(const gls::TVector& a, const gls::TVector& b) {
    return std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) + (a.Z - b.Z) * (a.Z - b.Z));
}

} // namespace

TEST(ShippedModels, EachMachineLoadsItsOwnModelWhoseTravelFitsItsDefinition) {
    cvtest::ScriptedDialogs dialogs;
    const std::vector<std::string> millers = ShippedMillers();
    ASSERT_EQ(millers.size(), kModels.size());
    for (const std::string& name : millers) {
        SCOPED_TRACE(name);
        ASSERT_EQ(kModels.count(name), 1u);
        Machine m(name);
        EXPECT_EQ(fs::path(m.library).filename().string(), kModels.at(name));
        ASSERT_TRUE(fs::exists(m.library));
        TMorvisFrame f;
        f.SetMachineDLL(m.library);
        ASSERT_TRUE(f.Initialised);
        EXPECT_TRUE(dialogs.Shown().empty());
        ASSERT_TRUE(f.XAxis && f.YAxis && f.ZAxis && f.WorkArea);
        f.ToolHolder = TMorvisFrame::FindPart(f.Machines, ptToolHolder);
        ASSERT_NE(f.ToolHolder, nullptr);
        const bool router = name.find("ROUTER") != std::string::npos;
        if (router) {
            // A gantry router: the gantry on its rails is Y, the carriage on the beam X, the head Z, and
            // each of them moves the spindle over a table that stands still.
            EXPECT_EQ(f.YAxis->Name, "Gantry");
            EXPECT_EQ(f.XAxis->Name, "Carriage");
            EXPECT_EQ(f.ZAxis->Name, "Head");
            EXPECT_EQ(f.XAxis->Parent(), f.YAxis);
            EXPECT_EQ(f.ZAxis->Parent(), f.XAxis);
            for (int i = 0; i < 3; ++i)
                EXPECT_FALSE(f.AxisStart[i]->MoveBed) << i;
            EXPECT_GT(Triangles(f.YAxis->FindChild("GantrySide1", true)), 0);
            EXPECT_GT(Triangles(f.YAxis->FindChild("GantrySide2", true)), 0);
            EXPECT_GT(Triangles(f.ZAxis->FindChild("Motor", true)), 0);
            EXPECT_NE(f.YAxis->FindChild("Beam", true), nullptr);
            EXPECT_NE(Named(f, "Table"), nullptr);
        } else {
            EXPECT_EQ(f.XAxis->Name, "XAxis");
            EXPECT_TRUE(f.AxisStart[0]->MoveBed);
        }
        // The table is at least the size the definition gives.
        auto* area = dynamic_cast<gls::TGLCube*>(f.WorkArea);
        ASSERT_NE(area, nullptr);
        if (router) {
            EXPECT_GE(area->CubeWidth, float(m.tableX));
            EXPECT_GE(area->CubeDepth, float(m.tableY));
        }
        // Tool changer: the ATC router's turns with its pockets, the rack router's pots stand in a row.
        auto* changer = TMorvisFrame::FindPart(f.Machines, ptToolChanger);
        ASSERT_NE(changer, nullptr);
        auto* turret = TMorvisFrame::FindPart(changer, ptToolTurret);
        ASSERT_NE(turret, nullptr);
        const TToolChangeType type = GetAction(changer->TagFloat).ToolChangeType;
        if (name == "ROUTER 4100 ATC") {
            EXPECT_EQ(type, tcAllInTC);
            EXPECT_EQ(turret->Count(), m.pots);
            auto* movement = changer->FindBehaviour<gls::TGLMovement>();
            ASSERT_NE(movement, nullptr);
            EXPECT_EQ(movement->Paths.size(), 4u);
        } else {
            EXPECT_EQ(type, tcNone);
            if (m.autoChanger) EXPECT_EQ(turret->Count(), m.pots);
        }

        // Through the whole travel the holder stays over the work area and above the table; at the
        // top of Z it clears the thickest billet the definition allows.
        const double xs[2] = {m.travelNeg[0], m.travelPos[0]}, ys[2] = {m.travelNeg[1], m.travelPos[1]},
                     zs[2] = {m.travelNeg[2], m.travelPos[2]};
        for (double x : xs)
            for (double y : ys)
                for (double z : zs) {
                    PlaceAxes(f, x, y, z);
                    const gls::TVector h = HolderInWorkArea(f);
                    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z));
                    EXPECT_LE(std::abs(h.X), area->CubeWidth / 2 + 0.01f);
                    EXPECT_LE(std::abs(h.Z), area->CubeDepth / 2 + 0.01f);
                    EXPECT_GE(h.Y + area->CubeHeight / 2, 0.f);
                    if (z == m.travelPos[2]) EXPECT_GE(h.Y + area->CubeHeight / 2, m.maxZ);
                }
        // Each axis carries the tool the way its co-ordinate runs: X to the right, Y away from the
        // operator (towards the scene's -Z), Z up.
        PlaceAxes(f, m.travelNeg[0], m.travelNeg[1], m.travelNeg[2]);
        const gls::TVector low = HolderInWorkArea(f);
        PlaceAxes(f, m.travelPos[0], m.travelPos[1], m.travelPos[2]);
        const gls::TVector high = HolderInWorkArea(f);
        EXPECT_NEAR(high.X - low.X, m.travelPos[0] - m.travelNeg[0], 0.01);
        EXPECT_NEAR(low.Z - high.Z, m.travelPos[1] - m.travelNeg[1], 0.01);
        EXPECT_NEAR(high.Y - low.Y, m.travelPos[2] - m.travelNeg[2], 0.01);
    }
}

TEST(ShippedModels, TheATCRoutersCarouselBringsEachPocketToTheSpindle) {
    cvtest::ScriptedDialogs dialogs;
    vcl::SetWaitScale(0.2);
    Machine m("ROUTER 4100 ATC");
    TMorvisFrame f;
    int32_t current = 1;
    f.OnCurrentTool = [&](void*, int32_t& t) { t = current; };
    f.OnNeedTool = [](void*, int32_t index, TxCutterType& type, double& d, double& l, double&, double& fl,
                      double&) { type = ctxSlot, d = 2 + index, l = 40, fl = 15; };
    f.SetMachineDLL(m.library);
    ASSERT_TRUE(f.Initialised);
    // The link brings the spindle to the definition's change position before it changes the tool.
    PlaceAxes(f, m.change[0], m.change[1], m.change[2]);
    ASSERT_TRUE(f.LoadTooling(0));
    ASSERT_NE(f.ToolVR, nullptr);
    TGLBaseSceneObject* changer = TMorvisFrame::FindPart(f.Machines, ptToolChanger);
    auto* movement = changer->FindBehaviour<gls::TGLMovement>();
    ASSERT_TRUE(movement && movement->Paths.size() == 4u);
    const gls::TVector park = changer->Position();
    TGLBaseSceneObject* turret = TMorvisFrame::FindPart(changer, ptToolTurret);
    const auto pocketAtHolder = [&](int n) {
        return Distance(turret->Children(n - 1)->AbsolutePosition(), f.ToolHolder->AbsolutePosition());
    };

    // Watch the change as it goes: the changer leaves its park, the tool leaves the spindle.
    double farthest = 0;
    bool oldToolInPocket = false;
    TGLBaseSceneObject* oldTool = f.ToolVR;
    f.OnWaitPass = [&] {
        farthest = std::max(farthest, Distance(changer->Position(), park));
        oldToolInPocket = oldToolInPocket || oldTool->Parent() == turret->Children(0);
    };
    const float turnBefore = turret->TurnAngle();
    // Where the changer ends its first path, pocket 1 (the tool in the spindle) is at the holder.
    changer->SetPosition(movement->Paths[0].Nodes.back().Position);
    EXPECT_LT(pocketAtHolder(1), 0.5);
    changer->SetPosition(park.Affine());
    current = 3;
    f.SetTool(3);
    f.OnWaitPass = nullptr;
    EXPECT_FALSE(f.ChangingTool);
    EXPECT_EQ(f.FToolNo, 3);
    EXPECT_TRUE(oldToolInPocket);
    EXPECT_GT(farthest, 100);                                // it came in under the spindle
    EXPECT_LT(Distance(changer->Position(), park), 0.01);    // and went back
    EXPECT_NEAR(turret->TurnAngle() - turnBefore, 90, 1e-3); // two of eight pockets on
    EXPECT_EQ(oldTool->Parent(), turret->Children(0));
    EXPECT_EQ(f.ToolVR->Parent(), f.ToolHolder);
    EXPECT_FLOAT_EQ(ObjectModule->ToolData.Diameter, 5);
    // Turned, the carousel meets the spindle with pocket 3 where the new tool came out.
    changer->SetPosition(movement->Paths[2].Nodes.back().Position);
    EXPECT_LT(pocketAtHolder(3), 0.5);
    changer->SetPosition(park.Affine());
    EXPECT_TRUE(dialogs.Shown().empty());
    vcl::SetWaitScale(1.0);
}
