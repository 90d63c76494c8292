// Machine model libraries in the view: the sample machine with every role, mesh resources by name,
// plane scopes, broken libraries, picks, the guard and the body panel.
#include "sim3d/MorvisFrame.h"

#include "platform/app/Waits.h"
#include "platform/rtl/TextFile.h"
#include "platform/scene/Movement.h"
#include "platform/scene/Objects.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "sim3d/MachineLibrary.h"
#include "sim3d/ObjectUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using gls::TGLBaseSceneObject;

namespace {

// One facet in ASCII STL, so a mesh loaded from it counts exactly 1 triangle.
const char* kTriangle = "solid t\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
                        "   vertex 0 1 0\n  endloop\n endfacet\nendsolid t\n";
// The same triangle as OBJ text, where face indices count from 1.
const char* kObjTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// Writes a source folder and builds the library fileName from it in a fresh folder.
std::string MakeLibrary(const std::string& fileName, const std::string& machine,
                        const std::map<std::string, std::string>& meshes = {}) {
    // Each call gets its own source folder, so meshes of one library cannot slip into the next.
    const fs::path src = cvtest::MakeTempDir("src");
    EXPECT_TRUE(vcl::WriteFileAtomic((src / "Machine.txt").string(), machine));
    for (const auto& [name, text] : meshes)
        EXPECT_TRUE(vcl::WriteFileAtomic((src / name).string(), text));
    const std::string lib = (cvtest::MakeTempDir("lib") / fileName).string();
    std::string error;
    // EXPECT rather than ASSERT, since a fatal assertion returns void and cannot stand in a
    // function that returns a value.
    EXPECT_TRUE(BuildMachineLibrary(src.string(), lib, &error)) << error;
    return lib;
}

// Returns -1 for a null object or one that is no mesh, which keeps "not there" apart from 0, a
// mesh object with nothing loaded.
int Triangles(TGLBaseSceneObject* o) {
    auto* mesh = dynamic_cast<gls::TGLBaseMesh*>(o);
    return mesh ? mesh->TriangleCount() : -1;
}

// Gives null when no machine is loaded, so a failed load shows up as -1 from Triangles instead of
// a crash.
TGLBaseSceneObject* Named(TMorvisFrame& f, const char* name) {
    return f.Machines ? f.Machines->FindChild(name) : nullptr;
}

} // namespace

