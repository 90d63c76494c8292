// Test helper: program lines through the parser, the metric and the absolute stage exactly as the
// control core runs them for each line, without the pull chain behind them.
#pragma once

#include "interpreter/PipelineHarness.h"

#include <string>
#include <vector>

struct FrontStages {
    TPipelineHarness h;
    int lineNumber = 0;

    FrontStages() { h.CycleStart(); }

    // Parses the line into the core's record and converts it; the absolute stage's result.
    bool Line(const std::string& text) {
        h.Ops.LineNumber = ++lineNumber;
        if (!h.Parser.ParseLineContents(text, h.Ops)) return false;
        h.Metric.Convert(h.Ops);
        return h.Abs.Convert(h.Ops);
    }
    void Lines(const std::vector<std::string>& texts) {
        for (const auto& t : texts)
            Line(t);
    }
    TCNC_Groups& Ops() { return h.Ops; }
    double V(int kind) const { return static_cast<double>(h.Ops.Values[kind]); }
    const std::vector<TPipelineHarness::TError>& Errors() const { return h.Errors(); }
};
