// The control core on BENCHMINT: a Mint card of control type 6 on RS232, simulated on a
// pseudo-terminal mapped as COM1, with the faults a serial line shows.
#include "control/tests/support/RealMachineRig.h"
#include "controllers/Controller.h"
#include "controllers/ControllerDrivers.h"
#include "controllers/LowLevel.h"
#include "core/WorkOffsets.h"
#include "interpreter/tests/support/BlockTrace.h"
#include "peers/mintserial/MintSerialSim.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/win/PseudoTerminal.h"
#include "platform/win/SerialPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

namespace {

using cvtest::RealMachineRig;

// The moves of a program on BENCHMINT, in order, as the card takes them.
std::vector<std::string> ExpectedMoves(const std::string& Program = "BRACKET") {
    std::ifstream in(cvtest::FixtureDir() / ("BENCHMINT_" + Program + ".moves"));
    std::vector<std::string> moves;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) moves.push_back(line);
    return moves;
}

// The program clock of the runs against a card that answers: four times as fast as the wall clock.
constexpr double kRunScale = 0.25;
// The program clock while a silent card's time-outs are waited out: ten times as fast.
constexpr double kSilentScale = 0.1;

struct MintRun : ::testing::Test {
    std::unique_ptr<RealMachineRig> rig;
    win::TPseudoTerminal pty;
    std::unique_ptr<peers::MintSerialSim> sim;

    void SetUp() override {
        peers::TMintSimConfig config;
        config.HostMode = true;
        Bring(6, config);
    }
    // BENCHMINT as a card of the control type, simulated on a pseudo-terminal mapped as COM1.
    void Bring(int32_t ControlType, const peers::TMintSimConfig& Config) {
        if (sim) sim->Stop();
        sim.reset();
        rig.reset();
        pty.Close();
        RegisterMintSerialDrivers();
        rig = std::make_unique<RealMachineRig>("BENCHMINT", ControlType, -1);
        // A resend after a late answer moves the machine twice, as on a real line: the scale leaves
        // the card room to answer in time on a busy test machine (the resend time-out is 1000 ms of
        // the program clock, here 250 real ms).
        vcl::SetWaitScale(kRunScale);
        // The card moves five times as fast as the model's default, so that a run at this scale
        // takes no longer in real time than the moves are worth watching.
        rig->Model.SetFeed(5000);
        rig->Model.SetRapidFeed(50000);
        ASSERT_TRUE(pty.Open());
        ASSERT_TRUE(win::MapComPort(1, pty.SlaveName()));
        rig->SetFileValue("Communications", "Com Port", "1");
        rig->SetFileValue("Communications", "Baud rate", "19200");
        rig->SetFileValue("Communications", "Stop Bits", "2");
        rig->SetFileValue("Communications", "Polling Delay", "2");
        rig->SetFileValue("Communications", "Mint File",
                          (cvtest::ShippedDataDir() / "Mint" / "benchmint.mnt").string());
        sim = std::make_unique<peers::MintSerialSim>(rig->Model, Config);
        sim->Start(pty);
    }
    void TearDown() override {
        sim->Stop();
        rig.reset();
        for (int row : {0, 5, 6})
            RegisterControllerDriver(row, nullptr);
        TMachLink::MintProgramCheck = nullptr;
    }
    // The moves the card took, in order.
    std::vector<std::string> Moves() const {
        std::vector<std::string> moves;
        for (const std::string& a : sim->Accepted())
            if (a.rfind("VA ", 0) == 0 || a.rfind("MA 6", 0) == 0 || a.rfind("CA ", 0) == 0)
                moves.push_back(a);
        return moves;
    }
    void StartBracket() {
        std::ifstream in(cvtest::ShippedDataDir() / "samples" / "BRACKET.FNC");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string first = "N10 G21 G90 G17 G40 G49 G80";
        if (text.find(first) != std::string::npos)
            text.replace(text.find(first), first.size(), "N10 G21 G90 G17\nN15 G40 G49 G80");
        Start("BRACKET.FNC", text);
    }
    // Lines, two arcs, a rapid: the short program of the fault rows.
    void StartShort() {
        Start("SHORT.FNC", "N10 G21 G90 G17\nN20 G0 X10 Y10 Z5\nN30 G1 Z-1 F500\nN40 G1 X40\n"
                           "N50 G2 X50 Y20 I0 J10\nN60 G1 Y40\nN70 G3 X40 Y50 I-10 J0\nN80 G1 X10\n"
                           "N90 G0 Z5\nN100 M30\n");
    }
    void Start(const std::string& name, const std::string& text) {
        rig->LoadProgram(rig->WriteProgram(name, text));
        rig->Core->WorkOffsets->LoadFrom((cvtest::ShippedDataDir() / "AllOffsets.MOF").string(),
                                         "WORKOFFSETS");
        rig->Core->WorkOffsetChanged(nullptr, rig->Core->WorkOffsets->CurrentIndex());
        rig->Core->CycleStart();
    }
};

