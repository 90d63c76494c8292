// The machine debug command opens and closes "Mint I/O Debug" over the connected router's control.
#include "control/tests/support/MintRouterRig.h"
#include "controllers/MintDebugForm.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace {

// Finds the debug window by object name among all the application's widgets, hidden ones excluded,
// so the test needs no pointer to it. After each step the test compares this with the machine
// debug button's down state or checks that disconnecting closed the window.
bool MintDebugShown() {
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == "MintDebug" && w->isVisible()) return true;
    return false;
}

TEST(MintDebugWindow, TheMachineDebugCommandTogglesIt) {
    cvtest::RouterRig r;
    TBaseForm::DebugWindowMakers[11] = ShowMintDebug;
    ASSERT_TRUE(r.rig.Connect());
    r.rig.Core->ShowHideDebugMachine();
    EXPECT_TRUE(MintDebugShown());
    EXPECT_TRUE(r.rig.Main.Down[mcDebugMachineIO]);
    r.rig.Model.SetInput(3, true);
    r.rig.RunUntil([] { return false; }, 300);
    r.rig.Core->ShowHideDebugMachine();
    EXPECT_FALSE(MintDebugShown());
    EXPECT_FALSE(r.rig.Main.Down[mcDebugMachineIO]);
    r.rig.Core->ShowHideDebugMachine();
    r.rig.Core->ShowRealMachine(false, false);
    EXPECT_FALSE(MintDebugShown()) << "disconnecting closes it";
    // DebugWindowMakers is static and outlives the rig, so the entry is taken out again.
    TBaseForm::DebugWindowMakers.erase(11);
}

} // namespace
