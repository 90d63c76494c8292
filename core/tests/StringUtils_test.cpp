#include "core/StringUtils.h"

#include <gtest/gtest.h>

namespace {

struct TokenCase {
    const char* letters;
    const char* block;
    int32_t position;
    const char* token;
    int32_t after;
};

TEST(FindTokenAtPos, CutsTheWordAroundThePoint) {
    const TokenCase cases[] = {
        {"GM", "G01 X10", 3, "G01 ", 4},     // the word keeps its trailing blank
        {"GM", "g1x5", 1, "g1", 2},          // letters compared in upper case, cut in the block's case
        {"GM", "X10 Y5", 2, "X", 0},         // no valid letter before the point: up to the first letter
        {"X", "G1X-12.5Y3", 3, "X-12.5", 8}, // signs and points belong to the word
        {"GM", "N10 G1", 5, "G1", 6},        // the last word runs to the end of the block
        {"GM", "10 20", 1, "10 20", 5},      // no letter at all: the whole block
        {"GM", "G1 X5", 40, "G1 ", 3},       // a position beyond the block looks back from its end
    };
    for (const TokenCase& c : cases) {
        int32_t position = c.position;
        EXPECT_EQ(FindTokenAtPos(c.letters, c.block, position), c.token) << c.block << " @" << c.position;
        EXPECT_EQ(position, c.after) << c.block << " @" << c.position;
    }
}

TEST(FindTokenAtPos, EmptyBlockLeavesThePosition) {
    int32_t position = 7;
    EXPECT_EQ(FindTokenAtPos("GM", "", position), "");
    EXPECT_EQ(position, 7);
}

} // namespace
