// "Search for machine . . ." on the sample machine: the finder runs modally, finds the simulated Mint
// card and its port goes into the machine definition and its file.
#include "control/tests/support/MainWindowTesting.h"
#include "controllers/MintFind.h"
#include "core/MachineFile.h"
#include "core/Read_Machinedata_file.h"
#include "peers/controller/ControllerModel.h"
#include "peers/mintserial/MintSerialSim.h"
#include "platform/ui/ShowModal.h"
#include "platform/win/PseudoTerminal.h"
#include "platform/win/Registry.h"
#include "platform/win/SerialPort.h"

#include <QDir>

namespace {

// Puts a simulated Mint card on a pseudo terminal mapped as a COM port, lets the modal finder
// search for it, and follows the port number into memory and the file. The serial key must be
// emptied, the port mapped and the simulator started before the search command, which blocks in
// the modal hook until a port is found or the wait runs out.
struct Searchformachine : cvtest::MainWindowTest {};

TEST_F(Searchformachine, TheFoundPortGoesIntoTheMachineFile) {
    Start();
    vcl::SetWaitScale(1.0);
    {
        win::TRegistry reg(win::HKEY_LOCAL_MACHINE);
        // Deleted and created afresh, so that ports left from before cannot be found instead.
        reg.DeleteKey(win::kSerialCommKey);
        ASSERT_TRUE(reg.OpenKey(win::kSerialCommKey, true));
    }
    win::TPseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    ASSERT_TRUE(win::MapComPort(7, pty.SlaveName()));
    peers::ControllerModel model;
    peers::TMintSimConfig config;
    config.DataLength = false;
    config.StatusByteAnswers = false;
    config.HostMode = true;
    config.VersionReply = "vn2.10 Morvane host";
    peers::MintSerialSim sim(model, config);
    sim.Start(pty);

    bool machineOffDuring = false;
    // The hook takes the place of the dialog's modal loop, so it must show the finder itself and
    // return the result.
    auto previous = vclui::SetModalHook([&](QDialog& dialog) {
        auto& finder = dynamic_cast<TMintFindForm&>(dialog);
        EXPECT_TRUE(finder.Automatic);
        machineOffDuring = !Cmd("Mach_output")->isEnabled();
        finder.show(); // the first paint starts the search
        cvtest::WaitFor([&] { return finder.MachineComPort != -1; }, 10000);
        QDir().mkpath(CV_ARTIFACT_DIR);
        finder.grab().save(QString(CV_ARTIFACT_DIR) + "/searchformachine.png");
        return static_cast<int>(QDialog::Accepted);
    });
    form->SearchformachineClick();
    // Put back at once, because the hook captures locals of this test.
    vclui::SetModalHook(previous);
    sim.Stop();
    EXPECT_TRUE(machineOffDuring);
    EXPECT_TRUE(Cmd("Mach_output")->isEnabled());
    EXPECT_EQ(BaseForm->MachData->Communications.Com_Port, 7);
    vcl::TIniFile file(ActiveMachineFile());
    EXPECT_EQ(file.ReadString("Communications", "Com Port", ""), "7");
}

} // namespace
