/*
 * Sets up a simulated controller on a local port and collects what a driver under test does with
 * it. The constructor writes the program folder, starts the simulator and fills the machine
 * definition; a test then attaches its driver and connects to Address. WaitFor runs the message
 * loop while the driver and simulator talk, after which Posted, Errors and Requests show the
 * outcome. An attached driver points at Data and calls back into the rig, so it must be destroyed
 * first.
 */
#include "TrioRig.h"

#include "controllers/BasicController.h"
#include "platform/app/Application.h"
#include "platform/app/Waits.h"
#include "platform/testing/TestRoot.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace cvtest {

TrioRig::TrioRig(peers::TTrioSimConfig Config, double WaitScale) : ProgramFolder(MakeTempDir("program")) {
    vcl::SetWaitScale(WaitScale);
    setenv("CUTVANE_DATA_DIR", ProgramFolder.c_str(), 1);
    // The folder has to exist before the two files are written, because an ofstream does not
    // create directories and would fail without an exception.
    std::filesystem::create_directories(ProgramFolder / "triocode");
    WriteVersionFile("12\n");
    std::ofstream(ProgramFolder / "triocode" / "Mill.mpv3prj") << "placeholder\n";
    Sim = std::make_unique<peers::TrioSim>(Model, Config);
    // Port 0 lets the system choose a free port, so rigs do not collide; Address reads the chosen
    // one back.
    Sim->Listen(0);
    Owner = vcl::AllocateHWnd([this](vcl::TMessage& m) { Posted.push_back(m.Msg); });
    TFeed& f = Data.Feed;
    f.MMPerStepX = f.MMPerStepY = f.MMPerStepZ = 100;
    f.MMPerStepF = 100;
    f.Maximum_Rate_X = 6000;
    f.Maximum_Rate_Z = 3000;
    f.AccelJog = 20;
    f.AccelProgram = 50;
    TMachine_Capability& c = Data.Machine_Capability;
    c.Travel_X1_pos = 500, c.Travel_X1_neg = -10, c.Travel_Y1_pos = 300, c.Travel_Y1_neg = -10;
    c.Travel_Z1_pos = 10, c.Travel_Z1_neg = -120;
    c.Travel_X2_pos = 400, c.Travel_X2_neg = -5, c.Travel_Y2_pos = 250, c.Travel_Y2_neg = -5;
    c.Travel_Z2_pos = 5, c.Travel_Z2_neg = -100;
    Data.SetSecondLimits(false);
    Data.Home.Feed = 1200;
    Data.Tool_Change.TCHeightAdjust = 1.5;
}

TrioRig::~TrioRig() {
    Sim->Stop();
    vcl::DeallocateHWnd(Owner);
    vcl::SetWaitScale(1.0);
    unsetenv("CUTVANE_DATA_DIR");
}

std::string TrioRig::Address() const {
    return "127.0.0.1:" + std::to_string(Sim->Port());
}

void TrioRig::WriteVersionFile(const std::string& Text) {
    // Truncating replaces the earlier version text, so a test can change the version after the
    // constructor has written 12.
    std::ofstream(ProgramFolder / "triocode" / "version.txt", std::ios::trunc) << Text;
}

void TrioRig::Attach(TBasicController& d) {
    d.ownerHandle = Owner;
    d.machineData = &Data;
    d.MaxSpindleSpeed = 24000;
    d.MinSpindleSpeed = 6000;
    d.SetErrorNotify([this](void*, int32_t, const std::string&, const std::string& msg, const std::string&) {
        Errors.push_back(msg);
    });
}

int TrioRig::Count(vcl::UINT Message) const {
    return static_cast<int>(std::count(Posted.begin(), Posted.end(), Message));
}

std::vector<std::string> TrioRig::Requests(const std::string& Prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : Sim->Log())
        if (line.starts_with(Prefix)) out.push_back(line);
    return out;
}

bool TrioRig::WaitFor(const std::function<bool()>& Done, uint32_t RealMs) {
    // The limit runs on the steady clock, so the wait scale does not shorten or stretch RealMs.
    // Done is tested first, so a condition that already holds returns true without processing
    // messages.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(RealMs);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        vcl::ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace cvtest
