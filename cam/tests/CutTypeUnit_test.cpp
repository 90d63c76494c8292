/*
 * Checks the cut object and the list that owns cuts: name tables, the numbers it asks of the host,
 * its entity and result lists, copying and clearing, and lifetime. The host is reached through the
 * global InfoProc, so a test sees defaults until a THost exists and must not leave its callback
 * behind. Cuts are made here both with and without an owning list.
 */
#include "cam/CutTypeUnit.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A host that answers from a table and records the questions.
struct THost {
    std::map<int32_t, double> answers;
    std::vector<int32_t> asked;
    // The callback keeps this pointer, so the host must stay where it was built. Without an
    // answer, value is not touched and the asker's default stands.
    THost() {
        InfoProc = [this](int32_t code, double& value, std::string& text) {
            asked.push_back(code);
            text.clear();
            if (const auto it = answers.find(code); it != answers.end()) value = it->second;
        };
    }
    // Taken out again, or a later question would call into a destroyed host.
    ~THost() { InfoProc = nullptr; }
};

TEST(CutTypeUnit, TablesNameEveryCutType) {
    EXPECT_STREQ(CutTypeStr[ctOffInside], "Inside Offset Cut");
    EXPECT_STREQ(CutTypeStr[ctDrill], "Drill Cut");
    const uint8_t ops[] = {5, 3, 1, 0, 2, 4, 5};
    for (int i = 0; i < CutTypeCount; ++i)
        EXPECT_EQ(CutOp[static_cast<size_t>(i)], ops[i]) << i;
    // Bits 2 to 5 are set: the cut types numbered 2, 3, 4 and 5.
    EXPECT_EQ(ClearTypes.to_ulong(), 0x3Cu);
    EXPECT_STREQ(UnitStr(true), "mm");
    EXPECT_STREQ(UnitStr(false), "inch");
}

TEST(CutTypeUnit, HostQuestionsAndTheirDefaults) {
    TCutTypeObj cut(nullptr, ctFollow);
    EXPECT_EQ(cut.GetToolRadius(), 0) << "no host";
    EXPECT_EQ(cut.GetStepDown(), 0.1);
    EXPECT_EQ(cut.GetFeed(), 1000);
    EXPECT_EQ(cut.GetSpeed(), 1000);
    EXPECT_EQ(cut.GetStepDownPercent(), 100);
    THost host;
    // A question is a base plus the tool number: 1003 asks the diameter of tool 3, and 6 gives
    // radius 3. Question 9000 carries no tool number.
    host.answers = {{1003, 6}, {2003, 1.5}, {3003, 800}, {4003, 12000}, {9000, 150}};
    cut.FToolNo = 3;
    EXPECT_EQ(cut.GetToolRadius(), 3);
    EXPECT_EQ(cut.GetStepDown(), 1.5);
    EXPECT_EQ(cut.GetFeed(), 800);
    EXPECT_EQ(cut.GetSpeed(), 12000);
    EXPECT_EQ(cut.GetStepDownPercent(), 100) << "150 gives 100";
    cut.FToolNo = 0;
    EXPECT_EQ(cut.GetToolRadius(), 0) << "question 1000 is not answered";
    EXPECT_EQ(host.asked.back(), 1000);
}

TEST(CutTypeUnit, ListsIgnoreDuplicatesAndIndexesOutOfRange) {
    TCutTypeObj cut(nullptr, ctDrill);
    cut.AddEntity(5);
    cut.AddEntity(5);
    cut.AddEntity(7);
    cut.AddResult(9);
    cut.AddResult(9);
    EXPECT_EQ(cut.GetEntityCount(), 2);
    EXPECT_EQ(cut.GetResultCount(), 1);
    EXPECT_EQ(cut.GetEntity(5), 0);
    // Index 9 does not exist, so nothing is written and 7 stays second.
    cut.SetEntity(9, 1);
    EXPECT_EQ(cut.GetEntity(1), 7);
    // Deletes by entity number, not by position.
    EXPECT_TRUE(cut.DeleteEntity(5));
    EXPECT_FALSE(cut.DeleteEntity(5));
    EXPECT_EQ(cut.GetClearance(0), nullptr);
    EXPECT_EQ(cut.GetIndex(), -1);
    EXPECT_EQ(cut.GetName(), "Drill Cut");
}

