// The 0M window on its own: the keypad's letter cycling and number keys, keyboard keys through the
// keypad, the key-in line, the preset with CAN, the delayed home keys, the program and block number
// readouts, the save dialog and the feed override the machine reports.
#include "fanuc/FanucMemory.h"
#include "fanuc/FanucOMButtons.h"
#include "fanuc/FanucOMControlPanel.h"
#include "fanuc/FanucOMInput.h"
#include "fanuc/FanucOMScreen.h"

#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include <QLabel>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Keys of the 0M keypad by number.
enum : int32_t { K7O = 1, K4X = 5, KCABD = 19, KCan = 22, KPos = 24 };

struct TOMWindow {
    TFanucScreenOM window{nullptr};
    std::vector<int32_t> commands;
    std::vector<TRequestType> requests;

    TOMWindow() {
        window.FOpsCommand = [this](void*, int32_t c) { commands.push_back(c); };
        window.FanucOMControlPanel()->OnMachineRequest() = [this](void*, TRequestData& r) {
            requests.push_back(r.RequestType);
        };
        window.Initialise();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    std::string Line() const { return window.GetEditLine(); }
};

} // namespace

TEST(FanucOMScreen, KeypadLettersDigitsAndKeyboardKeys) {
    TOMWindow w;
    cvtest::SaveScreenshot(w.window, "FanucOM");
    EXPECT_EQ(w.window.windowTitle(), "Fanuc OM");
    // 7/O on an empty line types the letter, then the digit.
    w.window.HandleKeyDown(K7O);
    EXPECT_EQ(w.Line(), "O");
    w.window.HandleKeyDown(K7O);
    EXPECT_EQ(w.Line(), "O7");
    // A multi-letter key pressed again replaces its letter with the next one; not after two characters.
    w.window.ClearEditLine();
    for (int i = 0; i < 3; ++i)
        w.window.HandleKeyDown(KCABD);
    EXPECT_EQ(w.Line(), "B");
    w.window.HandleKeyDown(K7O);
    w.window.HandleKeyDown(KCABD);
    EXPECT_EQ(w.Line(), "B7");
    // "7" of the keyboard goes through the keypad: an empty line takes the letter.
    w.window.ClearEditLine();
    uint16_t key = '7';
    w.window.FormKeyDown(key, U'7');
    EXPECT_EQ(w.Line(), "O");
    // The "-" and "." keys type their characters after an address.
    w.window.HandleKeyDown(15);
    w.window.HandleKeyDown(10);
    w.window.HandleKeyDown(17);
    w.window.HandleKeyDown(16);
    EXPECT_EQ(w.Line(), "O-1.0");
    EXPECT_NE(w.window.EditLineOM->text().toStdString().find("NUM."), std::string::npos);
}

TEST(FanucOMScreen, KeyInLineTakesTwelveCharacters) {
    TOMWindow w;
    fanucom::TEditLine& line = *w.window.EditLineOM;
    line.SetCaption("x12345678901");
    EXPECT_EQ(line.Caption(), "X12345678901");
    line.SetCaption("X123456789012");
    EXPECT_EQ(line.Caption(), "X12345678901");
    line.SetCaption("");
    EXPECT_EQ(line.text().toStdString(), "ADRS. _");
    line.SetNumberEntry(true);
    line.SetCaption("12");
    EXPECT_EQ(line.text().toStdString(), "NO.   12_");
    line.OnFlash();
    EXPECT_EQ(line.text().toStdString(), "      12");
}

TEST(FanucOMScreen, CanAfterXZeroesTheRelativeX) {
    TOMWindow w;
    TMachinePosition position;
    position.MachPos = TXYZPos{12.5, -3, 4, 0};
    w.window.MachPosChanged(position);
    w.window.SetMainDisplay(mdPos);
    w.window.SetPosDisplay(pdRel);
    w.window.HandleKeyDown(K4X);
    EXPECT_EQ(w.window.FlashAxis, fX);
    w.window.HandleKeyDown(KCan);
    EXPECT_EQ(w.window.FlashAxis, fNone);
    EXPECT_DOUBLE_EQ(w.window.Rel.X, 0);
    EXPECT_DOUBLE_EQ(w.window.Rel.Y, -3);
    EXPECT_EQ(w.Line(), "");
}

