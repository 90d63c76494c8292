// The controller families whose driver keeps a line of its own (router, FIFO Mint, Trio RS232 and
// Trio Ethernet), each on its simulator over a real pseudo-terminal or loopback socket, running a
// short program while the line misbehaves: the controller falls silent once its first move is taken,
// or answers a byte at a time with a pause after each. The Mint serial family has its own table of
// line faults (MintSerialRun_test); a line lost mid-move is followed on every README route.
#include "control/tests/support/RealMachineRig.h"
#include "control/tests/support/TrioMachine.h"
#include "controllers/ControllerDrivers.h"
#include "controllers/ControllerNexor.h"
#include "controllers/ControllerTRIO.h"
#include "controllers/LowLevelNew.h"
#include "core/WorkOffsets.h"
#include "peers/mintserial/MintSerialSim.h"
#include "peers/router/RouterSim.h"
#include "peers/trio/TrioSim.h"
#include "platform/app/Waits.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/win/PseudoTerminal.h"
#include "platform/win/SerialPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using TTarget = std::array<int32_t, 4>;

// One family's simulator behind the rig's machine, with the two faults switched on it.
struct TLine {
    virtual ~TLine() = default;
    virtual void SetSilent(bool On) = 0;
    virtual void SingleLateBytes() = 0;
};

// Starting a simulator on its line and making its answers come a byte at a time, late.
void StartOn(peers::TPtyPeer& Sim, win::TPseudoTerminal& Pty, bool& Ok) {
    Sim.Start(Pty);
    Ok = true;
}
void StartOn(peers::TrioSim& Sim, win::TPseudoTerminal& Pty, bool& Ok) {
    Ok = Sim.StartSerial(Pty);
}
void LateBytes(peers::RouterSim& Sim) {
    Sim.SetByteDelay(5);
}
void LateBytes(peers::MintSerialSim& Sim) {
    Sim.SetByteDelay(5);
}
void LateBytes(peers::TrioSim& Sim) {
    Sim.SetSerialPieces(1);
}

// The simulator on a pseudo-terminal mapped as the machine's port; the family's driver is taken off
// its row at the end.
template <class Sim> struct TSerialLine : TLine {
    win::TPseudoTerminal Pty;
    std::unique_ptr<Sim> Peer;
    int32_t Row;
    TSerialLine(cvtest::RealMachineRig& Rig, int32_t Com, int32_t ARow, std::unique_ptr<Sim> Made)
        : Row(ARow) {
        if (!Pty.Open() || !win::MapComPort(Com, Pty.SlaveName())) return;
        Rig.SetFileValue("Communications", "Com Port", std::to_string(Com));
        Rig.SetFileValue("Communications", "Mint File", "none");
        bool ok = false;
        StartOn(*Made, Pty, ok);
        if (ok) Peer = std::move(Made);
    }
    ~TSerialLine() override {
        if (Peer) Peer->Stop();
        RegisterControllerDriver(Row, nullptr);
    }
    void SetSilent(bool On) override { Peer->SetSilent(On); }
    void SingleLateBytes() override { LateBytes(*Peer); }
};

std::unique_ptr<TLine> RouterLine(cvtest::RealMachineRig& Rig) {
    RegisterNexorDriver();
    auto sim = std::make_unique<peers::RouterSim>(Rig.Model);
    sim->SetFeedFactor(20);
    return std::make_unique<TSerialLine<peers::RouterSim>>(Rig, 6, 2, std::move(sim));
}

std::unique_ptr<TLine> FifoLine(cvtest::RealMachineRig& Rig) {
    RegisterLowLevelNewDriver();
    peers::TMintSimConfig config;
    config.DataLength = false;
    config.HostMode = true;
    return std::make_unique<TSerialLine<peers::MintSerialSim>>(
        Rig, 6, 4, std::make_unique<peers::MintSerialSim>(Rig.Model, config));
}

