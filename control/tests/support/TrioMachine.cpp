/*
 * Puts a simulated controller on driver row 100 for the object's lifetime, and separately loads a
 * sample program with its work offsets into a rig. The simulator must be listening before its port
 * is read, as port 0 lets the system choose one.
 */
#include "TrioMachine.h"

#include "RealMachineRig.h"
#include "controllers/ControllerDrivers.h"
#include "controllers/ControllerTrioMotion.h"
#include "core/WorkOffsets.h"
#include "platform/testing/TestRoot.h"

#include <fstream>
#include <iterator>

namespace cvtest {

TrioEthernetMachine::TrioEthernetMachine(peers::ControllerModel& Model) : Sim(Model) {
    FListening = Sim.Listen(0);
    const std::string address = "127.0.0.1:" + std::to_string(Sim.Port());
    RegisterControllerDriver(100, [address] {
        auto d = std::make_unique<TControllerTrioMotion>();
        d->ControllerAddress = address;
        return d;
    });
}

TrioEthernetMachine::~TrioEthernetMachine() {
    RegisterControllerDriver(100, nullptr);
}

void LoadBracket(RealMachineRig& Rig, const std::string& Sample) {
    std::ifstream in(ShippedDataDir() / "samples" / Sample);
    // A sample that cannot be opened gives an empty text, not an error here.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Rig.LoadProgram(Rig.WriteProgram(Sample, text));
    Rig.Core->WorkOffsets->LoadFrom((ShippedDataDir() / "AllOffsets.MOF").string(), "WORKOFFSETS");
    // Comes after LoadFrom so that the core is told of the index current in the loaded table.
    Rig.Core->WorkOffsetChanged(nullptr, Rig.Core->WorkOffsets->CurrentIndex());
}

} // namespace cvtest
