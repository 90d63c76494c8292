#include "control/tests/support/HardwareFreeTesting.h"

#include "core/BasicInput.h"
#include "core/OffsetData.h"
#include "interpreter/tests/support/SimWriter.h"
#include "platform/testing/ScriptedDialogs.h"

using cvtest::HardwareFreeRun;
using cvtest::WaitUntil;

TEST_F(HardwareFreeRun, AnEdgeCAMFileOpensAndRunsToItsEnd) {
    cvtest::SimWriter w;
    w.Header().BoxStock(0, 0, -20, 100, 60, 0).MillTool(1, "EM10", 10, 0, 40).ToolChange(1);
    w.ToolPath("Slot", 600, 3000,
               {{1, 0, 0, 0, 0, 10, 10, 5}, {2, 0, 0, 0, 0, 10, 10, -2}, {2, 0, 0, 0, 0, 60, 10, -2}});
    const std::string path = (rig->Folder / "SLOT.SIM").string();
    w.Save(path);
    // The part sits well inside the travel, which lies on the minus side of the machine's zero.
    TWorkOffsetData& offset = *rig->Core->WorkOffsets->CurrentData();
    offset.SetOffsetX(-200);
    offset.SetOffsetY(-150);
    offset.SetOffsetZ(-100);
    rig->Core->WorkOffsetChanged(nullptr, rig->Core->WorkOffsets->CurrentIndex());

    rig->Core->SelectSource(iEdgeCAM);
    ASSERT_NE(rig->Core->theInput, nullptr);
    std::string name = path;
    ASSERT_TRUE(rig->Core->theInput->LoadFile(name));
    rig->Core->OpenEdgeCAM(name);
    bool reachedSlotEnd = false;
    OnTick = [&](const Tick& t) { reachedSlotEnd = reachedSlotEnd || std::fabs(t.X - CountsX(-140)) < 1e-6; };
    rig->Core->CycleStart();
    ASSERT_TRUE(WaitUntil([&] { return rig->Core->CycleState() == csStopped; }));
    // The slot's far end, X 60 on the part: machine X -140.
    EXPECT_TRUE(reachedSlotEnd);
    // The run ended on the file's end-of-program block and rewound for the next one.
    EXPECT_EQ(rig->Core->theInput->GetInputPos(), csBegin);
}
