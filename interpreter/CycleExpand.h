// The canned-cycle stage: turns canned-cycle blocks (G73, G74, G76, G81 to G87, G89) and reference
// returns (G28) into plain moves.
//
// What each cycle does is not built in: it is read from the section of "cycles.ini" in the program
// folder named by the cycle's G code, one step word a line ("RAPID XYZ", "CUT Z", "PECK Z=1", ...).
// The file is looked at when a run starts or rewinds and at each block that programs a cycle code, so
// an edit changes every later cycle.
#pragma once

#include "interpreter/Base_cnc.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCycleExpand : public TBase_cnc {
public:
    // Records one block may produce; one more ends the expansion with an error.
    static constexpr int32_t MaxStoredRecords = 299;

    TCycleExpand();

    // Fills the given record with the next upstream record; a handler that has nothing leaves it as
    // it was.
    const EGetCycleNextNotify& OnNextCycleNotify() const { return FOnCycleNextNotify; }
    void SetOnNextCycleNotify(EGetCycleNextNotify handler) { FOnCycleNextNotify = std::move(handler); }

    // Delivers the next record into data, pulling and converting upstream records until one waits;
    // a record that passes through is pulled into data itself. False when the upstream had nothing
    // to give: data keeps its line number, and is untouched unless a cycle block that made nothing
    // (an error) was pulled into it.
    bool Get_data(TCNC_Groups& data);
    // Routes one upstream record: a cycle block that positions is expanded, a G28 block becomes its
    // two reference moves, anything else passes through with its description cleared. Always true.
    bool Convert(const TCNC_Groups& Current);
    // Expands one cycle block with its section of cycles.ini.
    void Incycle(const TCNC_Groups& Current);
    // Expands a G28 block: the move to the intermediate point (when one is given) and the return.
    void Reference(const TCNC_Groups& Current);
    // Empties the store; the levels are kept. The script is looked at again by the next cycle block.
    void Reset();
    // The next cycle block looks at the script on disk again: at a program's start and rewind. A block
    // that programs a cycle code looks anyway; the holes of a modal cycle after it do not.
    void LookAgain() { FScriptChecked = false; }

    int32_t StoreCount() const { return store_count; }
    // The script read by Incycle: "cycles.ini" in the program folder, in any letter case.
    static std::string CyclesFileName();

    // Z of the last record that passed through with a Z word: the initial level of a cycle.
    double last_Z = 0;
    // The cycle's bottom level, kept from one cycle block to the next until a block gives Z.
    double Z_value = 0;

private:
    double FToolZ = 0; // Z the tool stands at after the records delivered so far
    struct TExpansion; // the cycle block being expanded, its levels and its progress

    // Expands Current into the store when it is a cycle block that positions or a G28 block.
    bool Expands(const TCNC_Groups& Current);
    // False when Current is certainly no record Expands takes.
    static bool MayExpand(const TCNC_Groups& Current);
    // Expands Current (false) or makes it the record passed on (true).
    bool Route(TCNC_Groups& Current);
    // A record passed through: the tool's level follows it, and its cycle marks are cleared.
    // Defined (inline) beside Route.
    inline void FollowToolLevel(const TCNC_Groups& record);
    static inline void ClearCycleMarks(TCNC_Groups& record);

    // Stores a copy of record; the stored copy, or null when the store is full.
    TCNC_Groups* Append(const TCNC_Groups& record);
    void StoreAway(TExpansion& x);
    void cut_z(TExpansion& x, double z);
    void Rapid_R(TExpansion& x, double z);
    // A Z-only move with the motion code (G00 or G01), stored with its description.
    void MoveZ(TExpansion& x, int32_t motion, double z);
    // The steps a script may name; any other word does nothing.
    enum class TStep : uint8_t {
        Other,
        RapidXYZ,
        RapidXY,
        RapidRLevel,
        RapidR,
        CutZ,
        CutR,
        RapidPeckZ,
        PeckZ,
        Dwell,
        SpindleCW,
        SpindleCCW,
        OrientatePlus,
        OrientateMinus
    };
    static TStep StepOf(const std::string& word);
    void RunStep(TExpansion& x, TStep step, const std::string& word);
    void RapidPeckZ(TExpansion& x, double d);
    void PeckZ(TExpansion& x, double d);
    bool StepValue(TExpansion& x, const std::string& word, double& d);
    void Dwell(TExpansion& x, const std::string& word);
    void CycleError(TExpansion& x, int32_t Error_pos, const std::string& error_string,
                    const std::string& error_message);

    // Looks at the script on disk, with one system call: false when it is missing; read again when
    // its stamp differs from the one it was read with, so an edit reaches every cycle block that looks.
    bool LookAtScript(const std::string& fileName);
    std::unique_ptr<vcl::TMemIniFile> FScript;
    int64_t FScriptSize = -1;
    int64_t FScriptTime = -1;
    std::string FScriptName;     // the script's path, found at the first look of a run
    bool FScriptChecked = false; // the file has been looked at since the run started or the cycle changed
    uint64_t FScriptVersion = 0; // counts the scripts read, so the steps read from one are known
    // The steps of the cycle being expanded, as read from the script for the cycle code: read again
    // only for another code or another script, not for every hole.
    vcl::TStringList FSteps;
    std::vector<TStep> FStepKinds;
    int32_t FStepsCode = -1;
    uint64_t FStepsVersion = 0;
    std::string FCycleName, FSectionName; // "G81" and "81" for the code of the steps
    // Descriptions of the Z moves made last, by the bits of Z.
    struct TZMoveText {
        uint64_t zBits = 0;
        int32_t motion = 0;
        bool metric = false;
        bool made = false;
        std::string text;
    };
    std::array<TZMoveText, 8> FZMoveTexts;

    EGetCycleNextNotify FOnCycleNextNotify;
    // Produced records not yet delivered: store_count of them from Stored_data[first_].
    std::vector<TCNC_Groups> Stored_data;
    int32_t first_ = 0;
    int32_t store_count = 0;
    TCNC_Groups NewOp; // the record being built
};
