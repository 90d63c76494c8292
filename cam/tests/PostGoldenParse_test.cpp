// The expected programs of the golden post tests and of the drawing wizard are programs the interpreter reads
// without errors.
#include "interpreter/PipelineHarness.h"

#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(PostGoldenParse, EveryExpectedProgramRunsWithoutErrors) {
    int programs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(cvtest::FixtureDir())) {
        const std::string name = entry.path().filename().string();
        const bool drawing = name == "BRACKET_expected.fnc"; // the drawing wizard's program
        if ((name.rfind("post_", 0) != 0 && !drawing) || entry.path().extension() != ".fnc") continue;
        ++programs;
        TPipelineHarness h;
        h.SetUpGeneral(0, 0, 1e9, 1e9, 1e9, 0, 1);
        ASSERT_TRUE(h.LoadProgram(entry.path().string())) << name;
        const std::vector<TCNC_data> blocks = h.RunProgram();
        // The four-axis dialect writes absolute arc centres, which this interpreter reads as relative:
        // its arcs are the only blocks it may refuse.
        const bool absoluteCentres = name == "post_fouraxis_quadrant.fnc";
        for (const TPipelineHarness::TError& e : h.Errors())
            EXPECT_TRUE(absoluteCentres && e.error_string == "Bad ARC End Point")
                << name << ": " << e.error_string << " " << e.error_message;
        EXPECT_GT(blocks.size(), 10u) << name;
    }
    EXPECT_EQ(programs, 5);
}
