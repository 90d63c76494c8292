// The 0M keypad's key records and places.
#include "fanuc/FanucOMTypes.h"

#include <gtest/gtest.h>

TEST(FanucOMTypes, KeyRecordsFromTheButtonMap) {
    // Each record is built from a button index alone, so the types, codes and address counts
    // checked below come from the button map.
    const TKeyRecValue cabd(19), lqp(21), seven(1), eob(18), reset(0);
    EXPECT_EQ(cabd.KeyType, fanucom::idAdrs);
    EXPECT_EQ(cabd.NumAdrs, 4);
    EXPECT_EQ(lqp.NumAdrs, 3);
    EXPECT_EQ(seven.Numb, 55);
    EXPECT_EQ(seven.Adrs[0], 79);
    EXPECT_EQ(eob.NumAdrs, 3);
    EXPECT_EQ(eob.Numb, 222);
    EXPECT_EQ(reset.Cntrl, 27);
    EXPECT_TRUE(seven.HasCode(79));
    EXPECT_FALSE(seven.HasCode(-1));
    EXPECT_STREQ(fanucom::BLHints[31], "Auxilary Graphics");
    EXPECT_STREQ(fanucom::BLHints[32], "Ouput, Start");
}

TEST(FanucOMTypes, KeypadPlaces) {
    // Columns are 36 apart with extra gaps of 15: key 4 stands four columns and two gaps right of
    // 8, at 182. Rows step by 35, but key 23 lies 50 below key 19, going from 175 to 225.
    const struct {
        int Key, Left, Top;
    } cases[] = {{0, 8, 35},
                 {4, 8 + 144 + 30, 35},
                 {5, 8 + 36 + 15, 70},
                 {13, 8 + 144 + 30, 105},
                 {18, 8 + 144 + 30, 140},
                 {19, 8 + 36 + 15, 175},
                 {23, 8, 225},
                 {32, 8 + 144 + 30, 260}};
    for (const auto& c : cases) {
        const fanucom::TKeyPlace at = fanucom::KeyPlace(c.Key);
        EXPECT_EQ(at.Left, c.Left) << c.Key;
        EXPECT_EQ(at.Top, c.Top) << c.Key;
    }
}