TEST_F(MintRun, ChecksTheProgramConnectsAndRunsTheBracket) {
    ASSERT_TRUE(rig->Connect());
    TMachLink* link = rig->Link();
    ASSERT_NE(link, nullptr);
    EXPECT_NE(dynamic_cast<TControllerNewCommsNewChip*>(link->controller.get()), nullptr);
    EXPECT_NE(link->MintChipVersion.find("vn"), std::string::npos);
    rig->MakeReady();
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("You are about to run the real machine", vcl::mrYes);
    sim->ClearLog();
    StartBracket();
    rig->RunMessages(60);
    EXPECT_EQ(rig->Core->CycleState(), csStopped);
    EXPECT_EQ(Moves(), ExpectedMoves());
    // Stopping the card's line releases "Machine".
    sim->Stop();
    pty.Close();
    ASSERT_TRUE(rig->RunUntil([&] { return rig->Core->TheMachine == nullptr; }));
}

// The older cards: type 5 (no length character, the low level waiting on the port) and type 0 (its
// program's "2.0/" version), each through the core from "Machine" to the end of the program.
TEST_F(MintRun, TypesZeroAndFiveRunTheShortProgram) {
    for (const int32_t type : {0, 5}) {
        SCOPED_TRACE(type);
        peers::TMintSimConfig config;
        config.HostMode = true;
        config.DataLength = false;
        if (type == 0) {
            config.VersionReply = "vnMINT 2.0/Morvane host";
            config.CommandLineVersion = "MINT Version 2.0/3";
        }
        Bring(type, config);
        ASSERT_TRUE(rig->Connect());
        TMachLink* link = rig->Link();
        ASSERT_NE(link, nullptr);
        if (type == 0)
            EXPECT_NE(dynamic_cast<TControllerNewComms*>(link->controller.get()), nullptr);
        else
            EXPECT_TRUE(dynamic_cast<TController*>(link->controller.get()) != nullptr &&
                        dynamic_cast<TControllerNewComms*>(link->controller.get()) == nullptr &&
                        dynamic_cast<TControllerNewCommsNewChip*>(link->controller.get()) == nullptr);
        rig->MakeReady();
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("You are about to run the real machine", vcl::mrYes);
        sim->ClearLog();
        StartShort();
        rig->RunMessages(60);
        EXPECT_EQ(rig->Core->CycleState(), csStopped);
        EXPECT_EQ(Moves(), ExpectedMoves("SHORT"));
        sim->Stop();
        pty.Close();
        ASSERT_TRUE(rig->RunUntil([&] { return rig->Core->TheMachine == nullptr; }));
    }
}

// A line fault from the start of the run, or the line closed after the third move.
struct TFaultRow {
    const char* Name;
    std::function<void(peers::MintSerialSim&)> Arm; // re-armed every half second while the run goes on
    bool Ends;                                      // the run ends early (box scripted, run stopped)
    std::vector<const char*> Boxes;                 // the boxes that end it
    bool Lost;                                      // "Machine" is released
};

