// A Mint ActiveX driver on the simulated control: the controller model, the scenario the simulated
// control answers with, a machine definition in memory, program files in a temporary folder and the
// messages and errors the driver sends to its owner.
#pragma once

#include "controllers/BasicController.h"
#include "core/Read_Machinedata_file.h"
#include "peers/controller/ControllerModel.h"
#include "peers/mintax/SimMintController.h"
#include "platform/app/Messages.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cvtest {

class MintRig {
public:
    MintRig();
    ~MintRig();

    peers::ControllerModel Model;
    peers::TMintScenario Scenario;
    TRead_Machinedata_file Data;
    std::filesystem::path Folder;        // holds the machine's Mint file and the compiled programs
    std::filesystem::path ProgramFolder; // the folder beside the program (CUTVANE_DATA_DIR)
    std::vector<vcl::UINT> Posted;       // messages to the owner, in order
    struct TError {
        std::string What, Details;
    };
    std::vector<TError> Errors;

    // Puts the simulated control in place with Scenario and makes the driver.
    template <typename TDriver> std::unique_ptr<TDriver> Make() {
        peers::SimMintController::Install(Model, Scenario);
        auto d = std::make_unique<TDriver>();
        Attach(*d);
        return d;
    }
    void Attach(TBasicController& Driver);
    peers::SimMintController& Sim() const { return *peers::SimMintController::Last; }
    // Creates an (empty) file in Folder.
    std::string Touch(const std::string& Name);
    // Processes messages for about Ms of program time.
    void Pump(uint32_t Ms = 20);
    // Processes messages until Done or LimitMs of program time.
    bool PumpUntil(const std::function<bool()>& Done, uint32_t LimitMs = 5000);
    int Count(vcl::UINT Message) const;
    int Idles() const { return Count(vcl::WM_USER + 1); }
    int Losses() const { return Count(vcl::WM_USER + 4); }

private:
    vcl::HWND FOwner = 0;
};

} // namespace cvtest
