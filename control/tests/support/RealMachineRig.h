// The control core on a machine of its own (a copy of the link tests' machine definition under a chosen
// name and control type) with the simulated controller behind ModelDriver on a row of the driver table.
#pragma once

#include "CoreTesting.h"
#include "controllers/CommsLocations.h"
#include "controllers/MachLink.h"
#include "peers/controller/ControllerModel.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace cvtest {

class ModelDriver;

// The errors a machine reported, in order.
struct LinkErrorLog {
    std::vector<std::string> Strings, Messages, Details;
    void Attach(TBasicMachine& m) {
        m.OnError() = [this](void*, int32_t, const std::string& s, const std::string& msg,
                             const std::string& d) {
            Strings.push_back(s);
            Messages.push_back(msg);
            Details.push_back(d);
        };
    }
};

class RealMachineRig : public CoreRig {
public:
    // DriverRow -1 puts no driver on the table.
    RealMachineRig(const std::string& Machine = "MODEL MILL", int32_t ControlType = 9, int32_t DriverRow = 9,
                   TControllerFamily Family = TControllerFamily::MintActiveX912);
    ~RealMachineRig();

    peers::ControllerModel Model;
    std::filesystem::path MachineFolder;

    // The active machine's definition file, and one value of it as it stands on disk.
    std::filesystem::path MachineFile() const;
    std::string FileValue(const std::string& Section, const std::string& Key) const;
    // Changes the file, then reloads the definition.
    void SetFileValue(const std::string& Section, const std::string& Key, const std::string& Value);
    void PutDriverOn(int32_t Row, TControllerFamily Family = TControllerFamily::MintActiveX912);
    // The machine as it ships: a copy of the shipped data folder (machine list, definitions, Mint
    // programs, offsets, samples) in place of the link tests' definition.
    void UseShippedData();
    std::filesystem::path DataFolder;

    // "Machine" down without asking; true when connected.
    bool Connect();
    TMachLink* Link() const;
    ModelDriver* Driver() const;
    // Homed and in auto mode, ready to run.
    void MakeReady();
    // Processes messages until Done or LimitMs of wall time.
    bool RunUntil(const std::function<bool()>& Done, int LimitMs = 10000);

private:
    std::vector<int32_t> FRows;
    std::string FMachine;
    std::filesystem::path FFile;
};

} // namespace cvtest
