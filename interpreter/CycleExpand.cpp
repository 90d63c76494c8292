#include "interpreter/CycleExpand.h"

#include "core/GeneralUtils.h"
#include "core/MoveText.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/win/WinPaths.h"

#include <sys/stat.h>

#include <bit>
#include <cmath>

namespace {

const std::string kCycleNotDefined = "Canned cycle not defined";
const std::string kCycleStepError = "Canned cycle step error";
const std::string kExceedsLimits = "Cycle expansion exceeds limits";
const std::string kCheckParameters = "Check parameters and units are correct";

// The slots of the store: one more than a block may fill, so the record that would overflow is seen.
constexpr int32_t kStoreSlots = TCycleExpand::MaxStoredRecords + 1;

double Word(const TCNC_Groups& ops, int kind) {
    return static_cast<double>(ops.Values[kind]);
}

// A hole position or level given on the line: only such a line runs the modal cycle, as on the
// machines themselves; a comment, an M code or a feed change while the cycle is modal does not drill.
// The axes of a non-modal code (G04, G28, G92 ...) are no hole position either.
bool Positions(const TCNC_Groups& ops) {
    if (ops.group_changed[group00]) return false;
    return ops.Changed[xPrefix] || ops.Changed[yPrefix] || ops.Changed[zPrefix] || ops.Changed[rPrefix];
}

// A peck count: the depth over the peck, truncated in single precision as the control counts.
int64_t PeckLoops(double depth, double q) {
    return vcl::Trunc(static_cast<float>(depth / q));
}

} // namespace

struct TCycleExpand::TExpansion {
    const TCNC_Groups& block;
    vcl::TMemIniFile& ini;
    std::string section; // the G code number: the section name
    std::string cycle;   // "G81": the cycle as the operator knows it
    bool metric = true;
    double returnLevel = 0;
    double rLevel = 0;
    int32_t produced = 0;
    bool error = false;
};

TCycleExpand::TCycleExpand() : Stored_data(kStoreSlots) {}

std::string TCycleExpand::CyclesFileName() {
    // Whatever the letter case of the installed file, it is the one read and the one named.
    return win::ResolvePath("cycles.ini", DUtils::Get_app_path());
}

