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
constexpr double kDirY = -1; // the router's "Motor Direction Y": its Y counts run against the millimetres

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
        Model.AddPot({(kPot1X + (n - 1) * kPotSpacing) * kCountsPerMM, kPot1Y * kCountsPerMM * kDirY,
                      kPotZ * kCountsPerMM},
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
    bool usb = false, serial = false, pro = false;
    std::stringstream list(Simulators);
    for (std::string item; std::getline(list, item, ',');) {
        usb = usb || item == "mint";
        serial = serial || item == "mint-serial";
        pro = pro || item == "mint-7700";
    }
    if (!usb && !serial && !pro) return false;
    ControllerModel& model = MintSimulatorModel();
    static bool setUp = false;
    if (!setUp) SetUpRouter4100ATC(model);
    setUp = true;
    TMintScenario scenario = Router4100ATCScenario(usb || pro);
    if (pro) {
        // The ROUTER 7700 PRO: the same rack of pots, its own identity, firmware of a NextStep 52xx.
        model.SetIdentity(Router7700Pro, "SIM770/001");
        scenario.Build = 5200;
    } else {
        model.SetIdentity(Router4100ATC, "SIM410/001");
    }
    SimMintController::Install(model, scenario);
    return true;
}

} // namespace peers
