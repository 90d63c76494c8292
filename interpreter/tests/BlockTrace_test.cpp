// Every field of every finished block, for a set of programs covering each stage, compared with the
// trace recorded from the pipeline as it stands: a change made for speed that alters one finished
// block, or one error, fails here. CV_RECORD_TRACES=1 writes the traces afresh (into the source tree),
// for a change that means to alter the blocks. The core's own run, with sub-programs, is traced in
// the control tests.
#include "interpreter/FastFileInput.h"
#include "interpreter/FileInput.h"
#include "interpreter/FullPipeline.h"
#include "interpreter/tests/support/BlockTrace.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

enum class Source { Text, File, FastFile };

struct Machine {
    double tool = 0;        // diameter
    double chord = 0;       // arc expansion with this chord length when above 0
    bool skip = false;      // block skip switch
    bool inch = false;      // start in G20
    bool lookAhead = false; // the compensation's look-ahead
    bool optimise = false;  // a machine definition's optimiser settings (else nothing dropped)
};

struct Case {
    const char* name; // the trace file
    const char* program;
    Source source;
    Machine machine;
};

const Case kCases[] = {
    {"plain_text", "plain.nc", Source::Text, {}},
    {"plain_file_optimised", "plain.nc", Source::File, {.optimise = true}},
    {"plain_fastfile_arcs", "plain.nc", Source::FastFile, {.chord = 0.5}},
    {"units", "units.nc", Source::File, {}},
    {"units_inch_start", "units.nc", Source::Text, {.inch = true}},
    {"macro", "macro.nc", Source::FastFile, {}},
    {"cycles", "cycles.nc", Source::File, {}},
    {"cycles_optimised", "cycles.nc", Source::Text, {.optimise = true}},
    {"comp", "comp.nc", Source::File, {.tool = 4}},
    {"comp_lookahead", "comp.nc", Source::FastFile, {.tool = 4, .lookAhead = true, .optimise = true}},
    {"comp_lookahead_arcs", "comp.nc", Source::Text, {.tool = 6, .chord = 0.3, .lookAhead = true}},
    {"corner", "corner.nc", Source::File, {}},
    {"corner_comp", "corner.nc", Source::Text, {.tool = 2, .lookAhead = true}},
    {"errors", "errors.nc", Source::File, {}},
    {"skip_on", "skip.nc", Source::File, {.skip = true}},
    {"skip_off", "skip.nc", Source::FastFile, {}},
};

class BlockTrace : public ::testing::Test {
public:
    BlockTrace() { setenv("CUTVANE_DATA_DIR", cvtest::ShippedDataDir().c_str(), 1); }

    static std::string Trace(const Case& c) {
        const std::filesystem::path program = cvtest::FixtureDir() / "trace" / c.program;
        TFullPipeline p;
        const Machine& m = c.machine;
        p.SetToolDiameter(m.tool);
        p.SetArcExpansion(m.chord > 0, m.chord > 0 ? m.chord : 0.2);
        p.Comp.SetLookAheadOn(m.lookAhead);
        p.Harness.SetBlockSkip(m.skip);
        p.Harness.SetUnits(m.inch ? Inch : Metric);
        if (m.optimise) p.Harness.SetUpGeneral(0.05, 5, 5000, 5000, 2000, 10, 0);

        std::unique_ptr<TBasicInput> input;
        if (c.source == Source::Text) {
            std::ifstream in(program, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            p.Harness.SetProgramText(text.str());
        } else {
            input = c.source == Source::File ? std::unique_ptr<TBasicInput>(new TFileInput(nullptr))
                                             : std::unique_ptr<TBasicInput>(new TFastFileInput(nullptr));
            std::string name = program.string();
            EXPECT_TRUE(input->LoadFile(name));
            TBasicInput* source = input.get();
            p.Harness.SetLineSource(
                [source](std::string& line, int32_t& number, int32_t& window) {
                    return source->GetNextLine(line, number, window);
                },
                [source] { source->SetNextLine(0); });
        }
        p.Harness.ClearErrors();
        std::ostringstream trace;
        for (const TCNC_data& b : p.Harness.RunProgram())
            trace << cvtest::BlockTraceLine(b) << '\n';
        for (const TPipelineHarness::TError& e : p.Errors())
            trace << "error " << e.Error_pos << " [" << e.error_string << "] [" << e.error_message << "]\n";
        return trace.str();
    }
};

TEST_F(BlockTrace, FinishedBlocksMatchTheRecordedTraces) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cvtest::ExpectRecordedTrace(Trace(c),
                                    cvtest::FixtureDir() / "trace" / (std::string(c.name) + ".trace"));
    }
}

} // namespace
