/*
 * Wires the stages into a pull chain: the harness asks Comp for a record, Comp asks Corner, Corner
 * asks Cycles, Cycles asks Arcs, and Arcs draws from the harness's optimised records. Each link is
 * a callback set once in the constructor, and Run then drives the whole chain through the harness.
 * The callbacks hold this, so the object must stay where it was built.
 */
#include "interpreter/FullPipeline.h"

TFullPipeline::TFullPipeline() {
    auto onError = [this](void* sender, int32_t pos, const std::string& s, const std::string& m) {
        Harness.FM_ParserErrorEvent(sender, pos, s, m);
    };
    // Asked at every pull through the gated links: once the cycle state is not csRunning, they
    // return and leave the record untouched.
    auto running = [this] { return Harness.CycleState() == csRunning; };
    Comp.SetOnErrorEvent(onError);
    // Read when Comp asks, so a later SetToolDiameter takes effect without new wiring.
    Comp.SetMachine_Tools([this] { return FToolDiameter; });
    Comp.SetLookAheadCount(30);
    Comp.SetOnNextCompNotify([this, running](void*, TCNC_Groups& d) {
        if (running()) Corner.Get_data(d);
    });
    // The records go on from the corner stage's window into the compensation's, and from there to
    // the final stage, by exchange of holders: no record is copied on the way.
    Comp.SetOnTakeNextNotify([this, running](void*, TRecordHolder& d) {
        if (running()) Corner.Take_data(d);
    });
    Corner.SetOnErrorEvent(onError);
    // Copies Comp's look-ahead, so it has to follow SetLookAheadCount above.
    Corner.SetLookAheadCount(Comp.LookAhead());
    Corner.SetOnNextNotify([this, running](void*, TCNC_Groups& d) {
        if (running()) Cycles.Get_data(d);
    });
    Cycles.SetShowErrorDialogueBox(false);
    Cycles.SetOnErrorEvent(onError);
    Cycles.SetOnNextCycleNotify([this, running](void*, TCNC_Groups& d) {
        if (running()) Arcs.Get_data(d);
    });
    Arcs.SetShowErrorDialogueBox(false);
    Arcs.SetOnErrorEvent(onError);
    Arcs.SetOnNextCycleNotify([this](void*, TCNC_Groups& d) { Harness.PullOptimised(d); });
    Arcs.SetExpandArcs(false);
    // Five hooks in fixed order: pull a record, make the look-ahead stages ready to start again,
    // reset cycles and arcs, stop the look-ahead stages, and pull by exchange of holders.
    Harness.SetLaterStages({[this, running](TCNC_Groups& d) {
                                if (running()) Comp.Get_data(d);
                            },
                            [this] {
                                // The casts give both stages their common base type, which the
                                // braced list needs.
                                for (TLookAheadStage* s : {static_cast<TLookAheadStage*>(&Corner),
                                                           static_cast<TLookAheadStage*>(&Comp)}) {
                                    s->SetStopped(false);
                                    s->SetStarted(false);
                                }
                                Cycles.LookAgain();
                            },
                            [this] {
                                Cycles.Reset();
                                Arcs.Reset();
                            },
                            [this] {
                                Corner.SetStopped(true);
                                Comp.SetStopped(true);
                            },
                            [this, running](TRecordHolder& d) {
                                if (running()) Comp.Take_data(d);
                            }});
}

// Stays in force for later runs; until it is called, arcs pass unexpanded.
void TFullPipeline::SetArcExpansion(bool On, double ChordLength) {
    Arcs.SetMinimumChordLength(ChordLength);
    Arcs.SetExpandArcs(On);
}

// Errors are cleared before the text is set, so Errors() afterwards tells of this program alone.
std::vector<TCNC_data> TFullPipeline::Run(const std::string& Program, std::size_t MaxBlocks) {
    Harness.ClearErrors();
    Harness.SetProgramText(Program);
    return Harness.RunProgram(MaxBlocks);
}
