/*
 * Builds the surroundings a driver needs and records what it sends back. The constructor fills
 * Data, the identity and the temporary folders; Make installs the simulated control and hands the
 * new driver to Attach. From then on messages land in Posted and errors in Errors, which tests
 * read after Pump or PumpUntil has run the message loop. The driver keeps a pointer to Data and a
 * callback into the rig, so the rig must outlive it.
 */
#include "MintRig.h"

#include "platform/app/Application.h"
#include "platform/app/Waits.h"
#include "platform/devices/MintController.h"
#include "platform/testing/TestRoot.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace cvtest {

MintRig::MintRig() : Folder(MakeTempDir("mint")), ProgramFolder(MakeTempDir("program")) {
    setenv("CUTVANE_DATA_DIR", ProgramFolder.c_str(), 1);
    // The wait scale and the environment variable belong to the whole process, so the destructor
    // has to undo both.
    vcl::SetWaitScale(0.05);
    FOwner = vcl::AllocateHWnd([this](vcl::TMessage& m) { Posted.push_back(m.Msg); });
    Model.SetIdentity(Router4100ATC, "AB1234/567");
    TFeed& f = Data.Feed;
    f.MMPerStepX = f.MMPerStepY = f.MMPerStepZ = 400;
    f.MMPerStepIV = 80;
    f.MMPerStepF = 400;
    f.Maximum_Rate_X = 3000;
    f.ContourAngle = 20;
    f.MaxContourAngle = 60;
    f.CreepFactor = 2;
    TMachine_Capability& c = Data.Machine_Capability;
    c.Travel_X1_pos = 500, c.Travel_X1_neg = -10, c.Travel_Y1_pos = 300, c.Travel_Y1_neg = -10;
    c.Travel_Z1_pos = 10, c.Travel_Z1_neg = -120;
    c.Travel_X2_pos = 400, c.Travel_X2_neg = -5, c.Travel_Y2_pos = 250, c.Travel_Y2_neg = -5;
    c.Travel_Z2_pos = 5, c.Travel_Z2_neg = -100;
    Data.SetSecondLimits(false);
    Data.Tool_Change.TCHeightAdjust = 1.5;
    Data.Communications.Mint_File = (Folder / "router.mnt").string();
}

MintRig::~MintRig() {
    peers::SimMintController::Uninstall();
    vcl::DeallocateHWnd(FOwner);
    vcl::SetWaitScale(1.0);
    unsetenv("CUTVANE_DATA_DIR");
}

void MintRig::Attach(TBasicController& d) {
    d.ownerHandle = FOwner;
    d.machineData = &Data;
    d.mintFile = Data.Communications.Mint_File;
    d.MaxSpindleSpeed = 24000;
    d.MinSpindleSpeed = 6000;
    d.SetErrorNotify(
        [this](void*, int32_t, const std::string& what, const std::string&, const std::string& details) {
            Errors.push_back({what, details});
        });
}

std::string MintRig::Touch(const std::string& Name) {
    const std::filesystem::path p = Folder / Name;
    std::ofstream(p) << "placeholder\n";
    return p.string();
}

void MintRig::Pump(uint32_t Ms) {
    vcl::Delay(Ms);
    vcl::ProcessMessages();
}

// Done is tested before the clock, so a condition that already holds succeeds even with LimitMs at
// 0, and one met by the last Pump still counts when that Pump ran past the limit.
bool MintRig::PumpUntil(const std::function<bool()>& Done, uint32_t LimitMs) {
    const uint64_t end = vcl::GetTickCount64() + LimitMs;
    while (!Done()) {
        if (vcl::GetTickCount64() > end) return false;
        Pump(5);
    }
    return true;
}

int MintRig::Count(vcl::UINT Message) const {
    return static_cast<int>(std::count(Posted.begin(), Posted.end(), Message));
}

} // namespace cvtest
