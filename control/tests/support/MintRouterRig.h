// The core on the shipped ROUTER 4100 ATC, its model drivers on their rows of the driver table and the
// simulated Mint control in place of the vendor's, over the rig's controller model.
#pragma once

#include "RealMachineRig.h"
#include "controllers/ControllerDrivers.h"
#include "controllers/NextStepModels.h"
#include "peers/mintax/SimMintController.h"
#include "peers/mintax/SimulatorSetup.h"
#include "platform/testing/TestRoot.h"

#include <filesystem>
#include <string>
#include <vector>

namespace cvtest {

// The core on the shipped definition, the model driver of its control type on its row.
class RouterRig {
public:
    explicit RouterRig(bool USB = true, int BufferSize = 201) : rig("ROUTER 4100 ATC", 11, -1) {
        std::filesystem::copy_file(cvtest::ShippedDataDir() / "ConfigM" / "ROUTER 4100 ATC.ini",
                                   rig.MachineFile(), std::filesystem::copy_options::overwrite_existing);
        rig.Core->MachineParamsChanged();
        peers::SetUpRouter4100ATC(rig.Model);
        peers::TMintScenario scenario = peers::Router4100ATCScenario(USB);
        scenario.BufferSize = BufferSize;
        peers::SimMintController::Install(rig.Model, scenario);
        RegisterNextStepModels();
    }
    ~RouterRig() {
        rig.Core->ShowRealMachine(false, false);
        peers::SimMintController::Uninstall();
        for (int32_t row : {9, 10, 11, 12})
            RegisterControllerDriver(row, nullptr);
    }
    peers::SimMintController& Sim() const { return *peers::SimMintController::Last; }
    // The moves the control was asked to queue, in order.
    std::vector<std::string> Moves() const {
        std::vector<std::string> moves;
        for (const std::string& c : Sim().Calls)
            if (c.rfind("VectorA(", 0) == 0 || c.rfind("CircleA(", 0) == 0) moves.push_back(c);
        return moves;
    }
    RealMachineRig rig;
};

} // namespace cvtest