bool TCycleExpand::LookAtScript(const std::string& fileName) {
    // One look at the file tells whether it is there and whether it changed.
    struct stat st {};
    if (fileName.empty() || ::stat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    const auto size = static_cast<int64_t>(st.st_size);
    const int64_t time = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (!FScript || FScript->FileName() != fileName || size != FScriptSize || time != FScriptTime) {
        FScript = std::make_unique<vcl::TMemIniFile>(fileName);
        ++FScriptVersion;
        FScriptSize = size;
        FScriptTime = time;
    }
    return true;
}

bool TCycleExpand::Get_data(TCNC_Groups& data) {
    // A record that passes through is pulled straight into data and changed there.
    if (PullPassingOn(this, FOnCycleNextNotify, store_count, data,
                      [this](TCNC_Groups& upstream) { return Route(upstream); }))
        return true;
    if (store_count < 1) return false;
    data = std::move(Stored_data[static_cast<size_t>(first_)]);
    ++first_;
    if (--store_count == 0) first_ = 0;
    return true;
}

bool TCycleExpand::Convert(const TCNC_Groups& Current) {
    if (Expands(Current)) return true;
    // Passed on as it came, but for the cycle marks: stored first and changed in its slot.
    FollowToolLevel(Current);
    if (TCNC_Groups* passed = Append(Current)) ClearCycleMarks(*passed);
    return true;
}

bool TCycleExpand::Route(TCNC_Groups& Current) {
    if (MayExpand(Current) && Expands(Current)) return false;
    FollowToolLevel(Current);
    ClearCycleMarks(Current);
    return true;
}

// Cheap first look for the cases Expands takes: G80 (the usual modal state) is no cycle.
bool TCycleExpand::MayExpand(const TCNC_Groups& Current) {
    return (Current.groups[group09] != fnc_deactivate && !Current.group_changed[group01]) ||
           (Current.groups[group00] == fnc_gotoReference && Current.group_changed[group00]);
}

bool TCycleExpand::Expands(const TCNC_Groups& Current) {
    // A motion code on the line ends the cycle for that line.
    const bool endsCycle = Current.group_changed[group01];
    if (!endsCycle && CannedCycleActive(Current) && Positions(Current)) {
        Incycle(Current);
        return true;
    }
    if (Current.groups[group00] == fnc_gotoReference && Current.group_changed[group00]) {
        if (endsCycle) {
            TCNC_Groups block = Current;
            block.groups[group09] = fnc_deactivate;
            Reference(block);
        } else {
            Reference(Current);
        }
        return true;
    }
    return false;
}

inline void TCycleExpand::FollowToolLevel(const TCNC_Groups& record) {
    if (record.Changed[zPrefix]) last_Z = FToolZ = Word(record, zPrefix);
}

inline void TCycleExpand::ClearCycleMarks(TCNC_Groups& record) {
    // A motion code on the line ends the cycle for that line.
    if (record.group_changed[group01]) record.groups[group09] = fnc_deactivate;
    record.InCycle = false;
    record.Cycle_description.clear();
}

void TCycleExpand::Reference(const TCNC_Groups& Current) {
    const bool metric = Current.groups[group06] == fnc_metric;
    if (Current.Changed[xPrefix] || Current.Changed[yPrefix] || Current.Changed[zPrefix]) {
        TCNC_Groups via = Current;
        via.groups[group00] = fnc_gotoReference;
        via.InCycle = true;
        WriteMoveText(via.Cycle_description, fnc_fastTraverse, metric, Word(Current, xPrefix),
                      Word(Current, yPrefix), Word(Current, zPrefix), NotGivenReal);
        Append(via);
    }
    TCNC_Groups home = Current;
    home.groups[group00] = fnc_gotoReference;
    home.Values[xPrefix] = home.Values[yPrefix] = home.Values[zPrefix] = NotGivenReal;
    home.InCycle = false;
    home.Cycle_description.clear();
    Append(home);
}

void TCycleExpand::Incycle(const TCNC_Groups& Current) {
    const int32_t code = Current.groups[group09];

    // The file is looked at once per run and again for each block that programs a cycle code; the
    // holes of a modal cycle in between use the script as it stood then, without a look on disk each.
    if (!FScriptChecked || Current.group_changed[group09]) {
        // Where the script lives is settled once a run; a newly programmed code only asks the file
        // system whether the file changed, without building its name again for every hole.
        if (!FScriptChecked) FScriptName = CyclesFileName();
        const std::string& fileName = FScriptName;
        // Without its script the cycle would vanish from the program: the holes must not go undrilled
        // without a word.
        if (!LookAtScript(fileName)) {
            RaiseError(Current.LineNumber, kCycleNotDefined,
                       "G" + vcl::IntToStr(code) + ": the cycle script " + fileName + " is missing");
            return;
        }
        FScriptChecked = true;
    }
    vcl::TMemIniFile& ini = *FScript;
    const std::string& fileName = ini.FileName();
    if (code != FStepsCode || FStepsVersion != FScriptVersion) {
        FSectionName = vcl::IntToStr(code);
        FCycleName = "G" + FSectionName;
        ini.ReadSection(FSectionName, FSteps);
        FStepKinds.clear();
        for (int i = 0; i < FSteps.Count(); ++i)
            FStepKinds.push_back(StepOf(FSteps[i]));
        FStepsCode = code;
        FStepsVersion = FScriptVersion;
    }
    const std::string& section = FSectionName;
    const std::string& cycle = FCycleName;
    const vcl::TStringList& steps = FSteps;
    if (steps.Count() == 0) {
        RaiseError(Current.LineNumber, kCycleNotDefined,
                   cycle + ": no steps in section [" + section + "] of " + fileName);
        return;
    }

    TExpansion x{Current, ini, section, cycle};
    x.metric = Current.groups[group06] == fnc_metric;

    // Levels: the return level (initial level with G98, R level with G99) and the R level.
    const double R = Word(Current, rPrefix);
    const double Z = Word(Current, zPrefix);
    const bool initialReturn = Current.groups[group10] == fnc_initReturn;
    if (Current.groups[group03] == fnc_incremental) {
        if (Current.Changed[zPrefix]) Z_value = R + last_Z + Z;
        x.rLevel = R + last_Z;
    } else {
        if (Current.Changed[zPrefix]) Z_value = Z;
        x.rLevel = R;
    }
    x.returnLevel = initialReturn ? last_Z : x.rLevel;

    const int64_t repeats = Current.Changed[kprefix] ? vcl::Round(Word(Current, kprefix)) : 1;
    for (int64_t k = 1; k <= repeats && !x.error; ++k) {
        const int32_t before = x.produced;
        for (int i = 0; i < steps.Count() && !x.error; ++i) {
            NewOp = Current;
            if (k >= 2) {
                NewOp.Values[xPrefix] += (k - 1) * Current.Values[KXprefix];
                NewOp.Values[yPrefix] += (k - 1) * Current.Values[KYprefix];
            }
            // Each record moves only the axes its step moves: a spindle or dwell step must not
            // carry the block's own Z (in G91 an incremental distance) as a position.
            NewOp.Changed[xPrefix] = NewOp.Changed[yPrefix] = NewOp.Changed[zPrefix] = false;
            RunStep(x, FStepKinds[static_cast<std::size_t>(i)], steps[i]);
        }
        // Steps that make nothing make nothing in any repeat: a huge K must not spin here.
        if (x.produced == before) break;
    }

    // Every record of the block but its last is followed by further steps of the same block.
    if (x.produced > 0) Stored_data[static_cast<size_t>(first_ + store_count - 1)].InCycle = false;
}

TCycleExpand::TStep TCycleExpand::StepOf(const std::string& word) {
    static const struct {
        const char* text;
        TStep step;
    } kSteps[] = {{"RAPID XYZ", TStep::RapidXYZ},
                  {"RAPID XY", TStep::RapidXY},
                  {"RAPID R LEVEL", TStep::RapidRLevel},
                  {"RAPID R", TStep::RapidR},
                  {"CUT Z", TStep::CutZ},
                  {"CUT R", TStep::CutR},
                  {"RAPID PECK Z", TStep::RapidPeckZ},
                  {"PECK Z", TStep::PeckZ},
                  {"DWELL", TStep::Dwell},
                  {"SPINDLE CW", TStep::SpindleCW},
                  {"SPINDLE CCW", TStep::SpindleCCW},
                  {"SPINDLE ORIENTATE+", TStep::OrientatePlus},
                  {"SPINDLE ORIENTATE-", TStep::OrientateMinus}};
    const std::string step = vcl::UpperCase(vcl::Trim(word));
    for (const auto& s : kSteps)
        if (step == s.text) return s.step;
    return TStep::Other;
}

void TCycleExpand::RunStep(TExpansion& x, TStep step, const std::string& word) {
    auto& v = NewOp.Values;
    switch (step) {
    case TStep::RapidXYZ:
        NewOp.groups[group01] = fnc_fastTraverse;
        v[zPrefix] = x.returnLevel;
        NewOp.Changed[xPrefix] = NewOp.Changed[yPrefix] = NewOp.Changed[zPrefix] = true;
        WriteMoveText(NewOp.Cycle_description, fnc_fastTraverse, x.metric, Word(NewOp, xPrefix),
                      Word(NewOp, yPrefix), Word(NewOp, zPrefix), NotGivenReal);
        StoreAway(x);
        break;
    case TStep::RapidXY:
        // Over the hole at the level the tool stands at, so that no rapid runs diagonally down.
        NewOp.groups[group01] = fnc_fastTraverse;
        v[zPrefix] = FToolZ;
        NewOp.Changed[xPrefix] = NewOp.Changed[yPrefix] = true;
        WriteMoveText(NewOp.Cycle_description, fnc_fastTraverse, x.metric, Word(NewOp, xPrefix),
                      Word(NewOp, yPrefix), NotGivenReal, NotGivenReal);
        StoreAway(x);
        break;
    case TStep::RapidRLevel:
        Rapid_R(x, x.rLevel);
        break;
    case TStep::RapidR:
        Rapid_R(x, x.returnLevel);
        break;
    case TStep::CutZ:
        cut_z(x, Z_value);
        break;
    case TStep::CutR:
        cut_z(x, x.returnLevel);
        break;
    case TStep::RapidPeckZ:
    case TStep::PeckZ: {
        double d;
        if (!StepValue(x, word, d)) return;
        if (step == TStep::PeckZ)
            PeckZ(x, d);
        else
            RapidPeckZ(x, d);
        break;
    }
    case TStep::Dwell:
        Dwell(x, word);
        break;
    case TStep::SpindleCW:
    case TStep::SpindleCCW: {
        const int32_t m = step == TStep::SpindleCW ? 3 : 4;
        NewOp.groups[group_m] = m;
        NewOp.group_changed[group_m] = true;
        v[mCode] = m;
        NewOp.Cycle_description = m == 3 ? "M03" : "M04";
        StoreAway(x);
        break;
    }
    case TStep::OrientatePlus:
    case TStep::OrientateMinus:
        NewOp.groups[group01] = fnc_fastTraverse;
        if (step == TStep::OrientatePlus)
            v[xPrefix] += v[qPrefix];
        else
            v[xPrefix] -= v[qPrefix];
        NewOp.Changed[xPrefix] = true;
        WriteMoveText(NewOp.Cycle_description, fnc_fastTraverse, x.metric, Word(NewOp, xPrefix), NotGivenReal,
                      NotGivenReal, NotGivenReal);
        StoreAway(x);
        break;
    case TStep::Other:
        // Any other word does nothing, so a script may carry words of other versions.
        break;
    }
}

// Reads the value of a peck step: a real number of millimetres, 1 when the line has none.
bool TCycleExpand::StepValue(TExpansion& x, const std::string& word, double& d) {
    const std::string text = vcl::Trim(x.ini.ReadString(x.section, word, "1"));
    if (vcl::TryStrToFloat(text, d) && std::isfinite(d)) return true;
    CycleError(x, x.block.LineNumber, kCycleStepError,
               x.cycle + ": the value \"" + text + "\" of step \"" + vcl::Trim(word) + "\" in section [" +
                   x.section + "] of " + x.ini.FileName() + " is not a number");
    return false;
}

// High-speed pecking from the R level: each peck feeds Q deeper and backs off d, then a last feed
// reaches the bottom.
void TCycleExpand::RapidPeckZ(TExpansion& x, double d) {
    const double q = std::fabs(Word(x.block, qPrefix));
    // Without a peck depth the hole is drilled in one feed: never left undrilled without a word.
    if (q == 0) {
        cut_z(x, Z_value);
        return;
    }
    const double depth = std::fabs(Z_value - x.rLevel);
    const double down = Z_value < x.rLevel ? -1.0 : 1.0; // towards the bottom
    const int64_t loops = PeckLoops(depth, q);
    for (int64_t p = 1; p <= loops && !x.error; ++p) {
        cut_z(x, x.rLevel + down * (q * p));
        Rapid_R(x, x.rLevel + down * (q * p - d));
    }
    if (depth > 0) cut_z(x, Z_value);
}

// Deep-hole pecking: each peck feeds Q deeper from the R level and retracts fully to it; the rapid
// approach to the next peck stops d short of the depth already drilled.
void TCycleExpand::PeckZ(TExpansion& x, double d) {
    const double q = std::fabs(Word(x.block, qPrefix));
    if (q == 0) {
        Rapid_R(x, x.rLevel);
        cut_z(x, Z_value);
        return;
    }
    const double depth = std::fabs(Z_value - x.rLevel);
    const double down = Z_value < x.rLevel ? -1.0 : 1.0;
    const int64_t loops = PeckLoops(depth, q);
    for (int64_t p = 1; p <= loops && !x.error; ++p) {
        Rapid_R(x, p == 1 ? x.rLevel : x.rLevel + down * ((p - 1) * q - d));
        cut_z(x, x.rLevel + down * (p * q));
        Rapid_R(x, x.rLevel);
    }
    if (loops * q < depth) {
        if (loops > 1) Rapid_R(x, x.rLevel + down * (loops * q - d));
        cut_z(x, Z_value);
    }
}

void TCycleExpand::Dwell(TExpansion& x, const std::string& word) {
    int64_t dwell = x.ini.ReadInteger(x.section, word, 0);
    if (dwell == 0)
        dwell = vcl::Round(Word(x.block, pPrefix));
    else
        NewOp.Values[pPrefix] = dwell; // the dwell made is the one the record shows
    NewOp.groups[group00] = fnc_dwell;
    NewOp.group_changed[group00] = true;
    NewOp.Changed[pPrefix] = true;
    NewOp.Cycle_description = "G04 P" + vcl::IntToStr(dwell);
    StoreAway(x);
}

void TCycleExpand::cut_z(TExpansion& x, double z) {
    MoveZ(x, fnc_linear, z);
}

void TCycleExpand::Rapid_R(TExpansion& x, double z) {
    MoveZ(x, fnc_fastTraverse, z);
}

void TCycleExpand::MoveZ(TExpansion& x, int32_t motion, double z) {
    NewOp.groups[group01] = motion;
    NewOp.Values[zPrefix] = z;
    NewOp.Changed[zPrefix] = true;
    // The description of a Z move depends on nothing else, and a cycle's levels come round at every
    // hole: the texts of the levels met last are kept.
    const uint64_t bits = std::bit_cast<uint64_t>(z);
    const auto place = static_cast<std::size_t>(((bits ^ (bits >> 29)) * 0x9E3779B97F4A7C15ull) >> 61);
    TZMoveText& memo = FZMoveTexts[place];
    if (!memo.made || memo.zBits != bits || memo.motion != motion || memo.metric != x.metric) {
        WriteMoveText(memo.text, motion, x.metric, NotGivenReal, NotGivenReal, z, NotGivenReal);
        memo.zBits = bits;
        memo.motion = motion;
        memo.metric = x.metric;
        memo.made = true;
    }
    NewOp.Cycle_description = memo.text;
    StoreAway(x);
}

// Stores NewOp, unless the block has already failed or has filled the store: then the expansion ends
// with the limit error, reported once, and the records stored so far are still delivered.
void TCycleExpand::StoreAway(TExpansion& x) {
    if (x.error) return;
    if (store_count >= MaxStoredRecords) {
        CycleError(x, x.block.LineNumber, kExceedsLimits, kCheckParameters);
        return;
    }
    NewOp.InCycle = true;
    if (NewOp.Changed[zPrefix]) FToolZ = Word(NewOp, zPrefix);
    Append(NewOp);
    ++x.produced;
}

void TCycleExpand::CycleError(TExpansion& x, int32_t Error_pos, const std::string& error_string,
                              const std::string& error_message) {
    if (x.error) return;
    x.error = true;
    RaiseError(Error_pos, error_string, error_message);
}

TCNC_Groups* TCycleExpand::Append(const TCNC_Groups& record) {
    if (first_ + store_count >= kStoreSlots) {
        // Records are only added once the store has been emptied by Get_data; a caller that converts
        // without taking has its waiting records moved to the front first.
        std::move(Stored_data.begin() + first_, Stored_data.begin() + first_ + store_count,
                  Stored_data.begin());
        first_ = 0;
        if (store_count >= kStoreSlots) return nullptr;
    }
    TCNC_Groups& slot = Stored_data[static_cast<size_t>(first_ + store_count)];
    slot = record;
    ++store_count;
    return &slot;
}

void TCycleExpand::Reset() {
    store_count = 0;
    first_ = 0;
    LookAgain();
}