std::unique_ptr<TLine> TrioSerialLine(cvtest::RealMachineRig& Rig) {
    RegisterTrioRS232Driver();
    return std::make_unique<TSerialLine<peers::TrioSim>>(Rig, 4, 3,
                                                         std::make_unique<peers::TrioSim>(Rig.Model));
}

struct TTrioEthernetLine : TLine {
    cvtest::TrioEthernetMachine Machine;
    explicit TTrioEthernetLine(cvtest::RealMachineRig& Rig) : Machine(Rig.Model) {}
    ~TTrioEthernetLine() override { Machine.Sim.Stop(); }
    void SetSilent(bool On) override { Machine.Sim.SetSilent(On); }
    void SingleLateBytes() override { Machine.Sim.SetSerialPieces(1); }
};

struct TFamily {
    const char* Name;
    const char* Machine;
    int32_t ControlType;
    // The core's program clock: room for the answers of a simulator on a busy test machine.
    double Scale;
    std::function<std::unique_ptr<TLine>(cvtest::RealMachineRig&)> Start;
    // The box that tells of a controller fallen silent, and how many dialogs carry that one report
    // (the serial Trio driver shows its time-out, then raises it as the link's error).
    const char* SilenceBox;
    size_t SilenceDialogs;
    // How long the driver tries before it gives a send up, on the program clock.
    uint32_t GiveUpMs;
};

std::unique_ptr<TLine> TrioEthernetLine(cvtest::RealMachineRig& Rig) {
    return std::make_unique<TTrioEthernetLine>(Rig);
}

enum TFault { fSilentMidRun, fSingleLateBytes };

struct LineFaults : ::testing::TestWithParam<std::tuple<TFamily, TFault>> {
    std::unique_ptr<cvtest::RealMachineRig> rig;
    std::unique_ptr<TLine> line;

    void SetUp() override {
        const TFamily& family = std::get<0>(GetParam());
        rig = std::make_unique<cvtest::RealMachineRig>(family.Machine, family.ControlType, -1);
        vcl::SetWaitScale(family.Scale);
        rig->Model.SetFeed(1e5);
        rig->Model.SetRapidFeed(1e5);
        // The one offset of zeros, whatever an earlier run in this root left behind.
        rig->Core->WorkOffsets->LoadFrom((cvtest::TestRoot() / "none.MOF").string(), "WORKOFFSETS");
        rig->Core->WorkOffsetChanged(nullptr, rig->Core->WorkOffsets->CurrentIndex());
        line = family.Start(*rig);
        ASSERT_TRUE(rig->Connect());
        // "Home All" in home mode, then auto mode.
        TMachLink& link = *rig->Link();
        link.SetMode(modeHome);
        ASSERT_TRUE(link.HomeAxis(axis_Z));
        ASSERT_TRUE(link.HomeAxis(axis_XY));
        link.SetMode(modeAuto);
    }
    void TearDown() override {
        if (rig && rig->Core->TheMachine) rig->Core->ShowRealMachine(false, false);
        line.reset();
        rig.reset();
    }
    std::vector<TTarget> Taken() const {
        std::vector<TTarget> targets;
        for (const peers::TModelMove& m : rig->Model.MovesTaken())
            targets.push_back(m.Target);
        return targets;
    }
    // Runs the program from the start; true once the run has ended.
    bool Run(cvtest::ScriptedDialogs& Dialogs, const std::function<void()>& AfterFirstMove = nullptr) {
        Dialogs.Message("You are about to run the real machine", vcl::mrYes);
        rig->Model.ClearMovesTaken();
        rig->Core->CycleStart();
        if (AfterFirstMove) {
            if (!rig->RunUntil([&] { return !Taken().empty() || rig->Core->CycleState() == csStopped; },
                               100000))
                return false;
            AfterFirstMove();
        }
        return rig->RunUntil([&] { return rig->Core->CycleState() == csStopped; }, 100000);
    }
};

