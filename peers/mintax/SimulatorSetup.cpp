#include "peers/mintax/SimulatorSetup.h"

#include "core/ControllerTypes.h"
#include "peers/controller/ControllerModel.h"
#include "peers/mintax/SimMintController.h"

#include <sstream>

namespace peers {
namespace {

constexpr double kCountsPerMM = 400;
constexpr int kPots = 8;
constexpr double kPot1X = -60, kPot1Y = -380, kPotZ = -100, kPotSpacing = -40;

} // namespace

ControllerModel& MintSimulatorModel() {
    static ControllerModel model;
    return model;
}

void SetUpRouter4100ATC(ControllerModel& Model) {
    Model.SetIdentity(Router4100ATC, "SIM410/001");
    Model.SetATCFitted(true);
    Model.SetSecondLimits(true);
    Model.SetRapidFeed(100000);
    for (int n = 1; n <= kPots; ++n)
        Model.AddPot(
            {(kPot1X + (n - 1) * kPotSpacing) * kCountsPerMM, kPot1Y * kCountsPerMM, kPotZ * kCountsPerMM},
            n == 1 ? 0 : n);
    Model.SetSpindleTool(1);
}

TMintScenario Router4100ATCScenario(bool USB) {
    TMintScenario scenario;
    scenario.Build = 5500;
    scenario.USB = USB;
    scenario.SerialPort = 3;
    scenario.SerialBaud = 19200;
    // The host moves it in counts, so its axes are scaled one count to the unit; the laser scanner
    // sizes its captures by this factor.
    scenario.ScaleFactor = 1;
    return scenario;
}

bool InstallMintSimulators(const std::string& Simulators) {
    bool usb = false, serial = false;
    std::stringstream list(Simulators);
    for (std::string item; std::getline(list, item, ',');) {
        usb = usb || item == "mint";
        serial = serial || item == "mint-serial";
    }
    if (!usb && !serial) return false;
    ControllerModel& model = MintSimulatorModel();
    static bool setUp = false;
    if (!setUp) SetUpRouter4100ATC(model);
    setUp = true;
    SimMintController::Install(model, Router4100ATCScenario(usb));
    return true;
}

} // namespace peers
