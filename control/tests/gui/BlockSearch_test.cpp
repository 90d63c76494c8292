/*
 * Checks restarting a program in the middle through the block search window, over a simulated
 * machine link. The fixture writes a program, opens the window and listens in on the requests it
 * sends to the core; a test then picks a target line, queues the answers to the expected dialogs
 * and calls Restart. Results are read from the recorded requests, the window's fields and the
 * link's position, which is in counts, so millimetres go through CountsX first.
 */
#include "control/BlockSearch.h"
#include "control/tests/support/HardwareFreeTesting.h"
#include "core/NetUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

using cvtest::HardwareFreeRun;
using cvtest::WaitUntil;

namespace {

class BlockSearchWindow : public HardwareFreeRun {
protected:
    // The reference is good until ShowBlockSearch(false), which destroys the window.
    TBlockSearchForm& Open(const std::string& Program) {
        rig->LoadProgram(rig->WriteProgram("RESTART.FNC", Program));
        EXPECT_TRUE(rig->Core->ShowBlockSearch(true));
        TBlockSearchForm* form = rig->Core->BlockSearchForm.data();
        // Every request the window sends is recorded on its way to the core.
        auto forward = form->FMachineRequestEvent;
        // The old handler was copied first, since calling the member from here would call this
        // lambda again. Recording comes before forwarding, so a request the core refuses is
        // counted too.
        form->FMachineRequestEvent = [this, forward](void* sender, TRequestData& request) {
            requests.push_back({request.RequestType, request.IntVar});
            forward(sender, request);
        };
        return *form;
    }
    // Gives the M codes in the order they were sent, so tests can check sequence as well as
    // content.
    std::vector<int32_t> MCodes() const {
        std::vector<int32_t> codes;
        for (const auto& r : requests)
            if (r.first == rMCodeExecute) codes.push_back(r.second);
        return codes;
    }
    int Count(TRequestType Type) const {
        int n = 0;
        for (const auto& r : requests)
            n += r.first == Type;
        return n;
    }
    void Screenshot(TBlockSearchForm& Form, const std::string& Name) {
        EXPECT_TRUE(cvtest::SaveScreenshot(Form, Name));
    }

    // Request type and its IntVar, in sending order. Nothing clears the list, so counts cover the
    // whole test since Open.
    std::vector<std::pair<TRequestType, int32_t>> requests;
};

const char* kSpindleProgram = "T1 M6\n"        // 1
                              "S1200 M3\nM8\n" // 2, 3
                              "G0 X-10 Z-10\n" // 4
                              "M5\nM9\n"       // 5, 6
                              "G1 X-20 F800\n" // 7
                              "G1 X-30\n"      // 8
                              "M30\n";

} // namespace

TEST_F(BlockSearchWindow, OpensOnTheCurrentLineAndClosingMarksThePreScanDirty) {
    TBlockSearchForm& form = Open("G0 X-10\nG1 X-20 F500\nM30\n");
    EXPECT_EQ(form.windowTitle(), "Block Search . . .");
    EXPECT_EQ(form.TargetNumber(), rig->Core->theInput->GetCurrentLine());
    EXPECT_EQ(form.Pages->count(), 5);
    EXPECT_EQ(form.Pages->currentIndex(), 0);
    form.SetTargetLine(2);
    EXPECT_EQ(form.CNCBlock->text(), "Block: 2:G1 X-20 F500");
    Screenshot(form, "BlockSearch");
    // The flag is cleared first so that the last check can only pass if closing the window set it.
    // After the close, form must not be used.
    rig->Core->SetParseDirty(false);
    EXPECT_FALSE(rig->Core->ShowBlockSearch(false));
    EXPECT_TRUE(rig->Core->BlockSearchForm.isNull());
    EXPECT_TRUE(rig->Core->PreParseDirty());
}

