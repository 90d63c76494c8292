// A small stand-in for the control core's block loop, for tests and benchmarks: the parser and the
// stages wired as the core wires them, a program read line by line, finished blocks handed out while
// the cycle runs.
#pragma once

#include "core/data_types.h"
#include "interpreter/CNC_ABS.h"
#include "interpreter/CNC_Metric.h"
#include "interpreter/Calc_CNC.h"
#include "interpreter/MacroVars.h"
#include "interpreter/NCLineParser.h"
#include "interpreter/Optimise.h"
#include "interpreter/RecordRing.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vcl {
class TStringList;
}

class TPipelineHarness {
public:
    // A program source's line contract: the next line, its 1-based number and program window; the
    // result is the line's character position, -1 at the end of the main program.
    using TGetNextLine = std::function<int32_t(std::string& Line, int32_t& LineNumber, int32_t& InputSource)>;
    using TGetRecord = std::function<void(TCNC_Groups& Data)>;
    using TBlockSink = std::function<void(const TCNC_data& Block)>;

    // The stages between the optimiser and TCalc_CNC (arcs, cycles, corners, compensation). Their
    // first stage pulls with PullOptimised; Get_data is the last stage's delivery, or Take_data when
    // set: the same delivery by exchange of record holders.
    struct TLaterStages {
        TGetRecord Get_data;
        std::function<void()> OnCycleStart;     // clears their stopped and started marks
        std::function<void()> OnRewind;         // their Reset
        std::function<void()> OnCycleStop = {}; // sets their stopped marks, as the core stops everything
        std::function<void(TRecordHolder& Data)> Take_data = {};
    };

    struct TError {
        void* Sender = nullptr;
        int32_t Error_pos = 0;
        std::string error_string;
        std::string error_message;
    };

    TPipelineHarness();
    TPipelineHarness(const TPipelineHarness&) = delete;
    TPipelineHarness& operator=(const TPipelineHarness&) = delete;

    // The program: lines of a list (copied), of a text file, or of a reader of its own.
    void SetProgram(const vcl::TStringList& Lines);
    void SetProgramText(const std::string& Text);
    bool LoadProgram(const std::string& FileName);
    void SetLineSource(TGetNextLine Reader, std::function<void()> Rewind);

    // The machine definition's share, as the core applies it after each load: the optimiser's feed
    // values and the fourth-axis word (1 A, 2 B, 3 C).
    void SetUpGeneral(double shortestMove, double ContourAngle, double MaxRateX, double MaxRateY,
                      double MaxRateZ, double MinimumRate, int32_t IVAxis);
    // Units of the start state (taken at the next rewind), block-skip switch, current tool index.
    void SetUnits(TUnits Units) { FUnits = Units; }
    void SetBlockSkip(bool On) { Abs.SetSkippy(On); }
    void SetToolIndex(int32_t Index) { FToolIndex = Index; }
    void SetLaterStages(TLaterStages Stages) { FLater = std::move(Stages); }

    // Run control as the core does it.
    void resetOPs();
    void CycleStart();
    void CycleStop();
    void CycleRewind();
    TCycleState CycleState() const { return FCycleState; }

    // One block step: true with the block handed out (the last one is G -101, after which the cycle
    // is stopped); false when the cycle does not run or the block was not handed out.
    bool NextBlock(TCNC_data& Block);
    // Starts the cycle and hands every block to Sink until the cycle stops or MaxBlocks were given.
    std::size_t Run(const TBlockSink& Sink, std::size_t MaxBlocks = std::numeric_limits<std::size_t>::max());
    // Rewinds, runs and collects the blocks.
    std::vector<TCNC_data> RunProgram(std::size_t MaxBlocks = 100000);

    // The line pull of the optimiser's upstream, and the pull the first later stage makes.
    void OptimiseNextNotify(TCNC_Groups& Data);
    void PullOptimised(TCNC_Groups& Data);

    // Errors of the parser and the stages, in order, since the last ClearErrors.
    const std::vector<TError>& Errors() const { return FErrors; }
    void ClearErrors() { FErrors.clear(); }
    // The core's error handler of the parser and the stages that stop the run on an error: records the
    // error and stops the cycle. Later stages wire their error events here.
    void FM_ParserErrorEvent(void* Sender, int32_t Error_pos, const std::string& error_string,
                             const std::string& error_message);

    TMacroVarsForm MacroVars;
    CNCLineParser Parser;
    TCNC_Metric Metric;
    TCNC_ABS Abs;
    TOptimise Optimise;
    TCalc_CNC Calc;
    TCNC_Groups Ops; // the core's modal record

private:
    void CNC_ABSNextNotify();
    void Calc_CNCNextNotify();

    TGetNextLine FReader;
    std::function<void()> FRewind;
    std::vector<std::string> FLines;
    std::size_t FNextLine = 0;
    int32_t FCharPos = 0;
    TLaterStages FLater;
    TRecordHolder FCalcRecord = std::make_unique<TCNC_Groups>();
    std::string FLine;
    TCycleState FCycleState = csStopped;
    TUnits FUnits = TUnits::Metric;
    int32_t FToolIndex = 0;
    std::vector<TError> FErrors;
};
