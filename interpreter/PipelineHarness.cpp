/*
 * Joins the interpreter's stages into a chain that is pulled from its far end. NextBlock asks Calc
 * for a block, Calc asks for a record, and the request passes through Optimise, or a hook in
 * FLater, down to the line reader. Each line is then parsed, converted and made absolute in the
 * shared record Ops, and a copy travels back up. FCycleState gates every step, so an error that
 * stops the run also keeps the half-made record from being handed on. A program must be set and
 * the cycle started before blocks come out.
 */
#include "interpreter/PipelineHarness.h"

#include "platform/rtl/StringList.h"

TPipelineHarness::TPipelineHarness() {
    // The callbacks capture this, so the harness has to stay at its address while the stages can
    // call them.
    auto onError = [this](void* sender, int32_t pos, const std::string& s, const std::string& m) {
        FM_ParserErrorEvent(sender, pos, s, m);
    };
    Parser.SetShowErrorDialogueBox(false);
    Parser.SetMacrovars(&MacroVars);
    Parser.SetOnErrorEvent(onError);
    Abs.SetShowErrorDialogueBox(false);
    Abs.SetOnErrorEvent(onError);
    Metric.SetShowErrorDialogueBox(false);
    // The core's handler of the final stage's errors does nothing; they are kept here for the tests.
    Calc.SetOnErrorEvent([this](void* sender, int32_t pos, const std::string& s, const std::string& m) {
        FErrors.push_back({sender, pos, s, m});
    });
    Calc.SetOnNextNotify([this](void*) { Calc_CNCNextNotify(); });
    Optimise.SetOnNextNotify([this](void*, TCNC_Groups& data) { OptimiseNextNotify(data); });
    // Until a machine definition is applied: no move dropped, no feed limited.
    SetUpGeneral(0, 0, 1e9, 1e9, 1e9, 0, 0);
    // resetOPs sets only the groups and the M value, so the rest of the record is cleared first.
    Ops.Clear();
    resetOPs();
    // Installs a reader and a rewind from the start, so both exist before a program is chosen.
    SetProgramText("");
}

// ---------------------------------------------------------------------------------------------------
// Program

void TPipelineHarness::SetProgram(const vcl::TStringList& Lines) {
    FLines = Lines.Items();
    FNextLine = 0;
    FCharPos = 0;
    // Lines are counted from 1 and positioned by their characters, each line ended by CR LF.
    FReader = [this](std::string& line, int32_t& number, int32_t& window) -> int32_t {
        // With "G0 X1" as the first line, it is returned as number 1 at position 0, and the second
        // line as number 2 at position 7: five characters plus the line end.
        window = 0;
        if (FNextLine >= FLines.size()) {
            line.clear();
            number = static_cast<int32_t>(FLines.size()) + 1;
            return -1;
        }
        line = FLines[FNextLine++];
        number = static_cast<int32_t>(FNextLine);
        const int32_t pos = FCharPos;
        FCharPos += static_cast<int32_t>(line.size()) + 2;
        return pos;
    };
    FRewind = [this] {
        FNextLine = 0;
        FCharPos = 0;
    };
}

void TPipelineHarness::SetProgramText(const std::string& Text) {
    vcl::TStringList lines;
    lines.SetText(Text);
    SetProgram(lines);
}

bool TPipelineHarness::LoadProgram(const std::string& FileName) {
    vcl::TStringList lines;
    // A failed load leaves the present program in place.
    if (!lines.LoadFromFile(FileName)) return false;
    SetProgram(lines);
    return true;
}

// The reader returns the line's position when it has one, -1 at the end of the program and -2 when
// a sub-program window ends. CNC_ABSNextNotify depends on these values.
void TPipelineHarness::SetLineSource(TGetNextLine Reader, std::function<void()> Rewind) {
    FLines.clear();
    FReader = std::move(Reader);
    FRewind = std::move(Rewind);
}

void TPipelineHarness::SetUpGeneral(double shortestMove, double ContourAngle, double MaxRateX,
                                    double MaxRateY, double MaxRateZ, double MinimumRate, int32_t IVAxis) {
    Optimise.Initialise(shortestMove, ContourAngle, MaxRateX, MaxRateY, MaxRateZ, MinimumRate);
    Calc.IVAxis = IVAxis;
}

// ---------------------------------------------------------------------------------------------------
// Run control

void TPipelineHarness::resetOPs() {
    // Groups missing from the table below stay at -1.
    Ops.groups.fill(-1);
    static constexpr struct {
        int group;
        int32_t value;
    } kStart[] = {{group00, -1000}, {group01, 0},  {group02, 17}, {group03, 90}, {group04, 22}, {group05, 94},
                  {group07, 40},    {group08, 49}, {group09, 80}, {group10, 98}, {group11, 50}, {group12, 67},
                  {group13, 97},    {group14, 54}, {group15, 64}, {group16, 69}, {group17, 15}, {group18, -1},
                  {group19, 150},   {group20, 67}, {group21, -1}, {group22, 0},  {group_m, 0},  {group_s, 0}};
    for (const auto& s : kStart)
        Ops.groups[s.group] = s.value;
    // Units and tool come from the harness's own settings, so a rewind keeps them.
    Ops.groups[group06] = FUnits == Inch ? fnc_imperial : fnc_metric;
    Ops.groups[group_t] = FToolIndex;
    Ops.Values[mCode] = 0;
}

