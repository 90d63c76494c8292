/*
 * Checks the record lists for work offsets, tools and materials, and how single values are kept in
 * files. Records and positions are numbered from 1. Changing a record through a setter fires
 * OnChange with the record as sender, and moving the current position fires OnActiveChange with
 * the list as sender, while direct writes to fields stay silent. Recorder collects both kinds of
 * event so that a test can compare exact sequences and also show that nothing was fired.
 */
#include "core/OffsetData.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/MaterialList.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsets.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/TestRoot.h"

namespace {

// Sender is compared by address, so an equal event means the very same record or list and not just
// one with equal content.
struct Event {
    void* Sender;
    int32_t Index;
    bool operator==(const Event&) const = default;
};

// Records every OnChange and OnActiveChange of a list (set before the records are added).
template <class List> struct Recorder {
    // Both handlers hold the address of this recorder, so it must not be copied or moved while the
    // list can still fire.
    explicit Recorder(List& list) {
        list.OnChange = [this](void* s, int32_t i) { changes.push_back({s, i}); };
        list.OnActiveChange = [this](void* s, int32_t i) { actives.push_back({s, i}); };
    }
    // Called after the set-up steps, so that the next comparison sees only the events of the step
    // under test.
    void Reset() {
        changes.clear();
        actives.clear();
    }
    std::vector<Event> changes;
    std::vector<Event> actives;
};

// ---- Real and virtual values ----------------------------------------------------------------------

TEST(OffsetData, OnlyTheSwitchedPairIsReadAndWritten) {
    TWorkOffsets work;
    TToolOffsets tools;
    work.SetCount(2);
    tools.SetCount(2);
    work.SetVROffsets(true);
    tools.SetVROffsets(true);

    TWorkOffsetData* w = work.GetItemData(2);
    w->SetOffsetX(11);
    w->SetOffsetY(12);
    w->SetOffsetZ(13);
    tools.GetItemData(2)->SetZOffset(-40);
    // With the switch on, the setters fill the VR fields and leave the real ones at 0, as the
    // reads after switching back show.
    EXPECT_EQ(w->XVR, 11);
    EXPECT_EQ(w->YVR, 12);
    EXPECT_EQ(w->ZVR, 13);
    EXPECT_EQ(tools.GetItemData(2)->ZOffsetVR, -40);

    // Switching only changes which field the getters and setters use. Neither value is copied to
    // the other, so 11 stays in XVR while XReal becomes -5.
    work.SetVROffsets(false);
    tools.SetVROffsets(false);
    EXPECT_EQ(w->OffsetX(), 0);
    EXPECT_EQ(w->OffsetY(), 0);
    EXPECT_EQ(w->OffsetZ(), 0);
    EXPECT_EQ(tools.GetItemData(2)->ZOffset(), 0);
    w->SetOffsetX(-5);
    EXPECT_EQ(w->XReal, -5);
    EXPECT_EQ(w->XVR, 11);

    // A record added later takes the list's choice.
    work.SetVROffsets(true);
    work.AddItem();
    EXPECT_TRUE(work.GetItemData(3)->VROffsets);
}

// ---- Current position -----------------------------------------------------------------------------

TEST(OffsetData, CurrentPositionIsClampedAndAFailedToolChangeGoesBack) {
    TToolOffsets tools;
    Recorder<TToolOffsets> events(tools);
    tools.SetCount(5);
    EXPECT_EQ(tools.CurrentIndex(), 1);

    struct Case {
        int32_t asked, current;
        // With five tools, 0 and -7 are raised to 1 and 99 is lowered to 5. The event depends on
        // the clamped result: asking for 5 at position 5 or for 1 at position 1 fires nothing.
        bool fires;
    } cases[] = {{3, 3, true}, {0, 1, true}, {99, 5, true}, {5, 5, false}, {-7, 1, true}, {1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        const int32_t before = tools.CurrentIndex();
        events.Reset();
        tools.SetCurrentIndex(c.asked);
        EXPECT_EQ(tools.CurrentIndex(), c.current);
        // LastIndex is updated even when the position stays the same: asking for 5 at position 5
        // leaves 5 in both.
        EXPECT_EQ(tools.LastIndex, before);
        if (c.fires)
            EXPECT_EQ(events.actives, (std::vector<Event>{{&tools, c.current}}));
        else
            EXPECT_TRUE(events.actives.empty());
    }

    // Going to 4 and then to 2 leaves 4 in LastIndex, which is where the failed change returns to.
    // It goes back silently, so listeners are not told of a new active tool.
    tools.SetCurrentIndex(4);
    tools.SetCurrentIndex(2);
    events.Reset();
    tools.ToolChangeFailed();
    EXPECT_EQ(tools.CurrentIndex(), 4);
    EXPECT_TRUE(events.actives.empty());
    EXPECT_TRUE(events.changes.empty());
}

TEST(OffsetData, MaterialListClampsAndFiresTheSameWay) {
    TMaterialList materials;
    Recorder<TMaterialList> events(materials);
    materials.SetCount(3);
    materials.SetCurrentIndex(99);
    materials.SetCurrentIndex(3);
    materials.SetCurrentIndex(0);
    // Three moves give two events: 99 is clamped to 3 and fires, 3 is already current, and 0 is
    // clamped to 1 and fires.
    EXPECT_EQ(events.actives, (std::vector<Event>{{&materials, 3}, {&materials, 1}}));
    EXPECT_EQ(materials.CurrentIndex(), 1);
}

TEST(OffsetData, AFixedCountDoesNotChange) {
    TToolOffsets tools;
    tools.SetCount(4);
    // The flag blocks growing as well as shrinking, and SetCount then returns without any change.
    // Once the flag is set again the count can be changed as before.
    tools.AllowCountChange = false;
    tools.SetCount(9);
    EXPECT_EQ(tools.Count(), 4);
    tools.SetCount(1);
    EXPECT_EQ(tools.Count(), 4);
    tools.AllowCountChange = true;
    tools.SetCount(2);
    EXPECT_EQ(tools.Count(), 2);

    TMaterialList materials;
    materials.SetCount(2);
    materials.AllowCountChange = false;
    materials.SetCount(5);
    EXPECT_EQ(materials.Count(), 2);
}

// ---- Records and their events ---------------------------------------------------------------------

TEST(OffsetData, NewToolsAndCopiesFireForTheirPosition) {
    TToolOffsets tools;
    Recorder<TToolOffsets> events(tools);
    tools.SetCount(2);
    TToolData* second = tools.GetItemData(2);
    // Three setters for each new tool: type, length, flute length.
    EXPECT_EQ(events.changes.size(), 6u);
    // Two new tools with three setters each make the six events, and the last one already carries
    // the position of the second tool.
    EXPECT_EQ(events.changes.back(), (Event{second, 2}));
    EXPECT_EQ(second->ToolType(), ctUnknown);
    EXPECT_EQ(second->Length(), 50);
    EXPECT_EQ(second->FluteLength(), 40);
    EXPECT_EQ(second->ToolAngle(), 30);

    TToolData source;
    source.ZOffsetReal = -12.5;
    source.ZOffsetVR = -13.5;
    source.SetLength(60);
    source.SetDiameter(8);
    source.SetFluteLength(20);
    source.SetToolType(ctDrill);
    source.SetDescription("8mm Drill");
    source.SetAngle(118);
    events.Reset();
    second->CopyFrom(&source);
    // Copying fires one event for each of the six values that were set through setters above. The
    // two Z offsets are plain fields and add none, though they are copied too.
    EXPECT_EQ(events.changes, std::vector<Event>(6, Event{second, 2}));
    EXPECT_EQ(second->ZOffsetReal, -12.5);
    EXPECT_EQ(second->ZOffsetVR, -13.5);
    EXPECT_EQ(second->Description(), "8mm Drill");
    EXPECT_EQ(second->ToolAngle(), 118);

    events.Reset();
    // A null source is accepted: it changes nothing and fires nothing.
    second->CopyFrom(nullptr);
    EXPECT_TRUE(events.changes.empty());

    TToolData* first = tools.GetItemData(1);
    // The swap works in both directions: the first tool takes the drill values and the second gets
    // back the values of a new tool, such as length 50.
    first->SwapFrom(second);
    EXPECT_EQ(first->ToolType(), ctDrill);
    EXPECT_EQ(first->ZOffsetVR, -13.5);
    EXPECT_EQ(second->ToolType(), ctUnknown);
    EXPECT_EQ(second->Length(), 50);
    EXPECT_EQ(second->ZOffsetReal, 0);
}

TEST(OffsetData, AToolTypeOutsideTheRangeIsUnknown) {
    TToolData tool;
    // The ordinals lie just past the last type, far above it and below zero, so both ends of the
    // range are covered. Such numbers can come from a cast like the one below.
    for (int32_t ordinal : {11, 12, 255, -1, -1000}) {
        SCOPED_TRACE(ordinal);
        tool.SetToolType(static_cast<TCutterTypes>(ordinal));
        EXPECT_EQ(tool.ToolType(), ctUnknown);
    }
    tool.SetToolType(ctEngrave);
    EXPECT_EQ(tool.ToolType(), ctEngrave);
}

TEST(OffsetData, WorkOffsetCopiesFireNothing) {
    TWorkOffsets work;
    Recorder<TWorkOffsets> events(work);
    work.SetCount(2);
    TWorkOffsetData* a = work.GetItemData(1);
    TWorkOffsetData* b = work.GetItemData(2);
    a->SetOffsetX(1);
    EXPECT_EQ(events.changes, (std::vector<Event>{{a, 1}}));
    events.Reset();
    a->YVR = 7;
    a->Description = "G54";
    // The copy gives b an XReal of 1, which is then set to 3. After the swap a holds 3 and b holds
    // 1. YVR is 7 and the description "G54" on both sides, because the copy had already made them
    // equal.
    b->CopyFrom(a);
    b->XReal = 3;
    a->SwapFrom(b);
    EXPECT_TRUE(events.changes.empty());
    EXPECT_EQ(a->XReal, 3);
    EXPECT_EQ(b->XReal, 1);
    EXPECT_EQ(a->YVR, 7);
    EXPECT_EQ(b->Description, "G54");
}

TEST(OffsetData, MaterialSpeedsAreWholeNumbersRoundedHalfToEven) {
    TMaterialData material;
    struct Case {
        double in, out;
    } cases[] = {{1234.5, 1234}, {1235.5, 1236}, {1234.49, 1234}, {0.5, 0}, {2999.7, 3000}};
    for (const Case& c : cases) {
        material.SetSpeed(c.in);
        EXPECT_EQ(material.Speed(), c.out) << c.in;
    }
}

// ---- File values ----------------------------------------------------------------------------------

TEST(OffsetData, RealsReadDotsAndTheCommaOfOlderFiles) {
    const auto dir = cvtest::MakeTempDir();
    vcl::TMemIniFile ini((dir / "values.ini").string());
    // One comma is read as the decimal point and blanks around the number are ignored. A second
    // separator of either kind, an empty text or letters give the default, here 99, instead of the
    // part that could be read.
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"12.5", 12.5}, {"-0,25", -0.25}, {" 7 ", 7},    {"1E-7", 1e-7},
                 {"", 99},       {"1,2,3", 99},    {"1.2,3", 99}, {"abc", 99}};
    for (const Case& c : cases) {
        ini.WriteString("S", "K", c.text);
        EXPECT_EQ(OffsetFiles::ReadReal(ini, "S", "K", 99), c.value) << c.text;
    }
    EXPECT_EQ(OffsetFiles::ReadReal(ini, "S", "Missing", 6), 6);
    OffsetFiles::WriteReal(ini, "S", "K", -120.125);
    // Writing uses the dot, so the comma is accepted on reading but not produced.
    EXPECT_EQ(ini.ReadString("S", "K", ""), "-120.125");
}

} // namespace
