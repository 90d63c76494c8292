// The fast editor's lines: any run of edits, inserts and deletes on a loaded text leaves the same lines
// as the same run on a plain list of strings, and the text written back joins them with the file's
// breaks.
#include "interpreter/ProgramLines.h"
#include "platform/rtl/TextFile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

TEST(ProgramLines, EditsOnALoadedTextGiveWhatAListOfStringsGives) {
    const std::string loaded = "G0 X0\r\nG1 X1\r\n\r\nG1 X3 (A LONGER LINE THAN A SHORT STRING HOLDS)\r\nM30";
    std::mt19937 random(69);
    for (int round = 0; round < 50; ++round) {
        TProgramLines lines;
        ASSERT_TRUE(lines.SetText(loaded));
        std::vector<std::string> expected = vcl::SplitLines(loaded);
        for (int step = 0; step < 200; ++step) {
            const int count = lines.Count();
            const int at = count == 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(count));
            // Short and long texts, so that lines kept on their own are both kinds of string.
            const std::string text = "L" + std::to_string(step) + std::string(random() % 40, 'x');
            switch (count == 0 ? 1 : random() % 4) {
            case 0:
                lines.Put(at, text);
                expected[static_cast<size_t>(at)] = text;
                break;
            case 1:
                lines.Insert(at, text);
                expected.insert(expected.begin() + at, text);
                break;
            case 2:
                lines.Delete(at);
                expected.erase(expected.begin() + at);
                break;
            default:
                lines.Add(text);
                expected.push_back(text);
            }
            ASSERT_EQ(lines.Items(), expected) << "round " << round << ", step " << step;
        }
        EXPECT_EQ(lines.Joined({"\n", false}), vcl::JoinLines(expected, {"\n", false}));
        EXPECT_EQ(lines.Text(), vcl::JoinLines(expected, {"\r\n", true}));
    }
}

TEST(ProgramLines, ATextWithoutLinesAndAnEmptyLine) {
    TProgramLines lines;
    ASSERT_TRUE(lines.SetText(""));
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_EQ(lines.Text(), "");
    lines.Add("");
    EXPECT_EQ(lines.Joined({"\r\n", true}), "\r\n");
    ASSERT_TRUE(lines.SetText("\n"));
    EXPECT_EQ(lines.Items(), std::vector<std::string>{""});
}

} // namespace