TEST_F(BlockSearchWindow, HistoryKeepsTwentyNewestFirstWithoutRepeats) {
    {
        TBlockSearchForm& form = Open("G0 X-10\nM30\n");
        // Setting the text alone stores nothing; TargetLineExit enters it. With 21 numbers and
        // room for 20, the oldest, 1, drops out and 2 becomes the last.
        for (int line = 1; line <= 21; ++line) {
            form.TargetLine->setEditText(QString::number(line));
            form.TargetLineExit();
        }
        // The N and the blank are stripped, leaving 15. That number is already in the list, so it
        // is neither added again nor moved to the front.
        form.TargetLine->setEditText(QStringLiteral("N15 "));
        form.TargetLineExit();
        const auto history = form.History();
        ASSERT_EQ(history.size(), 20U);
        EXPECT_EQ(history.front(), "21");
        EXPECT_EQ(history.back(), "2");
        EXPECT_EQ(form.TargetLine->currentText(), "15");
        rig->Core->ShowBlockSearch(false);
    }
    vcl::TStringList keys;
    // Each line number is stored as a key with the fixed value HISTORY, so the order of the keys
    // is the order of the list, and reopening restores it.
    NetUtil->MainIni->ReadSection("BLOCK SEARCH HISTORY", keys);
    ASSERT_EQ(keys.Count(), 20);
    EXPECT_EQ(keys[0], "21");
    EXPECT_EQ(NetUtil->MainIni->ReadString("BLOCK SEARCH HISTORY", "21", ""), "HISTORY");
    ASSERT_TRUE(rig->Core->ShowBlockSearch(true));
    EXPECT_EQ(rig->Core->BlockSearchForm->History().front(), "21");
}

TEST_F(BlockSearchWindow, RestartReplaysOnlyWhatIsOnAtTheLine) {
    TBlockSearchForm& form = Open(kSpindleProgram);
    form.SetTargetLine(8);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Run program now ?", vcl::mrCancel);
    form.Restart();
    EXPECT_EQ(Count(rTCodeExecute), 1);
    EXPECT_TRUE(MCodes().empty()); // M3 and M8 were switched off again by M5 and M9
    EXPECT_EQ(form.TVal->text(), "1");
    EXPECT_EQ(form.McodeList->itemText(0), "9");
    EXPECT_EQ(rig->Core->CycleState(), csStopped);
    EXPECT_NEAR(link->CurrentPos.X, CountsX(-20), 1e-6); // at the end of the line before the target
}

TEST_F(BlockSearchWindow, RestartSwitchesSpindleAndCoolantOnWhenTheyAreOn) {
    TBlockSearchForm& form = Open(kSpindleProgram);
    form.SetTargetLine(5);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Run program now ?", vcl::mrCancel);
    form.Restart();
    EXPECT_EQ(MCodes(), (std::vector<int32_t>{3, 8}));
    EXPECT_EQ(form.SVal->text(), "1200");
}

TEST_F(BlockSearchWindow, RestartInJogModeStopsAtTheFirstRefusedMove) {
    TBlockSearchForm& form = Open(kSpindleProgram);
    form.SetTargetLine(8);
    link->SetMode(modeJog);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Please select AUTO mode for this command");
    form.Restart();
    EXPECT_TRUE(form.Cancelled());
    // The refused move ends the restart before the tool change, so no T code goes out and the run
    // question is not reached.
    EXPECT_EQ(Count(rTCodeExecute), 0);
    EXPECT_FALSE(dialogs.WasShown("Run program now ?"));
}

TEST_F(BlockSearchWindow, NoToolCalledShowsQuestionMarksAndSendsNoToolChange) {
    TBlockSearchForm& form = Open("G0 X-10 Z-10\nG1 X-20 F800\nG1 X-30\nM30\n");
    form.SetTargetLine(3);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Run program now ?", vcl::mrCancel);
        form.Restart();
    }
    EXPECT_EQ(form.TVal->text(), "????");
    EXPECT_EQ(Count(rTCodeExecute), 0);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Sorry, invalid tool number");
    // Changing the tool by hand meets the same missing number and is refused with a message; the
    // count still covers the restart above.
    form.ChangeTool();
    EXPECT_EQ(Count(rTCodeExecute), 0);
}

TEST_F(BlockSearchWindow, FullRestartAsksAndRunsOnFromTheLine) {
    TBlockSearchForm& form = Open(kSpindleProgram);
    form.SetTargetLine(8);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Run program now ?", vcl::mrOk);
    form.Restart();
    ASSERT_TRUE(WaitUntil([&] { return rig->Core->CycleState() == csStopped; }));
    EXPECT_NEAR(link->CurrentPos.X, CountsX(-30), 1e-6);
    // The machine went to the line before first and never made the moves before it again.
    for (const Tick& t : ticks)
        EXPECT_LE(t.X, CountsX(0) + 1e-6);
    Screenshot(form, "BlockSearchAfterRestart");
}