void TPipelineHarness::CycleStart() {
    // A call during a run does nothing, so the records waiting in the stages are not lost.
    if (FCycleState != csStopped) return;
    Calc.SetStopped(false);
    Calc.ResetStore();
    Optimise.SetStopped(false);
    Optimise.ResetStack();
    if (FLater.OnCycleStart) FLater.OnCycleStart();
    // Set last: the stages are emptied and the hook has run before any pull can get through.
    FCycleState = csRunning;
}

void TPipelineHarness::CycleStop() {
    // Set before the hook and the stage are told, so a pull arriving from either already finds the
    // run stopped.
    FCycleState = csStopped;
    if (FLater.OnCycleStop) FLater.OnCycleStop();
    Calc.SetStopped(true);
}

// Takes the source, Abs and the groups back to the start but leaves the Optimise window and the
// Calc store as they are. CycleStart empties those, so a full restart needs a stop, this, and a
// start.
void TPipelineHarness::CycleRewind() {
    if (FRewind) FRewind();
    if (FLater.OnRewind) FLater.OnRewind();
    Abs.Reset();
    resetOPs();
}

bool TPipelineHarness::NextBlock(TCNC_data& Block) {
    if (FCycleState != csRunning) return false;
    // No block from Calc means either an error stop, which hands out nothing, or the end of the
    // program. The end is delivered once, as a block with G EndOfFile, and the run is then
    // stopped.
    if (!Calc.Get_data(Block)) {
        if (FCycleState == csStopped) return false;
        Block.G = EndOfFile;
        FCycleState = csStopped;
        return true;
    }
    // A block built while an error stopped the run is not handed out.
    return FCycleState == csRunning;
}

// The end block is counted and reaches the sink too. When MaxBlocks is reached first the cycle
// stays running, so another call carries on from there.
std::size_t TPipelineHarness::Run(const TBlockSink& Sink, std::size_t MaxBlocks) {
    CycleStart();
    std::size_t count = 0;
    TCNC_data block;
    while (count < MaxBlocks && FCycleState == csRunning) {
        // NextBlock returns false only when the cycle is no longer running, so the loop condition
        // ends the loop next.
        if (!NextBlock(block)) continue;
        ++count;
        if (Sink) Sink(block);
    }
    return count;
}

std::vector<TCNC_data> TPipelineHarness::RunProgram(std::size_t MaxBlocks) {
    // Needed first, because CycleStart ignores a cycle that is still running and would not empty
    // the stages.
    CycleStop();
    CycleRewind();
    std::vector<TCNC_data> blocks;
    Run([&](const TCNC_data& block) { blocks.push_back(block); }, MaxBlocks);
    return blocks;
}

// ---------------------------------------------------------------------------------------------------
// The pull chain

void TPipelineHarness::CNC_ABSNextNotify() {
    if (FCycleState != csRunning || !FReader) return;
    int32_t number = 0, window = 0, pos;
    do {
        pos = FReader(FLine, number, window);
    } while (pos >= 0 && FLine.size() < 2);
    if (pos == -1) {
        Ops.Values[gCode] = EndOfFile;
        Ops.Changed[gCode] = true;
        // The negative number marks the end record, which Optimise tests for so as never to drop
        // it.
        number = -1;
    }
    Ops.CharIndex = pos;
    Ops.LineNumber = number;
    Ops.InputSource = window;
    Abs.BeforeLine(Ops);
    if (!Parser.ParseLineContents(FLine, Ops)) return;
    // Written after parsing, so the parser cannot overwrite the return, and before the
    // conversions, so they see it.
    if (pos == -2) { // a sub-program window has ended
        Ops.Values[mCode] = fnc_SubReturn;
        Ops.Changed[mCode] = true;
    }
    if (Metric.Convert(Ops)) Abs.Convert(Ops);
}

void TPipelineHarness::OptimiseNextNotify(TCNC_Groups& Data) {
    if (FCycleState != csRunning) return;
    CNC_ABSNextNotify();
    if (FCycleState != csRunning) return; // the line stopped the run: nothing new to hand on
    // Copied, not moved: Ops carries the modal state on to the next line.
    Data = Ops;
}

void TPipelineHarness::PullOptimised(TCNC_Groups& Data) {
    if (FCycleState == csRunning) Optimise.Get_data(Data);
}

void TPipelineHarness::Calc_CNCNextNotify() {
    if (FCycleState != csRunning) return;
    TCNC_Groups& record = *FCalcRecord;
    PrepareRecordForDelivery(record);
    if (FLater.Take_data)
        FLater.Take_data(FCalcRecord);
    else if (FLater.Get_data)
        FLater.Get_data(record);
    else
        PullOptimised(record);
    // Looked up again through FCalcRecord, since Take_data is given the pointer rather than the
    // record. If nothing was delivered, Calc is left alone.
    if (RecordReceived(*FCalcRecord)) Calc.Convert(*FCalcRecord);
}

void TPipelineHarness::FM_ParserErrorEvent(void* Sender, int32_t Error_pos, const std::string& error_string,
                                           const std::string& error_message) {
    // The error is stored before the stop. It arrives in the middle of a pull, and the changed
    // state makes the callers above return without a record.
    FErrors.push_back({Sender, Error_pos, error_string, error_message});
    CycleStop();
}
