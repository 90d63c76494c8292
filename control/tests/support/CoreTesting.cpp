/*
 * Gives tests a control core they can drive and watch without a real machine. Blocks the core
 * hands out land in a TestOutput or TestLink, which log them and answer with a done report, at
 * once or when the test asks for it. CoreRig starts the settings module before the core and
 * publishes both through globals, so two rigs must not overlap. A test loads a program, adds
 * outputs and calls Run, which pumps messages until the cycle stops.
 */
#include "control/tests/support/CoreTesting.h"

#include "core/NetUtils.h"
#include "interpreter/FileInput.h"
#include "platform/app/Application.h"
#include "platform/testing/TestRoot.h"

#include <chrono>
#include <fstream>

namespace cvtest {

// ---- TestOutput -------------------------------------------------------------------------------------

void TestOutput::Do_It(TCNC_data Data) {
    // Logged before the hook runs, so OnBlock already finds the block in the log.
    FLog.Blocks.push_back(Data);
    if (OnBlock) OnBlock(Data);
    // The end block asks for no report, as every output does.
    if (Data.G == EndOfFile) return;
    if (FAuto)
        PostNextBlock();
    else
        FHolding = true;
}

// Posts a report that answers no block, even when block reports are held. One start, two moves and
// an end block thus log 3 blocks and, with AutoReport, 3 reports.
void TestOutput::Execute() {
    ++FLog.Executes;
    stopped = false;
    PostNextBlock();
}

void TestOutput::Stop() {
    ++FLog.Stops;
    TBasicOutput::Stop();
}

void TestOutput::Rewind() {
    ++FLog.Rewinds;
}

void TestOutput::SetCycleState(TCycleState State) {
    FLog.States.push_back(State);
    TBasicOutput::SetCycleState(State);
}

void TestOutput::PostNextBlock() {
    ++FLog.Reports;
    ReportBlockDone(FSlot);
}

void TestOutput::Report() {
    // Cleared first, so that a hold set by a block arriving during the post is kept.
    FHolding = false;
    PostNextBlock();
}

// ---- TestLink ---------------------------------------------------------------------------------------

void TestLink::Do_It(const TCNC_data& data) {
    // A block arriving after the stop is neither logged nor passed to the base class.
    if (FCycleState == csStopped) return;
    Blocks.push_back(data);
    TBasicMachine::Do_It(data);
}

void TestLink::Moved() {
    if (AutoReport) PostNextBlock();
}

void TestLink::DoRapid(int32_t, int32_t, int32_t, int32_t, int32_t) {
    Moved();
}

void TestLink::DoLinear(int32_t, int32_t, int32_t, int32_t, int32_t) {
    Moved();
}

void TestLink::DoArc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, long double, int32_t,
                     int32_t) {
    Moved();
}

void TestLink::Execute() {
    ++Executes;
    TBasicMachine::Execute();
}

void TestLink::Stop() {
    ++Stops;
    TBasicMachine::Stop();
}

void TestLink::SetCycleState(TCycleState State) {
    States.push_back(State);
    TBasicMachine::SetCycleState(State);
}

// ---- TestBlockSource --------------------------------------------------------------------------------

bool TestBlockSource::GetNextBlock(TCNC_dataF& Block) {
    // At the end Block is left untouched, and further calls keep returning false until Rewind.
    if (Next >= Records.size()) return false;
    Block = Records[Next++];
    return true;
}

// ---- CoreRig ----------------------------------------------------------------------------------------

CoreRig::CoreRig() {
    TNetUtilStart start;
    start.ProgramName = "Cutvane6";
    Settings = std::make_unique<TNetUtil>(std::move(start));
    NetUtil = Settings.get();
    Core = std::make_unique<TBaseForm>(&Main);
    BaseForm = Core.get();
    Main.Core = Core.get();
    Core->OnFinish() = [this](void*) {
        ++Finishes;
        Main.Down[mcCompiled] = false;
    };
    // The core may still report while it is being destroyed, when Core is already empty.
    Core->OnCycleStateChange() = [this, core = Core.get()](void*) {
        CycleStates.push_back(core->CycleState());
    };
    Folder = MakeTempDir("nc");
}

CoreRig::~CoreRig() {
    // From here on PauseClick finds no core; the settings go last because the core was built on
    // them.
    Main.Core = nullptr;
    Core.reset();
    NetUtil = nullptr;
    Settings.reset();
}

std::string CoreRig::WriteProgram(const std::string& Name, const std::string& Text) const {
    const std::filesystem::path path = Folder / Name;
    std::ofstream(path, std::ios::binary) << Text;
    return path.string();
}

void CoreRig::LoadProgram(const std::string& Path) {
    Core->SelectSource(iFile);
    std::string name = Path;
    Core->theInput->LoadFile(name);
    Core->OpenCNC(name, true, 0);
}

TestOutput& CoreRig::AddOutput(TOutputs Slot, OutputLog& Log, bool AutoReport) {
    auto output = std::make_unique<TestOutput>(Slot, Log, AutoReport);
    // The core owns the output from SetOutput on, so this reference is valid only while the slot
    // keeps it.
    TestOutput& ref = *output;
    Core->SetOutput(Slot, std::move(output));
    if (Slot == oCompiled) Main.Down[mcCompiled] = true;
    if (Slot == oGeneric) Main.Down[mcPostOutput] = true;
    if (Slot == oDraw2D3D) Main.Down[mcDraw2D3D] = true;
    return ref;
}

void CoreRig::RunMessages(int MaxSeconds) {
    // The deadline only ends a run that would otherwise never stop; no test measures time with it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(MaxSeconds);
    // Running into the deadline raises no failure, so a test that cares must check CycleState()
    // afterwards.
    while (Core->CycleState() != csStopped && std::chrono::steady_clock::now() < deadline)
        vcl::ProcessMessages();
    vcl::ProcessMessages();
}

void CoreRig::Run() {
    Core->CycleStart();
    RunMessages();
}

std::vector<double> CoreRig::MovesX(const std::vector<TCNC_data>& Blocks) {
    std::vector<double> xs;
    // G0 X0, G1 Z-1 and G1 X40 give {0, 40} when the Z move carries NotGivenReal in X.
    for (const TCNC_data& b : Blocks)
        if (b.G >= 0 && b.G <= 3 && b.X != NotGivenReal) xs.push_back(b.X);
    return xs;
}

} // namespace cvtest