TEST(FanucOMScreen, HomeKeySendsItsCommandOnlyAfterTheDelay) {
    TOMWindow w;
    w.window.MachineModeChanged(modeHome);
    EXPECT_EQ(w.window.StatDisp[0]->text(), "ZRN");
    w.commands.clear();
    TLedButton* plusX = w.window.OpsButton(w.window.Leds.XPLED);
    ASSERT_EQ(plusX->Tag, 1004);
    w.window.OpButtMouseDown(*plusX, w.window.Leds.XPLED);
    EXPECT_TRUE(w.commands.empty());
    QTest::qWait(100);
    EXPECT_TRUE(w.commands.empty());
    QTest::qWait(350);
    EXPECT_EQ(w.commands, std::vector<int32_t>{1017});
    // Outside HOME the jog key jogs at once.
    w.window.MachineModeChanged(modeJog);
    w.commands.clear();
    w.window.OpButtMouseDown(*plusX, w.window.Leds.XPLED);
    EXPECT_EQ(w.commands, std::vector<int32_t>{1004});
}

TEST(FanucOMScreen, ProgramNumberOfTheOpenedProgram) {
    TOMWindow w;
    const fs::path dir = cvtest::MakeTempDir("om");
    const struct {
        const char* Text;
        const char* BigO;
    } cases[] = {{"O1234\nG0 X1.\nM30\n", "O1234"}, {"G0 X1.\nM30\n", "O0000"}, {"OAB\n", "O0000"}};
    int n = 0;
    for (const auto& c : cases) {
        const fs::path file = dir / ("P" + std::to_string(n++) + ".FNC");
        std::ofstream(file) << c.Text;
        std::string name = file.string();
        ASSERT_TRUE(w.window.FanucOMInput()->LoadFile(name));
        EXPECT_EQ(w.window.BigO->text().toStdString(), c.BigO) << c.Text;
        EXPECT_EQ(w.window.Panel2->text().toStdString(), file.string());
    }
    EXPECT_EQ(w.window.FanucOMInput()->GetLineNumber(99), "");
    w.window.EditorLineChange(nullptr, "N120");
    EXPECT_EQ(w.window.SmallOffsetToolL->text().toStdString(), "O0000 N0120");
}

TEST(FanucOMScreen, CancelInSaveAsKeepsTheName) {
    TOMWindow w;
    const fs::path dir = cvtest::MakeTempDir("om");
    std::ofstream(dir / "KEEP.FNC") << "O0001\n";
    std::string name = (dir / "KEEP.FNC").string();
    ASSERT_TRUE(w.window.FanucOMInput()->LoadFile(name));
    cvtest::ScriptedDialogs dialogs;
    dialogs.SaveFile(std::nullopt);
    EXPECT_EQ(w.window.FanucOMInput()->SaveAs(), name);
    EXPECT_EQ(w.window.Memory().FFileName, name);
}

TEST(FanucOMScreen, FeedOverrideTheMachineReportsIsShownNotRequestedAgain) {
    TOMWindow w;
    EXPECT_EQ(w.window.OverrideLabel->text(), "OS050%");
    w.requests.clear();
    w.window.FanucOMControlPanel()->SetFeedOverride(70);
    EXPECT_EQ(w.window.OverrideLabel->text(), "OS070%");
    EXPECT_EQ(w.window.KnobValue, 70);
    EXPECT_TRUE(w.requests.empty());
}

TEST(FanucOMScreen, StatusLineAndKeyInLineFollowTheMode) {
    TOMWindow w;
    w.window.MachineModeChanged(modeEdit);
    EXPECT_EQ(w.window.StatDisp[0]->text(), "EDIT");
    EXPECT_TRUE(w.window.EditLineOM->isVisible());
    w.window.MachineModeChanged(modeJog);
    EXPECT_EQ(w.window.StatDisp[0]->text(), "JOG");
    w.window.SetStatDisplay(sdClear);
    for (QLabel* field : w.window.StatDisp)
        EXPECT_TRUE(field->text().isEmpty());
}
