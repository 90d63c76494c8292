// The record store and the look-ahead window: order kept through growth and turns, and records
// handed over by exchange never coming back with what their slot held before.
#include "interpreter/RecordRing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TCNC_Groups Line(int32_t n) {
    TCNC_Groups r;
    r.LineNumber = n;
    r.Values[xPrefix] = n;
    return r;
}

TEST(RecordQueue, ExchangeAndMoveKeepTheOrderThroughGrowthFromAWrappedFront) {
    TRecordQueue q;
    std::vector<int32_t> out;
    int32_t next = 1;
    // Each holder given in carries a message of its own, which must never come out again.
    auto popByExchange = [&] {
        TRecordHolder h = std::make_unique<TCNC_Groups>(Line(-1));
        h->Misc_Message = "stale";
        TCNC_Groups* given = h.get();
        q.pop_front(h);
        EXPECT_NE(h.get(), given);
        EXPECT_TRUE(h->Misc_Message.empty()) << h->LineNumber;
        out.push_back(h->LineNumber);
    };
    auto popByMove = [&] {
        TCNC_Groups r;
        q.pop_front(r);
        EXPECT_TRUE(r.Misc_Message.empty()) << r.LineNumber;
        out.push_back(r.LineNumber);
    };
    for (int i = 0; i < 6; ++i)
        q.push_back(Line(next++));
    for (int i = 0; i < 5; ++i)
        popByExchange();         // the front is now near the end of the first slots
    for (int i = 0; i < 20; ++i) // wraps round, then grows twice
        q.push_back(Line(next++));
    EXPECT_EQ(q.size(), 21u);
    EXPECT_EQ(q.front().LineNumber, 6);
    EXPECT_EQ(q.back().LineNumber, 26);
    for (int i = 0; !q.empty(); ++i)
        i % 2 ? popByMove() : popByExchange();
    ASSERT_EQ(out.size(), 26u);
    for (int32_t k = 0; k < 26; ++k)
        EXPECT_EQ(out[static_cast<std::size_t>(k)], k + 1);
}

TEST(RecordWindow, ResizeKeepsTheEntriesOfATurnedWindow) {
    const struct {
        int32_t size;
        std::vector<int32_t> lines; // of entries 1 .. size; 0 a blank entry
    } cases[] = {
        {7, {3, 4, 5, 6, 7, 0, 0}},
        {5, {3, 4, 5, 6, 7}},
        {4, {3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        TRecordWindow w;
        w.Resize(5);
        for (int32_t e = 1; e <= 5; ++e)
            w[e] = Line(e);
        for (int32_t turn = 0; turn < 2; ++turn) { // entry 1's slot comes round as entry 5, refilled
            w.Advance();
            w[5] = Line(6 + turn);
        }
        TCNC_Groups* third = w.Holder(3).get();
        w.Resize(c.size);
        ASSERT_EQ(w.Count(), c.size);
        EXPECT_EQ(w.Holder(3).get(), third); // records stay where they are
        for (int32_t e = 1; e <= c.size; ++e) {
            EXPECT_EQ(w[e].LineNumber, c.lines[static_cast<std::size_t>(e - 1)]) << "entry " << e;
            ASSERT_TRUE(w.Holder(e));
        }
    }
}

} // namespace
