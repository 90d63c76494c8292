#include "control/base.h"

#include "control/DummyLinkMill.h"
#include "control/tests/support/CoreTesting.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsets.h"
#include "core/convert.h"
#include "platform/testing/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using cvtest::CoreRig;

namespace {

constexpr double kUnwritten = 12345;

// The core with the link without hardware standing at a position given in millimetres.
struct DatumRig {
    DatumRig() {
        rig.Core->StartDummyMachine();
        link = dynamic_cast<TDummyLinkMill*>(rig.Core->TheMachine.get());
        // Each rig starts from zeros, whatever an earlier one of this process saved.
        Offset().Clear();
        Tool().Clear();
        rig.Core->WorkOffsetChanged(nullptr, rig.Core->WorkOffsets->CurrentIndex());
        rig.Core->ToolDataChanged(nullptr, rig.Core->ToolOffsets->CurrentIndex());
    }
    // The lists are saved when the core goes: later rigs of this process find zeros again.
    ~DatumRig() {
        Offset().Clear();
        Tool().Clear();
    }
    void StandAt(double X, double Y, double Z) {
        TXYZPos pos{X, Y, Z, 0};
        rig.Core->Convert->ToMachineUnitsQuick(pos);
        link->CurrentPos = pos;
    }
    TWorkOffsetData& Offset() { return *rig.Core->WorkOffsets->CurrentData(); }
    TToolData& Tool() { return *rig.Core->ToolOffsets->CurrentData(); }

    CoreRig rig;
    TDummyLinkMill* link = nullptr;
};

std::string ReadFile(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(BaseOffsets, WorkDatumsComeFromThePositionTheOffsetAndTheToolLength) {
    struct Case {
        const char* Name;
        int32_t Axis;
        double Offset;
        double Expected; // kUnwritten: OffsetResult is not written
    };
    // Position X 10, Y 20, Z -200; the current tool's length offset 100.
    const Case cases[] = {
        {"X", 0, 5, 15},
        {"Y", 1, -2, 18},
        {"Z less the tool length", 2, 0, -300},
        {"Z with an offset", 2, 7.5, -292.5},
        {"no such axis", 3, 1, kUnwritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        DatumRig d;
        ASSERT_NE(d.link, nullptr);
        d.Tool().SetZOffset(100);
        d.StandAt(10, 20, -200);

        double result = kUnwritten;
        d.rig.Core->SetDatum(c.Axis, c.Offset, false, result);
        EXPECT_DOUBLE_EQ(result, c.Expected);
        EXPECT_EQ(d.Offset().OffsetX(), 0); // without SetCurrent nothing is stored

        result = kUnwritten;
        d.rig.Core->SetDatum(c.Axis, c.Offset, true, result);
        EXPECT_DOUBLE_EQ(result, c.Expected);
        const double stored[] = {d.Offset().OffsetX(), d.Offset().OffsetY(), d.Offset().OffsetZ()};
        const double converter[] = {d.rig.Core->Convert->xOffset, d.rig.Core->Convert->yOffset,
                                    d.rig.Core->Convert->zOffset};
        for (int axis = 0; axis < 3; ++axis) {
            const double expected = axis == c.Axis ? c.Expected : 0;
            EXPECT_DOUBLE_EQ(stored[axis], expected) << "axis " << axis;
            EXPECT_DOUBLE_EQ(converter[axis], expected) << "axis " << axis;
        }
        // The link without hardware keeps the virtual machine's values.
        EXPECT_EQ(d.Offset().XReal + d.Offset().YReal + d.Offset().ZReal, 0);
    }
}

TEST(BaseOffsets, ToolDatumsComeFromThePositionAndTheWorkOffset) {
    DatumRig d;
    ASSERT_NE(d.link, nullptr);
    d.Offset().SetOffsetZ(-300);
    d.StandAt(0, 0, -200);

    double result = kUnwritten;
    d.rig.Core->SetToolDatum(0, 0, true, result); // only Z has a tool datum
    EXPECT_EQ(result, kUnwritten);
    d.rig.Core->SetToolDatum(2, 0, false, result);
    EXPECT_DOUBLE_EQ(result, 100);
    EXPECT_EQ(d.Tool().ZOffset(), 0);
    d.rig.Core->SetToolDatum(2, 10, true, result);
    EXPECT_DOUBLE_EQ(result, 90);
    EXPECT_DOUBLE_EQ(d.Tool().ZOffset(), 90);
    EXPECT_DOUBLE_EQ(d.rig.Core->Convert->ToolZ_offset, 90);
    EXPECT_EQ(d.Tool().ZOffsetReal, 0);

    // Without a machine link no datum is set.
    d.rig.Core->StopDummyMachine();
    result = kUnwritten;
    d.rig.Core->SetToolDatum(2, 0, true, result);
    d.rig.Core->SetDatum(0, 0, true, result);
    EXPECT_EQ(result, kUnwritten);
    EXPECT_DOUBLE_EQ(d.Tool().ZOffsetVR, 90);
}

TEST(BaseOffsets, AnOffsetsFileThatCannotBeWrittenIsReportedWhenSavingAndOpening) {
    CoreRig rig;
    const std::string file = rig.Core->FWorkOffsetFile;
    ASSERT_FALSE(file.empty());
    rig.Core->SaveOffsets();
    ASSERT_TRUE(fs::exists(file));
    const std::string saved = ReadFile(file);

    rig.Core->WorkOffsets->CurrentData()->SetOffsetX(-42);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("have not been saved");
        dialogs.Message("Any changes you made will be lost");
        rig.Core->SaveOffsets();
        rig.Main.Down[mcOffsetsTools] = true;
        rig.Core->WorkPieceOffsetClick(nullptr);
        EXPECT_TRUE(dialogs.WasShown(file));
    }
    EXPECT_EQ(ReadFile(file), saved);

    // Writable again: the button's release saves, and a restore reads the saved values back.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    rig.Main.Down[mcOffsetsTools] = false;
    rig.Core->WorkPieceOffsetClick(nullptr);
    EXPECT_NE(ReadFile(file), saved);
    rig.Core->WorkOffsets->CurrentData()->SetOffsetX(7);
    rig.Core->RestoreOffsets();
    EXPECT_DOUBLE_EQ(rig.Core->WorkOffsets->CurrentData()->OffsetX(), -42);
    rig.Core->WorkOffsets->CurrentData()->Clear(); // saved when the core goes
}
