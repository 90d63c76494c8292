/*
 * Starts real shell and sleep children to check how arguments, the working folder, exit codes and
 * the two ways of ending a process behave, then puts a recording launcher in their place. Some
 * children report through files below CUTVANE_ROOT, which must be set. Waits have a limit, so a
 * hanging child fails its test instead of blocking the run.
 */
#include "platform/win/Process.h"
#include "platform/win/RecordingLauncher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string Root() {
    return std::getenv("CUTVANE_ROOT");
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(Process, ArgumentsReachTheChildUnsplitInItsWorkingFolder) {
    const fs::path folder = fs::path(Root()) / "work dir";
    fs::create_directories(folder);
    // Blanks, quotes and shell characters stay inside their argument.
    auto child = win::StartProcess(
        {"/bin/sh",
         {"-c", "printf '%s|' \"$@\" > out.txt; pwd >> out.txt", "sh", "a b", "\"q\"", "$(x);y"},
         folder.string()});
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->WaitForExit(5000));
    EXPECT_EQ(child->ExitCode(), 0);
    // printf repeats its format for each argument, so three bars prove three arguments. The \"sh\"
    // before them became $0 and is not printed.
    EXPECT_EQ(ReadAll(folder / "out.txt"), "a b|\"q\"|$(x);y|" + folder.string() + "\n");
}

TEST(Process, CloseTerminateAndFailures) {
    EXPECT_EQ(win::StartProcess({"/no/such/program", {}, ""}), nullptr);
    EXPECT_EQ(win::StartProcess({"", {}, ""}), nullptr);

    auto polite = win::StartProcess({"/bin/sleep", {"30"}, ""});
    ASSERT_NE(polite, nullptr);
    EXPECT_TRUE(polite->Running());
    // -1 stands for a child that has not ended yet.
    EXPECT_EQ(polite->ExitCode(), -1);
    polite->Close();
    EXPECT_TRUE(polite->WaitForExit(5000));

    // A child that ignores the close request is still ended by Terminate.
    const fs::path ready = fs::path(Root()) / "ready";
    // The trap comes before the touch, so the file proves that TERM is ignored by then. An ignored
    // signal stays ignored across exec, so sleep inherits it. The path arrives as $0.
    auto stubborn = win::StartProcess(
        {"/bin/sh", {"-c", "trap '' TERM; touch \"$0\"; exec sleep 30", ready.string()}, ""});
    ASSERT_NE(stubborn, nullptr);
    // WaitForExit serves as a 10 ms pause here, for at most 5 seconds.
    for (int i = 0; i < 500 && !fs::exists(ready); ++i)
        stubborn->WaitForExit(10);
    ASSERT_TRUE(fs::exists(ready));
    stubborn->WaitForExit(50); // past the exec
    stubborn->Close();
    EXPECT_FALSE(stubborn->WaitForExit(300));
    stubborn->Terminate();
    EXPECT_TRUE(stubborn->WaitForExit(5000));

    auto quick = win::StartProcess({"/bin/sh", {"-c", "exit 7"}, ""});
    ASSERT_NE(quick, nullptr);
    EXPECT_TRUE(quick->WaitForExit(5000));
    EXPECT_EQ(quick->ExitCode(), 7);
}

TEST(Process, RecordingLauncherStandsInAndRestores) {
    {
        win::TRecordingLauncher rec;
        auto child = win::StartProcess({"/x/prog", {"one arg"}, "/w"});
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(win::ShellOpen("/x/file.pdf", "/t"));
        ASSERT_EQ(rec.Starts.size(), 1u);
        EXPECT_EQ(rec.Starts[0].Arguments, std::vector<std::string>{"one arg"});
        ASSERT_EQ(rec.Opens.size(), 1u);
        EXPECT_EQ(rec.Opens[0].File, "/x/file.pdf");
        // An empty file name is refused and leaves no record.
        EXPECT_FALSE(win::ShellOpen(""));
        EXPECT_EQ(rec.Opens.size(), 1u);
    }
    // The launcher handed back is null, so the recorder went out with its scope.
    EXPECT_EQ(win::SetProcessLauncher(nullptr), nullptr);
}
