// Test helper: a list of modal records handed to a look-ahead stage through its pull event, followed
// by end-of-program records, and the stage's errors.
#pragma once

#include "interpreter/LookAheadStage.h"
#include "interpreter/tests/support/MoveElements.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace cvtest {

struct StageError {
    int32_t Error_pos = 0;
    std::string error_string;
    std::string error_message;
    bool operator==(const StageError&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const StageError& e) {
    return os << "{" << e.Error_pos << ", \"" << e.error_string << "\", \"" << e.error_message << "\"}";
}

// Builds a program of modal records: the compensation word stays until changed, as in the parser.
class ProgramBuilder {
public:
    // compCode 40, 41 or 42 programs that word in this block; 0 keeps the modal one.
    TCNC_Groups& Move(int32_t g, double x, double y, int32_t compCode = 0) {
        return Add(MoveRecord(g, x, y, Line()), compCode);
    }
    TCNC_Groups& Arc(int32_t g, double x, double y, double cx, double cy, int32_t compCode = 0) {
        return Add(ArcRecord(g, x, y, cx, cy, Line()), compCode);
    }
    // A block without X and Y (an M code, a G40 alone).
    TCNC_Groups& NoMove(int32_t compCode = 0) { return Add(BaseRecord(Line()), compCode); }

    std::vector<TCNC_Groups> records;

private:
    int32_t Line() const { return static_cast<int32_t>(records.size()) + 1; }
    TCNC_Groups& Add(TCNC_Groups r, int32_t compCode) {
        if (compCode != 0) {
            comp_ = compCode;
            r.group_changed[group07] = true;
        }
        r.groups[group07] = comp_;
        records.push_back(r);
        return records.back();
    }
    int32_t comp_ = fnc_noComp;
};

inline TCNC_Groups EndRecord() {
    TCNC_Groups r = BaseRecord(-1);
    r.Values[gCode] = EndOfFile;
    r.Changed[gCode] = true;
    return r;
}
inline bool IsEnd(const TCNC_Groups& r) {
    return r.Values[gCode] == EndOfFile;
}

// Feeds a stage and collects what it delivers.
class StageFeeder {
public:
    std::vector<TCNC_Groups> program;
    std::size_t next = 0;
    std::vector<StageError> errors;

    void Pull(TCNC_Groups& Data) { Data = next < program.size() ? program[next++] : EndRecord(); }
    void Error(int32_t pos, const std::string& s, const std::string& m) { errors.push_back({pos, s, m}); }
    // Collects Stage's errors, checking that the stage names itself as their sender.
    template <class Stage> void CollectErrorsOf(Stage& stage) {
        stage.SetOnErrorEvent(
            [this, &stage](void* sender, int32_t pos, const std::string& s, const std::string& m) {
                EXPECT_EQ(sender, static_cast<void*>(&stage));
                Error(pos, s, m);
            });
    }

    // Every record delivered before the end of the program (at most limit).
    std::vector<TCNC_Groups> RunAll(TLookAheadStage& stage, std::size_t limit = 1000) {
        std::vector<TCNC_Groups> out;
        for (std::size_t i = 0; i < limit; ++i) {
            TCNC_Groups d;
            PrepareFreshRecord(d);
            stage.Get_data(d);
            if (!RecordReceived(d) || IsEnd(d)) break;
            out.push_back(d);
        }
        return out;
    }
};

// The line numbers of the records, each run of one line taken once, in order.
inline std::vector<int32_t> DistinctLineNumbers(const std::vector<TCNC_Groups>& Records) {
    std::vector<int32_t> lines;
    for (const auto& r : Records)
        if (lines.empty() || lines.back() != r.LineNumber) lines.push_back(r.LineNumber);
    return lines;
}

} // namespace cvtest
