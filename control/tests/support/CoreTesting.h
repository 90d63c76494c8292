// Test support for the control core: outputs, a machine link and a stored-block source that report
// through the real message path, a main window that records what the core asks of it, and a rig
// that starts the settings module and the core on the shipped sample machine.
#pragma once

#include "control/MainWindowServices.h"
#include "control/base.h"
#include "core/BasicInput.h"
#include "core/BasicMachine.h"
#include "interpreter/BasicOutput.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TNetUtil;

namespace cvtest {

// What an output saw; it outlives the output (the core frees its compiled slot at the end of a run).
struct OutputLog {
    std::vector<TCNC_data> Blocks;
    std::vector<TCycleState> States; // SetCycleState calls
    int Executes = 0;
    int Stops = 0;
    int Rewinds = 0;
    int Reports = 0; // block-done reports posted
};

// An output in one slot. With AutoReport it reports each block at once, as a file output does;
// otherwise it holds the report until Report() (an output still drawing). Execute always reports.
class TestOutput : public TBasicOutput {
public:
    TestOutput(TOutputs Slot, OutputLog& Log, bool AutoReport = true)
        : FSlot(Slot), FLog(Log), FAuto(AutoReport) {}

    // Run after a block is recorded (before its report).
    std::function<void(const TCNC_data& Block)> OnBlock;

    void Do_It(TCNC_data Data) override;
    void Execute() override;
    void Stop() override;
    void Rewind() override;
    void SetCycleState(TCycleState State) override;
    void PostNextBlock() override;
    // Posts the held report.
    void Report();
    bool Holding() const { return FHolding; }

private:
    TOutputs FSlot;
    OutputLog& FLog;
    bool FAuto;
    bool FHolding = false;
};

// A machine link that runs the base road of a block (conversion, limit checks, T, S, M, F) and
// reports each move done through the core's next-block handler, at once or when told.
class TestLink : public TBasicMachine {
public:
    TestLink() : TBasicMachine(nullptr) {}

    bool AutoReport = true;
    std::vector<TCNC_data> Blocks;   // blocks handed to Do_It while the cycle runs
    std::vector<TCycleState> States; // SetCycleState calls
    int Executes = 0;
    int Stops = 0;

    void Do_It(const TCNC_data& data) override;
    void DoRapid(int32_t X, int32_t Y, int32_t Z, int32_t IV, int32_t LineNumber) override;
    void DoLinear(int32_t X, int32_t Y, int32_t Z, int32_t IV, int32_t LineNumber) override;
    void DoArc(int32_t X, int32_t Y, int32_t Z, int32_t I, int32_t J, int32_t K, int32_t arcRadius,
               long double arcAngle, int32_t Plane, int32_t LineNumber) override;
    void Execute() override;
    void Stop() override;
    void SetCycleState(TCycleState State) override;
    // The status poll is not under test: a link standing at machine zero would read as on its travel
    // limit and change its mode in the middle of a run.
    void PositionCheck(void*) override {}
    bool Safe() override { return true; }
    bool EStop() override { return false; }
    bool AirPressured() override { return true; }
    bool GetInPosition() override { return true; }
    void GetPosOnly(TXYZPos& pos) override { pos = TXYZPos{}; }
    void Get_Pos(TXYZ_Data& result) override { result = TXYZ_Data{}; }
    // Reports the held move.
    void Report() { PostNextBlock(); }

private:
    void Moved();
};

// A stored-block source over a list of records; it ends without an end record unless one is given.
class TestBlockSource : public TBasicInput {
public:
    TestBlockSource() : TBasicInput(nullptr) {}
    std::vector<TCNC_dataF> Records;
    std::size_t Next = 0;
    bool GetNextBlock(TCNC_dataF& Block) override;
    void Rewind() override { Next = 0; }
};

// The main window as the core sees it: buttons by TMainControl, the status message, the modal labels.
class TestMainWindow : public IMainWindowServices {
public:
    std::map<TMainControl, bool> Down;
    std::map<TMainControl, bool> Enabled;
    std::string StatusMessage;
    std::map<int, std::string> ModalLabels;
    bool ModalVisible = true;
    int StepModeChanges = 0;
    int CycleTimerStops = 0;
    TBaseForm* Core = nullptr;

    bool ControlDown(TMainControl c) override { return Down[c]; }
    void SetControlDown(TMainControl c, bool down) override { Down[c] = down; }
    bool ControlEnabled(TMainControl c) override { return Enabled.count(c) == 0 || Enabled[c]; }
    void SetControlEnabled(TMainControl c, bool on) override { Enabled[c] = on; }
    void SetStatusMessage(const std::string& text) override { StatusMessage = text; }
    bool ModalDataVisible() override { return ModalVisible; }
    void SetModalDataLabel(int index, const std::string& text) override { ModalLabels[index] = text; }
    void ChangeStepMode() override { ++StepModeChanges; }
    // The Pause button pauses the cycle through the core.
    void PauseClick() override {
        if (Core != nullptr) Core->CyclePause();
    }
    void StopCycleTimer() override { ++CycleTimerStops; }
    // The controls clicked through ClickControl, in order.
    std::vector<TMainControl> Clicks;
    int NextChildActivations = 0;
    void ClickControl(TMainControl c) override { Clicks.push_back(c); }
    void ActivateNextChild() override { ++NextChildActivations; }
    // The default billet sizes handed over by pre-scans, in order.
    std::vector<TXYZPos> DefaultBillets;
    void SetDefaultBilletSize(double X, double Y, double Z) override {
        DefaultBillets.push_back({X, Y, Z, 0});
    }
    // The default billet the window holds; none leaves the machine's own.
    std::optional<TXYZPos> DefaultBillet;
    bool DefaultBilletSize(double& X, double& Y, double& Z) override {
        if (!DefaultBillet) return false;
        X = DefaultBillet->X, Y = DefaultBillet->Y, Z = DefaultBillet->Z;
        return true;
    }
};

// The settings module on the shipped data (sample machine WRENBENCH), the core on it, and a folder
// for programs. Every run of messages ends once the cycle has stopped and the queue is empty.
class CoreRig {
public:
    CoreRig();
    ~CoreRig();

    TestMainWindow Main;
    std::unique_ptr<TNetUtil> Settings;
    std::unique_ptr<TBaseForm> Core;
    std::filesystem::path Folder;
    int Finishes = 0;                     // OnFinish events; each raises "Compiled" as the main window does
    std::vector<TCycleState> CycleStates; // the state at each OnCycleStateChange

    // Writes a program file in Folder and answers its path.
    std::string WriteProgram(const std::string& Name, const std::string& Text) const;
    // Selects the file source and registers the program as the main program.
    void LoadProgram(const std::string& Path);
    // Puts a test output into a slot with its main-window button down.
    TestOutput& AddOutput(TOutputs Slot, OutputLog& Log, bool AutoReport = true);
    // Processes messages until the cycle is stopped, then once more for what is pending; a run
    // that never stops is given up after MaxSeconds.
    void RunMessages(int MaxSeconds = 60);
    // Start, then RunMessages.
    void Run();
    // The X words of the blocks with motion (G0..G3) that give X.
    static std::vector<double> MovesX(const std::vector<TCNC_data>& Blocks);
};

} // namespace cvtest