TEST_P(LineFaults, OneMessageAtMostAndEveryMoveOnce) {
    const TFamily& family = std::get<0>(GetParam());
    const TFault fault = std::get<1>(GetParam());
    cvtest::ScriptedDialogs dialogs;
    rig->LoadProgram(rig->WriteProgram("STRAIGHT.FNC",
                                       "N10 G21 G90 G17\nN20 G0 X-10 Y-20 Z-5\nN30 G1 Z-12 F600\n"
                                       "N40 G1 X-60 Y-15\nN50 G1 X-35.5 Y-40\nN60 G0 Z-5\nN70 M30\n"));
    // The moves of a run on a sound line.
    ASSERT_TRUE(Run(dialogs));
    ASSERT_EQ(dialogs.Shown().size(), 1u) << dialogs.Shown().back().Text;
    const std::vector<TTarget> sound = Taken();
    ASSERT_EQ(sound.size(), 5u);
    ASSERT_TRUE(rig->RunUntil([&] { return rig->Model.Idle(); }));

    if (fault == fSingleLateBytes) {
        line->SingleLateBytes();
        ASSERT_TRUE(Run(dialogs));
        EXPECT_EQ(dialogs.Shown().size(), 2u) << dialogs.Shown().back().Text;
        EXPECT_EQ(Taken(), sound);
        EXPECT_NE(rig->Core->TheMachine, nullptr);
        return;
    }
    ASSERT_TRUE(Run(dialogs, [&] {
        for (size_t i = 0; i < family.SilenceDialogs; ++i)
            dialogs.Message(family.SilenceBox);
        line->SetSilent(true);
        // Nothing answers from here on, so nothing can answer late: the time-outs run faster.
        vcl::SetWaitScale(0.1);
    }));
    const size_t told = 2 + family.SilenceDialogs;
    ASSERT_TRUE(rig->RunUntil([&] { return dialogs.Shown().size() >= told; }, 100000));
    // Whatever was still on its way (the stop, a poll, the next send) adds no box: room for two
    // more sends given up.
    vcl::DelayKeepCursor(2 * family.GiveUpMs);
    EXPECT_EQ(dialogs.Shown().size(), told) << dialogs.Shown().back().Text;
    // What the controller took is the program's start, in order: nothing twice, nothing skipped.
    const std::vector<TTarget> taken = Taken();
    ASSERT_LE(taken.size(), sound.size());
    EXPECT_TRUE(std::equal(taken.begin(), taken.end(), sound.begin()));
    // The Ethernet link takes a silent controller for a lost one and releases the machine.
    if (TMachLink* link = rig->Link())
        if (auto* queued = dynamic_cast<TQueuedController*>(link->controller.get()))
            EXPECT_TRUE(queued->CommandFIFO.empty());
}

const TFamily kFamilies[] = {
    {"Router", "PANELROUTER", 2, 0.5, RouterLine, "No echo from the controller", 1, 2000},
    {"FifoMint", "FIFOMINT", 4, 0.5, FifoLine, "Could not find a Morvane machine", 1, 1000},
    {"TrioRS232", "WRENBENCH RS232", 3, 0.5, TrioSerialLine, "Major Timeout Problem sending", 2, 21000},
    {"TrioEthernet", "WRENBENCH", 100, 0.05, TrioEthernetLine, "Connection to the machine lost", 1, 5000},
};

INSTANTIATE_TEST_SUITE_P(EveryOwnLine, LineFaults,
                         ::testing::Combine(::testing::ValuesIn(kFamilies),
                                            ::testing::Values(fSilentMidRun, fSingleLateBytes)),
                         [](const ::testing::TestParamInfo<LineFaults::ParamType>& info) {
                             return std::string(std::get<0>(info.param).Name) +
                                    (std::get<1>(info.param) == fSilentMidRun ? "_SilentMidRun"
                                                                              : "_SingleLateBytes");
                         });

} // namespace
