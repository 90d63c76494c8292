// A Trio controller simulated on a loopback port, a machine definition, the installed controller
// program's version file and a message handle that records what the driver posts.
#pragma once

#include "core/Read_Machinedata_file.h"
#include "peers/trio/TrioSim.h"
#include "platform/app/Messages.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBasicController;

namespace cvtest {

class TrioRig {
public:
    explicit TrioRig(peers::TTrioSimConfig Config = {}, double WaitScale = 0.02);
    ~TrioRig();

    // "127.0.0.1:<port>" of the simulator.
    std::string Address() const;
    void WriteVersionFile(const std::string& Text);
    void Attach(TBasicController& Driver);
    int Count(vcl::UINT Message) const;
    // Requests the simulator received that begin with Prefix.
    std::vector<std::string> Requests(const std::string& Prefix) const;
    // Waits on the program clock, processing messages, until Done holds; false on time-out.
    bool WaitFor(const std::function<bool()>& Done, uint32_t RealMs = 5000);

    peers::ControllerModel Model;
    std::unique_ptr<peers::TrioSim> Sim;
    TRead_Machinedata_file Data;
    std::filesystem::path ProgramFolder;
    std::vector<vcl::UINT> Posted;
    std::vector<std::string> Errors;
    vcl::HWND Owner = 0;
};

} // namespace cvtest
