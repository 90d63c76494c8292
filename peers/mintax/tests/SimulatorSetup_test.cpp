// The simulated Mint controller is registered only when the CUTVANE_SIMULATORS list names it.
#include "peers/controller/ControllerModel.h"
#include "peers/mintax/SimMintController.h"
#include "peers/mintax/SimulatorSetup.h"
#include "platform/devices/MintController.h"

#include <gtest/gtest.h>

namespace {

// Each case starts from an empty registration, installs from one list and tries both links.
// "minty" shows that a list item must match whole, and "trio,mint-serial" that a name is found
// behind a comma.
TEST(MintSimulatorSetup, OnlyANamedSimulatorIsRegistered) {
    const struct {
        const char* List;
        bool Registered, USB;
    } cases[] = {{"", false, false},
                 {"trio", false, false},
                 {"minty", false, false},
                 {"mint", true, true},
                 {"trio,mint-serial", true, false}};
    for (const auto& c : cases) {
        // Registration outlives a loop pass, so without this a case expecting none would still see
        // the previous case's simulator.
        peers::SimMintController::Uninstall();
        EXPECT_EQ(peers::InstallMintSimulators(c.List), c.Registered) << c.List;
        EXPECT_EQ(dev::MintControllerRegistered(), c.Registered) << c.List;
        if (!c.Registered) continue;
        auto control = dev::CreateMintController(dev::TMintEdition::e5852);
        ASSERT_NE(control, nullptr);
        int32_t build = 0;
        control->SetUSBControllerLink(2);
        EXPECT_EQ(control->AAABuild(build), c.USB) << c.List;
        // Both registered cases answer here, as the scenario sets COM3 and 19200 baud with or
        // without USB.
        control->SetNextMoveSTLink(2, 3, 19200, true);
        EXPECT_TRUE(control->AAABuild(build)) << "the serial link answers on COM3 at 19200";
        EXPECT_EQ(build, 5500);
        int32_t high = 0;
        EXPECT_TRUE(control->Get_NVLong(5, high));
        // Dividing and multiplying by ten drops the last digit: 1234 would match a stored 123.
        EXPECT_EQ(high * 10, static_cast<int32_t>(Router4100ATC) / 10 * 10);
    }
    peers::SimMintController::Uninstall();
}

} // namespace