void PrintTo(const TFaultRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class MintFaults : public MintRun, public ::testing::WithParamInterface<TFaultRow> {};

TEST_P(MintFaults, EveryMoveOnceAndTheFailureEndsAsItShould) {
    const TFaultRow& row = GetParam();
    ASSERT_TRUE(rig->Connect());
    rig->MakeReady();
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("You are about to run the real machine", vcl::mrYes);
    for (const char* box : row.Boxes)
        dialogs.Message(box);
    // A second output beside the card sees every block the core hands on.
    cvtest::OutputLog handed;
    rig->AddOutput(oGeneric, handed);
    sim->ClearLog();
    bool closed = false;
    vcl::TTimer fault;
    fault.SetInterval(row.Lost ? 20 : 500);
    fault.OnTimer = [&](void*) {
        if (row.Lost && !closed && Moves().size() >= 3) {
            closed = true;
            sim->Stop();
            pty.Close();
        } else if (!row.Lost) {
            row.Arm(*sim);
        }
    };
    StartShort();
    rig->RunMessages(60);
    fault.SetEnabled(false);
    EXPECT_EQ(rig->Core->CycleState(), csStopped);
    const auto moves = Moves(), all = ExpectedMoves("SHORT");
    ASSERT_LE(moves.size(), all.size());
    // Never a move twice, never one skipped: what the card took is the program's start, in order.
    EXPECT_TRUE(std::equal(moves.begin(), moves.end(), all.begin()));
    if (row.Ends)
        EXPECT_LT(moves.size(), all.size());
    else
        EXPECT_EQ(moves.size(), all.size());
    // Each block is handed on once, in program order (the last line gives its M30 and the end record).
    std::vector<int32_t> lines;
    std::vector<std::string> blocks;
    for (const TCNC_data& b : handed.Blocks) {
        lines.push_back(b.LineNumber);
        blocks.push_back(cvtest::BlockTraceLine(b));
    }
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end())) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::adjacent_find(blocks.begin(), blocks.end()), blocks.end())
        << ::testing::PrintToString(lines);
    if (!row.Ends)
        for (int32_t n : {2, 3, 4, 5, 6, 7, 8, 9})
            EXPECT_NE(std::find(lines.begin(), lines.end(), n), lines.end()) << "line " << n;
    if (row.Lost) {
        ASSERT_TRUE(rig->RunUntil([&] { return rig->Core->TheMachine == nullptr; }));
    } else {
        EXPECT_NE(rig->Core->TheMachine, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Line, MintFaults,
    ::testing::Values(
        TFaultRow{"NakKTimes", [](peers::MintSerialSim& s) { s.NakNext(3); }, false, {}, false},
        TFaultRow{
            "CorruptedHostFrame", [](peers::MintSerialSim& s) { s.CorruptIncoming(2); }, false, {}, false},
        TFaultRow{
            "BadReplyChecksum", [](peers::MintSerialSim& s) { s.CorruptNextReplies(2); }, false, {}, false},
        // Single bytes slow enough that the longest reply (the status record, about 50 bytes) takes
        // about half the resend time-out: the simulator paces them against its start, so a busy test
        // machine makes a byte late but not the reply.
        TFaultRow{
            "SingleBytesJustInTime", [](peers::MintSerialSim& s) { s.SetByteDelay(10); }, false, {}, false},
        TFaultRow{
            "StrayStatusBytes", [](peers::MintSerialSim& s) { s.SetStrayStatus(true); }, false, {}, false},
        // Once the card is silent no answer can come late: its time-outs run on a faster clock.
        TFaultRow{"Silence",
                  [](peers::MintSerialSim& s) {
                      vcl::SetWaitScale(kSilentScale);
                      s.SetSilent(true);
                  },
                  true,
                  {"Major Timeout Problem sending - ", "LowLevel Timed Out"},
                  false},
        TFaultRow{"LineClosed", nullptr, true, {}, true}),
    [](const ::testing::TestParamInfo<TFaultRow>& info) { return std::string(info.param.Name); });

} // namespace
