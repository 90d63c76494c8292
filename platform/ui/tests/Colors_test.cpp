#include "platform/ui/Colors.h"

#include <QColor>
#include <gtest/gtest.h>

namespace {

using namespace vclui;

TEST(Colors, PlainColoursAreBgrAndKeepTheirLowBytes) {
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412);
    EXPECT_EQ(ColorToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(clNavy), QColor(0, 0, 128));
    EXPECT_EQ(ColorToQColor(RGB(1, 2, 3)), QColor(1, 2, 3));
    EXPECT_EQ(ColorToRGB(0x05123456), 0x123456); // a palette-index byte is no part of the colour
    EXPECT_EQ(QColorToColor(QColor(10, 20, 30)), RGB(10, 20, 30));
    EXPECT_EQ(ColorToQColor(clNone).alpha(), 0);
}

TEST(Colors, SystemColoursWithoutWindowSystemGiveTheClassicDesktop) {
    // This program runs with a QCoreApplication only.
    EXPECT_TRUE(IsSystemColor(clBtnShadow));
    EXPECT_FALSE(IsSystemColor(clWhite));
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(212, 208, 200));
    EXPECT_EQ(ColorToRGB(clBtnShadow), RGB(128, 128, 128));
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
    EXPECT_EQ(ColorToRGB(clInfoBk), RGB(255, 255, 225));
    EXPECT_EQ(ColorToRGB(clSystemColor | 0x7F), clBlack); // no such system colour
}

} // namespace
