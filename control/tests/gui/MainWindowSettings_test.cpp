// The main window's check marks that the settings file keeps, as a user meets them: unticked through
// the menus, the program ended with File > Exit, and started again.
#include "control/tests/support/MainWindowTesting.h"

#include "control/base.h"
#include "platform/testing/Artifacts.h"

namespace {

class MainWindowSettings : public cvtest::MainWindowTest {};

// "Program Pre-Scan" (File) and "Cycle Expansion" (View) come back as the user left them, either way.
TEST_F(MainWindowSettings, CheckMarksComeBackAsTheUserLeftThem) {
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked);
        Start();
        for (const char* command : {"MenuPreParse", "MenuCycleExpansion"}) {
            if (Cmd(command)->isChecked() != ticked) ClickMenuItem(command);
            ASSERT_TRUE(cvtest::WaitFor([&] { return Cmd(command)->isChecked() == ticked; }, 5000))
                << command;
        }
        ExitThroughTheFileMenu();

        Start();
        EXPECT_EQ(Cmd("MenuPreParse")->isChecked(), ticked);
        EXPECT_EQ(Cmd("MenuCycleExpansion")->isChecked(), ticked);
        EXPECT_EQ(BaseForm->ShowCycleExpansion, ticked) << "the core shows expanded cycles as the mark says";
        cvtest::SaveScreenshot(*form, ticked ? "settings_ticked" : "settings_unticked");
        ExitThroughTheFileMenu();
    }
}

} // namespace
