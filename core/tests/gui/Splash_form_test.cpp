/*
 * Builds the splash form for several program names and checks which picture is hidden and how the
 * two labels are filled, placed and coloured.
 */
#include "core/Splash_form.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

TEST(Splash_form, TheMillingProgramShowsTheFirstPictureAnyOtherTheSecond) {
    struct TCase {
        const char* Program;
        bool First;
    };
    // Letter case and an ".exe" ending make no difference to the match, and an empty name falls to
    // the second picture.
    const TCase cases[] = {{"Cutvane6", true}, {"cutvane6.exe", true}, {"Serilink", false}, {"", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Program);
        TSplash_form splash(nullptr, c.Program);
        EXPECT_EQ(splash.ThePicture->isHidden(), !c.First);
        EXPECT_EQ(splash.ThePicture2->isHidden(), c.First);
        EXPECT_EQ(splash.VersionInfo->text(), "VERSION");
        EXPECT_EQ(splash.VersionInfo->y(), 155);
        EXPECT_EQ(splash.description->y(), 155 + 16);
        EXPECT_EQ(splash.description->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
}

} // namespace
