// "Scan from Laser" and "Lumetra 3D": usable only while "Machine" is down; they open the scanner
// window on the real-machine link and free it again, showing pressed while it exists.
#include "cam/ScanForm.h"
#include "control/ScanMachineLink.h"
#include "control/main_form3_2.h"
#include "control/tests/support/MainWindowTesting.h"
#include "controllers/tests/support/ModelDriver.h"
#include "core/NetUtils.h"
#include "peers/controller/ControllerModel.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>

#include <gtest/gtest.h>

namespace {

class ScannerCommand : public cvtest::MainWindowTest {};

TEST_F(ScannerCommand, TheScannerFollowsTheMachineButton) {
    Start();
    QAction* menu = Cmd("MenuScanLaser");
    QAction* button = Cmd("ScanFromLaserButt");
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(menu->isEnabled());
    EXPECT_FALSE(button->isEnabled());

    peers::ControllerModel model;
    cvtest::ModelDriver::Install(100, model, TControllerFamily::TrioEthernet);
    ASSERT_TRUE(Click("Mach_output"));
    ASSERT_TRUE(Cmd("Mach_output")->isChecked());
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(button->isEnabled());

    // A controller the scanner cannot drive: the window opens and says so, and its settings stay.
    NetUtil->MainIni->WriteFloat("Laser", "Scan Feed", 1234);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("You must be connected to the latest USB NextMove ST control card");
        ASSERT_TRUE(Click("ScanFromLaserButt"));
    }
    ASSERT_NE(form->Scanner(), nullptr);
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(menu->isChecked());
    ASSERT_TRUE(Click("MenuScanLaser"));
    EXPECT_EQ(form->Scanner(), nullptr);
    EXPECT_FALSE(button->isChecked());
    EXPECT_DOUBLE_EQ(NetUtil->MainIni->ReadFloat("Laser", "Scan Feed", 0), 1234);

    // A Trio: the scanner opens on the controller (location 66) and closes it when freed.
    TLinkScanMachine::IsTrioDriver = [](const TBasicController&) { return true; };
    ASSERT_TRUE(Click("ScanFromLaserButt"));
    ASSERT_NE(form->Scanner(), nullptr);
    EXPECT_TRUE(form->Scanner()->SettingsLoaded());
    EXPECT_TRUE(cvtest::WaitFor([&] { return model.Comms(66) == 1; }, 5000));
    EXPECT_TRUE(cvtest::SaveScreenshot(*form, "ScannerCommand"));
    ASSERT_TRUE(Click("ScanFromLaserButt"));
    EXPECT_EQ(form->Scanner(), nullptr);
    EXPECT_TRUE(cvtest::WaitFor([&] { return model.Comms(66) == 0; }, 5000));
    TLinkScanMachine::IsTrioDriver = nullptr;

    // The M code times of the test machine are a hundredth of real ones: let the view's teardown
    // settle before the spindle stop on the way out is timed.
    cvtest::WaitFor([] { return false; }, 1000);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Do you really want to disconnect from the Milling Machine", vcl::mrYes);
        ASSERT_TRUE(Click("Mach_output"));
    }
    EXPECT_FALSE(menu->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    cvtest::ModelDriver::Uninstall(100);
}

} // namespace
