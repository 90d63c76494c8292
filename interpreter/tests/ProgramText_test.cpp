// The line table of a program text: the same lines as the platform's line splitting, wherever the
// breaks fall against the blocks the table is built in.
#include "interpreter/ProgramText.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/TextFile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> LinesOf(const TProgramText& text) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < text.Count(); ++i)
        lines.emplace_back(text[i]);
    return lines;
}

void ExpectSplitLikeThePlatform(const std::string& bytes) {
    TProgramText text;
    text.SetText(bytes);
    ASSERT_EQ(LinesOf(text), vcl::SplitLines(bytes)) << testing::PrintToString(bytes);
}

TEST(ProgramText, BreaksAnywhereGiveThePlatformsLines) {
    const std::string line(61, 'G');
    for (const char* cut : {"\r\n", "\n", "\r", "\r\r\n", "\n\r", "\n\n"})
        for (std::size_t pad = 0; pad < 8; ++pad) {
            // The break across the first block boundary and at the very end.
            const std::string bytes = line + std::string(pad, 'X') + cut + line + cut;
            ExpectSplitLikeThePlatform(bytes);
            ExpectSplitLikeThePlatform(bytes.substr(0, bytes.size() - 1));
        }
    for (const char* bytes : {"", "\n", "\r", "\r\n", "a", "a\r\nb\nc\rd", "a\n\r\nb\r\r"})
        ExpectSplitLikeThePlatform(bytes);

    std::mt19937 random(27);
    const char alphabet[] = {'\r', '\n', 'G', 'X'};
    for (int round = 0; round < 300; ++round) {
        std::string bytes(random() % 300, ' ');
        for (char& c : bytes)
            c = alphabet[random() % 4];
        ExpectSplitLikeThePlatform(bytes);
    }
}

TEST(ProgramText, ListLinesAreKeptWithTheBreaksTheyHold) {
    const vcl::TStringList lines{"G0 X1\r", "", "(A\r\nB)", "\n", "M30"};
    TProgramText text;
    text.SetLines(lines);
    EXPECT_EQ(LinesOf(text), (std::vector<std::string>{"G0 X1\r", "", "(A\r\nB)", "\n", "M30"}));
    EXPECT_EQ(text.Text(), "G0 X1\r\r\n\r\n(A\r\nB)\r\n\n\r\nM30\r\n");
    text.SetLines(vcl::TStringList{});
    EXPECT_EQ(text.Count(), 0);
}

} // namespace
