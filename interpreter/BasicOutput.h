// TBasicOutput: the consumer of finished blocks (a block sink): what every output shares, the default
// dispatch of a block into T, M, S, F and G operations, and the block-done report to the control core.
#pragma once

#include "core/data_types.h"
#include "platform/app/Messages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TConvert;
class TRead_Machinedata_file;
class TToolOffsets;
namespace vcl {
class TTimer;
}

using TOutputNotify = std::function<void(void* Sender)>;

// The dwell time of a G4 block in seconds: the finished block carries it in X as milliseconds
// (0 when X is not given). Every output converts with this one rule.
double DwellSeconds(const TCNC_data& Data);

// How the owner drives an output: create it, fill ownerHandle and the references, Initialise,
// SetUnits and Set_Material; Execute at cycle start (and again on resume from a pause); Do_It per
// block; Stop, Rewind; destroy it when the output is switched off.
//
// Reports: a concrete output posts (never sends) WM_POSTNEXTBLOCK (WM_USER+5) to ownerHandle with its
// own TOutputs ordinal as WParam and 0 as LParam, so that Do_It returns before the owner fetches the
// next block.
//
// Do_It takes the block by value: every output works on its own copy, so nothing an output changes
// in it reaches the outputs after it or the machine.
class TBasicOutput {
public:
    TBasicOutput();
    virtual ~TBasicOutput();
    TBasicOutput(const TBasicOutput&) = delete;
    TBasicOutput& operator=(const TBasicOutput&) = delete;

    // ---- The virtual operations, in the order of the contract ---------------------------------
    // Stores the units; decimalPlaces 4 for Inch, 3 otherwise.
    virtual void SetUnits(TUnits newUnits);
    // Motion, in millimetres, absolute, 9e9 where a word is not given. Nothing here.
    virtual void DoRapid(double x, double y, double z);
    virtual void DoLinear(double x, double y, double z);
    // arcAngle: the signed sweep in degrees (positive clockwise), ArcRadius the radius.
    virtual void DoArc(double x, double y, double z, double i, double j, double k, long double arcAngle,
                       long double ArcRadius);
    virtual void DoReference(double x, double y, double z);
    // Waits dwellTime seconds, processing messages; the wait also ends on Stop and on Escape.
    virtual void DoDwell(double dwellTime);
    // G0 DoRapid, G1 DoLinear, G2/G3 DoArc, G4 DoDwell (seconds), G28 DoReference; others nothing.
    virtual void DoGCode(TCNC_data& Data);
    // Gets the block's M field itself: a change made in the first call is seen by the second.
    virtual void DoMCode(int32_t& MCode);
    virtual void DoSCode(TCNC_data& Data);
    virtual void DoTCode(TCNC_data& Data);
    virtual void DoFCode(TCNC_data& Data);
    // DoTCode, DoMCode, DoSCode, DoFCode, DoGCode, DoMCode again; false for G -101.
    virtual bool Send_It(TCNC_data& Data);
    virtual void SetCycleState(TCycleState StateChange);
    virtual void SetSingleStep(bool Value);
    // PostNextBlock.
    virtual void CallTheNextBlock();
    // Posts this output's block-done report.
    virtual void PostNextBlock() = 0;
    // (The constructor is the seventeenth operation of the contract.)
    // Whether the output can run: true here.
    virtual bool Initialise();
    // Send_It, and the report when it gave true and the output is not stopped.
    virtual void Do_It(TCNC_data Data);
    // Starts a run: the first report, so that the output counts as ready for the first block.
    virtual void Execute();
    // stopped := true.
    virtual void Stop();
    virtual void Rewind();
    // The default billet: position X, Y and size X, Y, Z in millimetres.
    virtual void Set_Material(double Xpos, double Ypos, double X, double Y, double Z);
    // An output may be the program source's line-highlight handler.
    virtual void HiliteLine(void* sender, int32_t CNCLine);
    virtual void SetupTooling(int32_t ToolNumber);

    // ---- Other operations ---------------------------------------------------------------------
    // Limits a billet size to the machine's material limits (nothing without a machine definition);
    // a value at or below its limit is kept.
    void Validate_Material(double& X, double& Y, double& Z) const;
    // The dwell timer's handler: ends the dwell.
    void DwellTimeElapsed(void* Sender);

    // ---- Properties -----------------------------------------------------------------------------
    bool ShowErrorDialogueBox() const { return show_errors; }
    void SetShowErrorDialogueBox(bool Value) { show_errors = Value; }
    TUnits Units() const { return currentUnits; }
    TCycleState CycleState() const { return FCycleState; }
    bool SingleStep() const { return FSingleStep; }
    TConvert* Convertor() const { return FConvert; }
    void SetConvertor(TConvert* Value) { FConvert = Value; }
    bool Dwelling() const { return DwellTimer != nullptr; }

    // ---- Fields, in declaration order; the owner fills the references and events ------------------
    std::unique_ptr<vcl::TTimer> DwellTimer; // only while a dwell runs
    bool show_errors = false;
    double BPosX = 0, BPosY = 0;              // billet position, mm
    double Bwidth = 0, Bheight = 0, BTop = 0; // billet size X, Y, Z, mm
    TUnits currentUnits = Metric;
    int32_t decimalPlaces = 0;
    EErrorNotify FOnErrorEvent;
    TOutputNotify FOnNeedToolPage;
    ENeedEditorNotify FOnEditorNeeded;
    TCycleState FCycleState = csStopped;
    TConvert* FConvert = nullptr; // not owned
    int32_t FPlane = 0;
    bool FSingleStep = false;
    TRead_Machinedata_file* machineData = nullptr; // not owned
    TToolOffsets* machineTooling = nullptr;        // not owned
    bool skippy = false;                           // "/" blocks are skipped
    bool stopped = false;                          // a stopped output posts no further reports
    std::string NCFileName;
    vcl::HWND ownerHandle = 0;

protected:
    // Posts WM_POSTNEXTBLOCK with the slot's ordinal to ownerHandle.
    void ReportBlockDone(TOutputs Slot) const;
    // An error of the output: to OnErrorEvent when the owner listens, else in an error box.
    void RaiseError(const std::string& error_string, const std::string& error_message);
    // The save dialog of the file-writing outputs: starts in the folder kept in the main INI's
    // "directories" section under FolderKey (default: NCFileName's folder); on OK keeps the chosen
    // file's folder there, sets NCFileName to the file and answers true.
    bool ChooseOutputFile(const std::string& FolderKey, const std::string& DefaultExt,
                          const std::string& Filter);
};