TEST(MorvisFrameMachine, SampleMachineLoadsWithEveryRole) {
    // Created before the frame so that a message box raised during loading is recorded; the test
    // later requires that there was none.
    cvtest::ScriptedDialogs dialogs;
    TMorvisFrame f;
    f.SetMachineDLL((fs::path(CV_DATA_DIR) / "Wrenbench.dll").string());
    ASSERT_NE(f.Machines, nullptr);
    EXPECT_EQ(f.Machines->Parent(), &f.World.Objects());
    EXPECT_FALSE(f.Machines->Visible()); // the output mode shows it
    ASSERT_NE(f.XAxis, nullptr);
    EXPECT_EQ(f.XAxis->Name, "XAxis");
    EXPECT_EQ(f.YAxis->Name, "YAxis");
    EXPECT_EQ(f.ZAxis->Name, "ZAxis");
    EXPECT_EQ(f.AxisStart[0]->Axis, 0);
    // Slots 1 and 2 are crossed: slot 1 holds axis 2 and slot 2 holds axis 1. Code that takes the
    // slot index for the axis number would swap two axes.
    EXPECT_EQ(f.AxisStart[1]->Axis, 2);
    EXPECT_EQ(f.AxisStart[2]->Axis, 1);
    EXPECT_EQ(f.Guard->Name, "Guard");
    EXPECT_EQ(f.WorkArea->Name, "WorkArea");
    EXPECT_EQ(GetAction(f.WorkArea->TagFloat).WorkArea, waMDFSlotNone);
    auto* changer = TMorvisFrame::FindPart(f.Machines, ptToolChanger);
    ASSERT_NE(changer, nullptr);
    EXPECT_EQ(GetAction(changer->TagFloat).ToolChangeType, tcNone);
    // The search starts at the changer, which proves that the turret lies below it and not just
    // somewhere in the machine.
    EXPECT_NE(TMorvisFrame::FindPart(changer, ptToolTurret), nullptr);
    EXPECT_EQ(TMorvisFrame::FindPart(f.Machines, ptToolHolder)->Parent()->Name, "Spindle");
    ASSERT_EQ(f.MovePipes.size(), 1u);
    EXPECT_EQ(f.MovePipes[0]->Anchor(), f.ZAxis);
    EXPECT_EQ(Triangles(Named(f, "Column1")), 12);
    EXPECT_EQ(Triangles(Named(f, "Column2")), 12);
    EXPECT_GT(Triangles(Named(f, "Spindle")), 0);
    auto* plate = Named(f, "NamePlate");
    EXPECT_EQ(plate->Material.MaterialLibrary, &f.GLMaterialLibrary);
    // The plate takes its colour from the material library, so the resolved material is read
    // through Effective. The channel is a byte value scaled to 0..1, and 255.f keeps the division
    // in floating point.
    EXPECT_FLOAT_EQ(plate->Material.Effective().FrontProperties.Diffuse.X, 192 / 255.f);
    EXPECT_EQ(f.GetVersionInfo(), "Wrenbench.dll version 1.2.0.0");
    // The off-screen billet sits on the work area, so the billet buttons are on.
    auto* billet = f.WorkArea->FindChild("Billet", true);
    ASSERT_NE(billet, nullptr);
    EXPECT_EQ(billet->FindChild("ToolPath")->Tag, -1);
    EXPECT_TRUE(f.ButtonEnabled[fbShow3D]);
    EXPECT_TRUE(f.ButtonEnabled[fbOverride]);
    EXPECT_FLOAT_EQ(f.FeedPotAngle, 180);
    EXPECT_EQ(f.SpeedPotLabel, "Speed");
    EXPECT_EQ(dialogs.Shown().size(), 0u);

    // The billet hangs on the work area, a part of the machine, so Reset has to move it back to
    // the off-screen scene or it would be destroyed along with the machine. The billet pointer is
    // still used below and relies on that.
    f.Reset();
    EXPECT_EQ(billet->Parent(), &f.FObjectModule->OffWorld.Objects());
    EXPECT_EQ(f.Machines, nullptr);
    ASSERT_EQ(f.World.Objects().Count(), 1); // only the computer table stays
    EXPECT_EQ(f.World.Objects().Children(0)->Name, "CTable");
}

TEST(MorvisFrameMachine, MeshesComeFromResourcesByNameLessDigitsAndPlatesAreScoped) {
    const std::string machine = R"(object Root: TGLCube
  object Wheel1: TSTLMesh
  end
  object Wheel2: TSTLMesh
  end
  object Base: TSTLMesh
  end
  object ControlPlate: TGLPlane
  end
  object plated: TGLPlane
  end
  object PLATE: TGLPlane
  end
  object CtrlPanel: TGLPlane
  end
end
)";
    cvtest::ScriptedDialogs dialogs;
    TMorvisFrame f;
    // wheel.stl serves both Wheel1 and Wheel2, since trailing digits are dropped, and the
    // differing case of wheel and BASE shows that resource names match without regard to case.
    ASSERT_TRUE(f.LoadTheMachine(
        MakeLibrary("Mill.dll", machine, {{"wheel.stl", kTriangle}, {"BASE.stl", kTriangle}})));
    EXPECT_EQ(Triangles(Named(f, "Wheel1")), 1);
    EXPECT_EQ(Triangles(Named(f, "Wheel2")), 1);
    EXPECT_EQ(Triangles(Named(f, "Base")), 1);
    struct {
        const char* name;
        float scope;
    } planes[] = {{"ControlPlate", 0.1f}, {"plated", 0.1f}, {"PLATE", 1}, {"CtrlPanel", 0.1f}};
    // Three names get 0.1 in both directions while PLATE is expected at 1, though plated, so close
    // to it, gets 0.1. A change in how names are matched shows up here.
    for (const auto& p : planes) {
        auto* plane = dynamic_cast<gls::TGLPlane*>(Named(f, p.name));
        ASSERT_NE(plane, nullptr);
        EXPECT_FLOAT_EQ(plane->XScope, p.scope) << p.name;
        EXPECT_FLOAT_EQ(plane->YScope, p.scope) << p.name;
    }

    // A library whose name says Z9Router holds its meshes as OBJ text.
    TMorvisFrame router;
    // The entry is still called ARM.stl although it holds OBJ text, so the format has to follow
    // from the library's name and not from the extension. The leading "My" shows that the name
    // need not begin with Z9Router.
    ASSERT_TRUE(router.LoadTheMachine(MakeLibrary("MyZ9Router.dll",
                                                  "object R: TGLCube\n  object Arm3: TSTLMesh\n  end\nend\n",
                                                  {{"ARM.stl", kObjTriangle}})));
    EXPECT_EQ(Triangles(Named(router, "Arm3")), 1);
}

