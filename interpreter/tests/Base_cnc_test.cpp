// The record helpers the stages share: word rounding and the canned-cycle test.
#include "interpreter/Base_cnc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Each value is one step of the rule. 2.5 goes down to 2 and 3.5 up to 4, both even, while
// 2.5000001 is past the half and gives 3. At the top of the range 2147483646.5 still fits as
// 2147483646, but 2147483647.5 would round to 2147483648, which int32_t cannot hold, so it gives
// NotGivenWord as NaN and infinity do.
TEST(RoundWord, HalvesGoToEvenAndWhatIsNoWordIsNotGiven) {
    const struct {
        long double value;
        int32_t word;
    } cases[] = {
        {0, 0},
        {7, 7},
        {-7, -7},
        {2.5L, 2},
        {3.5L, 4},
        {-2.5L, -2},
        {-3.5L, -4},
        {-0.5L, 0},
        {0.4999999L, 0},
        {2.4999999L, 2},
        {2.5000001L, 3},
        {-2.5000001L, -3},
        {-1.2L, -1},
        {-1.7L, -2},
        {2147483646.5L, 2147483646},
        {2147483647, 2147483647},
        {-2147483647, -2147483647},
        {2147483647.5L, NotGivenWord},
        {NotGivenReal, NotGivenWord},
        {-1e12L, NotGivenWord},
        {std::numeric_limits<long double>::quiet_NaN(), NotGivenWord},
        {std::numeric_limits<long double>::infinity(), NotGivenWord},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundWord(c.value), c.word) << static_cast<double>(c.value);
}

TEST(CannedCycleActive, OnlyTheCycleCodes) {
    TCNC_Groups r;
    // The sweep also covers the gaps beside the cycle codes, such as 75, 80 and 88, which must
    // stay false.
    for (int32_t code = 60; code <= 110; ++code) {
        r.groups[group09] = code;
        const bool cycle = code == 73 || code == 74 || code == 76 || (code >= 81 && code <= 87) || code == 89;
        EXPECT_EQ(CannedCycleActive(r), cycle) << code;
    }
    // The lowest int is written as a subtraction because 2147483648 does not fit an int, and the
    // elements of the list must share one type.
    for (int32_t code : {-1, 0, 9999999, -2147483647 - 1}) {
        r.groups[group09] = code;
        EXPECT_FALSE(CannedCycleActive(r)) << code;
    }
}

} // namespace
