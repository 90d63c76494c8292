// Test helper: the control core's side of the outputs: their owner handle, the block-done reports it
// receives, and the rendezvous that hands the next finished block of the pipeline harness to every
// output once each has reported the previous one.
#pragma once

#include "interpreter/BasicOutput.h"
#include "interpreter/PipelineHarness.h"
#include "platform/app/Messages.h"

#include <cstddef>
#include <map>
#include <set>
#include <vector>

class OutputRig {
public:
    OutputRig() {
        handle = vcl::AllocateHWnd([this](vcl::TMessage& m) {
            if (m.Msg == WM_POSTNEXTBLOCK) reports.push_back(static_cast<int>(m.WParam));
        });
    }
    ~OutputRig() { vcl::DeallocateHWnd(handle); }
    OutputRig(const OutputRig&) = delete;
    OutputRig& operator=(const OutputRig&) = delete;

    // Wires an output as the core does (owner handle, Initialise, units); Slot is the WParam it reports.
    void Attach(TBasicOutput& Output, int Slot) {
        Output.ownerHandle = handle;
        Output.Initialise();
        Output.SetUnits(Metric);
        outputs[Slot] = &Output;
    }

    // Delivers the reports posted so far.
    void Pump() { vcl::DispatchPostedMessages(); }
    // Reports received since the last call.
    std::vector<int> TakeReports() {
        Pump();
        std::vector<int> r;
        r.swap(reports);
        return r;
    }

    void Start(TPipelineHarness& h) {
        h.CycleStart();
        done.clear();
        for (auto& [slot, o] : outputs)
            o->Execute();
        SetState(csRunning);
    }
    // A pause between blocks: nothing is handed out until Resume, which Executes every output again.
    void Pause() { SetState(csPaused); }
    void Resume() {
        SetState(csRunning);
        done.clear();
        for (auto& [slot, o] : outputs)
            o->Execute();
    }
    void Stop(TPipelineHarness& h) {
        h.CycleStop();
        for (auto& [slot, o] : outputs) {
            o->Stop();
            o->stopped = true;
        }
        SetState(csStopped);
    }
    void Rewind(TPipelineHarness& h) {
        for (auto it = outputs.rbegin(); it != outputs.rend(); ++it)
            it->second->Rewind();
        h.CycleRewind();
    }

    // Hands out at most MaxBlocks blocks, each once every output has reported the one before. Ends
    // early at the end of the program (the G -101 block goes out with the cycle stopped) or when a
    // report is missing (stalled is then true).
    std::vector<TCNC_data> Step(TPipelineHarness& h, std::size_t MaxBlocks = 100000) {
        std::vector<TCNC_data> given;
        stalled = false;
        while (given.size() < MaxBlocks) {
            for (int slot : TakeReports())
                done.insert(slot);
            if (done.size() < outputs.size()) {
                stalled = true;
                break;
            }
            done.clear();
            if (!h.NextBlock(block)) break;
            if (block.G == EndOfFile) SetState(csStopped);
            for (auto& [slot, o] : outputs)
                o->Do_It(block);
            given.push_back(block);
            if (block.G == EndOfFile) break;
        }
        Pump();
        return given;
    }

    // Starts the harness's program from its first line and runs it to the end.
    std::vector<TCNC_data> RunProgram(TPipelineHarness& h) {
        h.CycleStop();
        h.CycleRewind();
        Start(h);
        return Step(h);
    }

    vcl::HWND handle = 0;
    std::vector<int> reports;
    bool stalled = false;
    TCNC_data block; // one block object for the whole run, as the core keeps

private:
    void SetState(TCycleState s) {
        for (auto& [slot, o] : outputs)
            o->SetCycleState(s);
    }

    std::map<int, TBasicOutput*> outputs;
    std::set<int> done;
};