TEST(CutTypeUnit, DeepCopyKeepsTheTreeAndItsLevels) {
    auto source = std::make_unique<TCutTypeObj>(nullptr, ctAreaClear);
    auto top = std::make_unique<TClearance>(1);
    top->FArea = 100;
    auto mid = std::make_unique<TClearance>(2);
    // Parent is a plain pointer. Moving the owning pointer into Children does not move the node,
    // so it stays valid.
    mid->Parent = top.get();
    auto low = std::make_unique<TClearance>(3);
    low->Parent = mid.get();
    mid->Children.push_back(std::move(low));
    top->Children.push_back(std::move(mid));
    source->AddClearance(std::move(top));
    source->FToolNo = 4;
    source->FDescription = "pocket";
    source->AddEntity(1);
    TCutTypeObj copy(nullptr, ctNone);
    copy.CopyFrom(source.get());
    // The source goes before the copy is looked at, so a node shared with it or a Parent still
    // pointing into it would show.
    source.reset();
    ASSERT_EQ(copy.GetClearanceCount(), 1);
    const TClearance* t = copy.GetClearance(0);
    EXPECT_EQ(t->FArea, 100);
    EXPECT_EQ(t->Parent, nullptr);
    ASSERT_EQ(t->Children.size(), 1u);
    const TClearance* m = t->Children[0].get();
    ASSERT_EQ(m->Children.size(), 1u);
    const TClearance* l = m->Children[0].get();
    EXPECT_EQ(m->Parent, t);
    EXPECT_EQ(l->Entity, 3);
    EXPECT_EQ(t->Level(), 0);
    EXPECT_EQ(m->Level(), 1);
    EXPECT_EQ(l->Level(), 2);
    EXPECT_EQ(copy.FCutType, ctAreaClear);
    EXPECT_EQ(copy.FToolNo, 4);
    EXPECT_EQ(copy.FDescription, "pocket");

    copy.FStepOver = 40;
    copy.AddResult(8);
    copy.ClearPartial();
    EXPECT_EQ(copy.FToolNo, 4) << "a partial clear keeps the tool";
    EXPECT_EQ(copy.GetResultCount(), 1);
    copy.Clear();
    EXPECT_EQ(copy.FToolNo, 1);
    EXPECT_EQ(copy.FDepthCut, 1.0);
    EXPECT_EQ(copy.FStepOver, 40) << "step-over survives a clear";
    EXPECT_EQ(copy.GetClearanceCount(), 0);
}

TEST(CutTypeUnit, FreeingACutShortensItsListAndKeepsTheOrder) {
    TCutTypeList list;
    TCutTypeObj* a = list.Add(ctFollow);
    TCutTypeObj* b = list.Add(ctDrill);
    // Building a cut with a list appends it there; deleting it directly takes it out again.
    auto* c = new TCutTypeObj(&list, ctRasterClear);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(c->GetIndex(), 2);
    delete b;
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(0), a);
    EXPECT_EQ(list.GetItem(1), c);
    EXPECT_EQ(list.GetItem(2), nullptr);
    // The list frees the cut, so the pointer is dead afterwards.
    list.Delete(a);
    EXPECT_EQ(list.Count(), 1);
    TCutTypeObj value(nullptr, ctOffOutside);
    // The contents are copied into the cut already in the list; the local object stays with the
    // test.
    list.SetItem(0, &value);
    EXPECT_EQ(list.GetItem(0)->FCutType, ctOffOutside);
    EXPECT_EQ(value.FOwnerList, nullptr) << "the owner is not copied";
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
