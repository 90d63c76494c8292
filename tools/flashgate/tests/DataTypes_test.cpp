/*
 * Checks the two steps from a machine code to the name shown beside an input or output. IONamesFor
 * turns a code into pointers to an input and an output table, plus two extra tables for some
 * codes, and IOName reads one entry from such a pointer. The first test compares table addresses,
 * the second the text at single indexes.
 */
#include "tools/flashgate/DataTypes.h"

#include <gtest/gtest.h>

namespace {

TEST(FlashgateNames, EachMachineCodeGetsItsTables) {
    struct Case {
        int32_t Code;
        const TIOStrings* Inputs;
        const TIOStrings* Outputs;
        bool Extra;
    };
    // The codes 0, 1, 36 and 43 lie below, between and just above the known ones, so a lookup by
    // range instead of by exact code would fail here.
    const Case cases[] = {
        {11, &inputStringsTamblet, &outputStringsTamblet, false},
        {28, &inputStringsTamblet, &outputStringsTamblet, false},
        {17, &inputStringsPinrel, &outputStringsPinrel, false},
        {40, &inputStringsPinrel, &outputStringsPinrel, false},
        {20, &inputStrings4100, &outputStrings4100, false},
        {21, &inputStrings4100, &outputStrings4100, false},
        {30, &inputStrings4100, &outputStrings4100, false},
        {31, &inputStrings4100, &outputStrings4100, false},
        {32, &inputStrings4100, &outputStrings4100, false},
        {34, &inputStrings4100, &outputStrings4100, false},
        {22, &inputCompact3300, &outputCompact3300, false},
        {23, &inputCompact3300, &outputCompact3300, false},
        {24, &inputStringsVMC, &outputStringsVMC, true},
        {25, &inputStringsVMC, &outputStringsVMC, true},
        {35, &inputStringsTurn510, &outputStringsTurn510, false},
        {37, &inputStringsTurn510, &outputStringsTurn510, false},
        {41, &inputStringsZ9Router, &outputStringsZ9Router, false},
        {42, &inputStringsLumeth, &outputStringsLumeth, false},
        {0, nullptr, nullptr, false},
        {1, nullptr, nullptr, false},
        {36, nullptr, nullptr, false},
        {43, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        const TIONames names = IONamesFor(c.Code);
        EXPECT_EQ(names.Inputs, c.Inputs) << c.Code;
        EXPECT_EQ(names.Outputs, c.Outputs) << c.Code;
        EXPECT_EQ(names.ExtraInputs, c.Extra ? &inputStringsVMCExtra : nullptr) << c.Code;
        EXPECT_EQ(names.ExtraOutputs, c.Extra ? &outputStringsVMCExtra : nullptr) << c.Code;
    }
}

TEST(FlashgateNames, EntriesStandWhereTheWiringPutsThem) {
    EXPECT_EQ(IOName(&inputStringsVMCExtra, 6), "Door Fully Open R");
    // Input 5 is empty while input 6 has a name: an unnamed entry keeps its place and does not
    // move later names up.
    EXPECT_EQ(IOName(&inputStringsVMCExtra, 5), "");
    EXPECT_EQ(IOName(&outputStringsVMCExtra, 5), "Spindle Direction");
    EXPECT_EQ(IOName(&outputStringsTurn510, 4), "Chuck Open");
    EXPECT_EQ(IOName(&outputStringsTurn510, 2), "");
    EXPECT_EQ(IOName(&inputStringsPinrel, 2), "Z Datum");
    EXPECT_EQ(IOName(&outputStrings4100, 4), "Tool Release Drawbar");
    // A null table gives an empty name, so the result for an unknown code can be passed straight
    // on.
    EXPECT_EQ(IOName(nullptr, 0), "");
    EXPECT_EQ(IOName(&inputStrings4100, 8), "");
}

} // namespace