TEST(MorvisFrameMachine, AMissingMeshIsReportedOnceAndLoadingGoesOn) {
    cvtest::ScriptedDialogs dialogs;
    // The expected text has to be registered before the load that raises the box.
    dialogs.Message("could not find the part \"Gear\"");
    TMorvisFrame f;
    const std::string lib = MakeLibrary("Gears.dll", R"(object R: TGLCube
  object Gear1: TSTLMesh
  end
  object Wheel: TSTLMesh
  end
end
)",
                                        {{"WHEEL.stl", kTriangle}});
    // A missing mesh is no failure of the load: the result is still true, and Wheel, which comes
    // after Gear1 in the source, gets its triangle.
    ASSERT_TRUE(f.LoadTheMachine(lib));
    EXPECT_EQ(dialogs.Shown().size(), 1u);
    // 0 and not -1: the object stays in the tree as an empty mesh.
    EXPECT_EQ(Triangles(Named(f, "Gear1")), 0);
    EXPECT_EQ(Triangles(Named(f, "Wheel")), 1);
}

TEST(MorvisFrameMachine, BrokenLibrariesGiveTheBoxAndLeaveTheViewUsable) {
    const std::string good = MakeLibrary("Good.dll", "object R: TGLCube\n  object A: TGLCube\n  end\nend\n");
    std::string bytes;
    ASSERT_TRUE(vcl::ReadFileBytes(good, bytes));
    const fs::path dir = cvtest::MakeTempDir("bad");
    const auto write = [&](const char* name, const std::string& content) {
        EXPECT_TRUE(vcl::WriteFileAtomic((dir / name).string(), content));
        return (dir / name).string();
    };
    std::string looping = bytes;
    // The resource root starts at 0x200 and has a 16-byte header, followed by entries of 8 bytes
    // whose second half is an offset. Bytes 4 to 7 become 0x80000000 in little-endian order: the
    // high bit means "subdirectory" and the rest is offset 0, the root itself. A reader that
    // follows it without a limit never ends.
    looping[0x200 + 16 + 4] = 0, looping[0x200 + 16 + 5] = 0, looping[0x200 + 16 + 6] = 0;
    looping[0x200 + 16 + 7] = char(0x80); // the first type points back at the root
    std::string oversized = write("Big.dll", "");
    // One byte over the limit. resize_file needs an existing file, which is why an empty one is
    // written first.
    fs::resize_file(oversized, win::TResourceLibrary::MaxFileSize + 1);
    // The first two libraries build without error, as MakeLibrary checks; their unknown class and
    // property come to light when the machine is loaded.
    const std::string cases[] = {
        MakeLibrary("Unknown.dll", "object R: TGLCube\n  object A: TNoSuchClass\n  end\nend\n"),
        MakeLibrary("BadProp.dll", "object R: TGLCube\n  NoSuchProperty = 1\nend\n"),
        write("Truncated.dll", bytes.substr(0, bytes.size() / 2 + 40)),
        write("Looping.dll", looping),
        write("Text.dll", "object R: TGLCube\nend\n"),
        oversized,
        (dir / "Missing.dll").string(),
    };
    // One frame goes through all the cases, so whatever a failed load left behind would disturb
    // the next one or the good library at the end.
    TMorvisFrame f;
    for (const auto& path : cases) {
        // A fresh script for each path, so the count of one box applies to that path alone.
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("could not be found or has been corrupted");
        f.SetMachineDLL(path);
        EXPECT_FALSE(f.Initialised) << path;
        EXPECT_EQ(f.Machines, nullptr) << path;
        EXPECT_EQ(f.World.Objects().Count(), 1) << path; // the computer table
        ASSERT_EQ(dialogs.Shown().size(), 1u) << path;
        EXPECT_EQ(dialogs.Shown()[0].Caption, "VR Machine not found.");
        EXPECT_NE(dialogs.Shown()[0].Text.find(path), std::string::npos);
    }
    EXPECT_TRUE(f.LoadTheMachine(good));
    // The root R becomes Machines itself, so its one child is A.
    EXPECT_EQ(f.Machines->Count(), 1);
}

TEST(MorvisFrameMachine, GuardDoorAndBodyPanelFollowTheirRules) {
    cvtest::ScriptedDialogs dialogs;
    vcl::SetWaitScale(0.05);
    TMorvisFrame f;
    f.SetMachineDLL((fs::path(CV_DATA_DIR) / "Wrenbench.dll").string());
    ASSERT_NE(f.Guard, nullptr);
    auto* door = f.Guard->FindChild("DoorPanel");
    ASSERT_EQ(door->Tag, piPathChild);

    // While a program runs a click on the door does nothing.
    f.ProgramRunning = true;
    f.PartClicked(door);
    EXPECT_FALSE(f.GuardOpen());
    f.ProgramRunning = false;
    f.PartClicked(door);
    EXPECT_TRUE(f.GuardOpen());

    // Writing the open state again does not toggle it back.
    f.SetGuardOpen(true);
    EXPECT_TRUE(f.GuardOpen());
    auto* movement = f.Guard->FindBehaviour<gls::TGLMovement>();
    // GuardOpen reports the new state as soon as the move is ordered, but the position is final
    // only after the travel ends, so the height is read after this wait.
    while (movement->InTravel())
        vcl::Delay(20);
    EXPECT_EQ(movement->ActivePathIndex(), 1);
    EXPECT_FLOAT_EQ(f.Guard->Position().Y, 300);
    f.SetGuardOpen(false);
    // The path switches at once, before the guard has moved: path 1 opens up to Y = 300 and path 0
    // closes back to 0.
    EXPECT_EQ(movement->ActivePathIndex(), 0);
    while (movement->InTravel())
        vcl::Delay(20);
    EXPECT_FALSE(f.GuardOpen());
    EXPECT_FLOAT_EQ(f.Guard->Position().Y, 0);

    // A moveable part below a 2.07 ancestor works the door when no program runs.
    auto* handle = door->AddNewChild<gls::TGLCube>();
    // The handle is a new child of the door, so the click has to find its way up through the
    // parents to reach the guard.
    handle->Tag = piMove;
    f.PartClicked(handle);
    EXPECT_EQ(f.CurrentPick, f.Guard); // the door button moved the guard, which became the pick
    EXPECT_TRUE(f.GuardOpen());
    EXPECT_TRUE(f.GLCadencer.Enabled());

    // The body switch toggles the body panel.
    auto* panel = f.Machines->FindChild("BodyPanel");
    ASSERT_TRUE(panel->Visible());
    // The button handler and a click on the BodySwitch part lead to the same toggle, so using one
    // after the other brings the panel back.
    f.btnSwitchEnclosureClick(nullptr);
    EXPECT_FALSE(panel->Visible());
    f.PartClicked(f.Machines->FindChild("BodySwitch"));
    EXPECT_TRUE(panel->Visible());
}

TEST(MorvisFrameMachine, WithoutAGuardTheDoorOnlyClearsThePick) {
    cvtest::ScriptedDialogs dialogs;
    TMorvisFrame f;
    // Tag 1 makes part A pickable, which gives the test a pick to lose.
    f.SetMachineDLL(
        MakeLibrary("Plain.dll", "object R: TGLCube\n  object A: TGLCube\n    Tag = 1\n  end\nend\n"));
    f.PartClicked(f.Machines->Children(0));
    EXPECT_NE(f.CurrentPick, nullptr);
    f.SetGuardOpen(true);
    EXPECT_EQ(f.CurrentPick, nullptr);
    // With no guard there is nothing to open, so the state stays false even after a request to
    // open.
    EXPECT_FALSE(f.GuardOpen());
    // The source folder names no version, and the built library then reports 1.0.0.0.
    EXPECT_EQ(f.GetVersionInfo(), "Plain.dll version 1.0.0.0");
}
