// The 21i window on its own: the character screen's labels, the keypad with its map and SHIFT, the
// pages and soft keys, the preset, the operator panel's keys and the offset pages, with the commands
// it sends to the core recorded.
#include "fanuc/FScreenLabels.h"
#include "fanuc/Fanuc21Input.h"
#include "fanuc/Fanuc21Screen.h"
#include "fanuc/FanucButtons.h"
#include "fanuc/FanucControlPanel.h"
#include "fanuc/FanucMemory.h"
#include "fanuc/FanucOffsets.h"
#include "fanuc/FanucSystemPage.h"
#include "fanuc/FanucWShift.h"

#include "core/ToolOffsets.h"
#include "core/WorkOffsets.h"
#include "platform/app/Application.h"
#include "platform/app/HelpViewer.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The keypad map of the INI that ships beside the program, for the keys the tests press.
std::array<TFanucKeyCodes, FanucKeyCount> ShippedMap() {
    // Keys absent from the list keep the default codes of TFanucKeyCodes. The keypad test uses
    // FanucBut_T as such an unmapped key, so adding T here would break it.
    std::array<TFanucKeyCodes, FanucKeyCount> map{};
    // The first code of a pair is the plain key, the second the one under SHIFT: FanucBut_X gives
    // 88, which is X, and after SHIFT 85, which is U.
    const std::pair<int, TFanucKeyCodes> keys[] = {{FanucBut_X, {88, 85}},
                                                   {FanucBut_Y, {89, 86}},
                                                   {FanucBut_Z, {90, 87}},
                                                   {FanucBut_2, {50, 222}},
                                                   {FanucBut_0, {48, 106}},
                                                   {FanucBut_5, {53, 221}},
                                                   {FanucBut_G, {71, 82}},
                                                   {FanucBut_1, {49, 188}},
                                                   {FanucBut_DOT, {190, 191}},
                                                   {FanucBut_EOB, {59, 69}},
                                                   {FanucBut_POS, {24, 24}},
                                                   {FanucBut_PROG, {25, 25}},
                                                   {FanucBut_OFFSET, {26, 26}},
                                                   {FanucBut_SHIFT, {16, 16}},
                                                   {FanucBut_CAN, {8, 8}},
                                                   {FanucBut_INPUT, {29, 29}},
                                                   {FanucBut_SYSTEM, {30, 30}},
                                                   {34, {234, 234}},
                                                   {33, {233, 233}},
                                                   {FanucButCursorDown, {40, 40}},
                                                   {FanucButCursorUp, {38, 38}},
                                                   {FanucButCursorRight, {39, 39}},
                                                   {FanucButCursorLeft, {37, 37}},
                                                   {FanucButHelp, {42, 42}},
                                                   {FanucButReset, {43, 43}},
                                                   {FanucBut_M, {0, 0}}};
    for (const auto& [key, codes] : keys)
        map[static_cast<size_t>(key)] = codes;
    return map;
}

// A window with recorders for its two command callbacks, plus tool and work tables that a test
// must connect itself through FMachineTooling or FWorkOffset. The callbacks capture this, so a
// Screen must not be copied or moved.
struct Screen {
    TFanucScreen window{nullptr};
    std::vector<int32_t> commands, stops;
    std::vector<void*> senders;
    TToolOffsets tools;
    TWorkOffsets works;

    Screen() {
        window.FOpsCommand = [this](void* sender, int32_t c) {
            commands.push_back(c);
            senders.push_back(sender);
        };
        window.FOpsCommandStop = [this](void*, int32_t c) { stops.push_back(c); };
        window.SetKeyMap(ShippedMap());
        window.Initialise();
        // Forgets whatever Initialise sent, so the first command a test finds comes from its own
        // actions.
        commands.clear();
        senders.clear();
    }
    void Press(int32_t key) {
        window.HandleKeyDown(key);
        window.HandleKeyUp(key);
    }
    // Goes through the PC keyboard path. Letters and digits have virtual key codes equal to their
    // capital's ASCII value, but the full stop is 46 in ASCII and 190 as a key, so "g1." sends 71,
    // 49, 190. Other punctuation would arrive under the wrong key code.
    void Type(const std::string& keys) {
        for (char c : keys) {
            uint16_t vk = static_cast<uint16_t>(std::toupper(static_cast<unsigned char>(c)));
            if (c == '.') vk = 190;
            window.FormKeyDown(vk, static_cast<char32_t>(c));
        }
    }
    // Returns the line as displayed, with the '>' prompt and the cursor mark; GetEditLine gives
    // the bare text.
    std::string KeyIn() const { return window.EditLine->text().toStdString(); }
    std::string Title() const { return window.TopLabel->text().toStdString(); }
    std::string SoftKeys() const {
        std::string s;
        for (QLabel* k : window.SoftKey)
            s += "[" + k->text().toStdString() + "]";
        return s;
    }
    // Machine and absolute position are set equal, so no work offset enters the values a test
    // computes.
    void At(double X, double Y = 0, double Z = 0) {
        TMachinePosition p;
        p.MachPos = TXYZPos{X, Y, Z, 0};
        p.AbsPos = p.MachPos;
        window.MachPosChanged(p);
    }
};

// Runs both input paths, keypad and PC keyboard, into one key-in line. The last character shows
// the SHIFT state: '_' normally, '^' while SHIFT waits for a key.
TEST(FanucScreen, KeypadMapShiftAndTheKeyInLine) {
    Screen s;
    EXPECT_EQ(s.KeyIn(), ">_");
    s.Press(FanucBut_X);
    EXPECT_EQ(s.KeyIn(), ">X_");
    s.Press(FanucBut_SHIFT);
    EXPECT_EQ(s.KeyIn(), ">X^");
    s.Press(FanucBut_X);
    // SHIFT lasts for one key. Had it stayed on after U, this press would switch it off and the
    // next key would give 2 instead of #.
    s.Press(FanucBut_SHIFT);
    s.Press(FanucBut_2);
    EXPECT_EQ(s.KeyIn(), ">XU#_");
    // The PC keyboard's Shift toggles the same SHIFT; a capital X then gives the X key's shift code.
    uint16_t shift = 16;
    s.window.FormKeyDown(shift, 0);
    uint16_t x = 'X';
    s.window.FormKeyDown(x, U'X');
    EXPECT_EQ(s.KeyIn(), ">XU#U_");
    s.Press(FanucBut_CAN);
    s.Press(FanucBut_CAN);
    EXPECT_EQ(s.KeyIn(), ">XU_");
    s.Type("g1.");
    s.Press(FanucBut_EOB);
    EXPECT_EQ(s.KeyIn(), ">XUG1.;_");
    EXPECT_EQ(s.window.GetEditLine(), "XUG1.;");
    // Unmapped (-1) and 0 keys do nothing, and nothing is sent to the core.
    s.Press(FanucBut_T);
    s.Press(FanucBut_M);
    EXPECT_EQ(s.KeyIn(), ">XUG1.;_");
    EXPECT_TRUE(s.commands.empty());
    // Backspace on an empty line changes nothing.
    uint16_t escape = 27;
    s.window.FormKeyDown(escape, 27);
    uint16_t back = 8;
    s.window.FormKeyDown(back, 8);
    EXPECT_EQ(s.KeyIn(), ">_");
}

TEST(FanucScreen, SyntheticKeysReachOnlyThisWindow) {
    Screen s;
    QLineEdit other;
    other.show();
    other.activateWindow();
    // Focus is put in a foreign field on purpose: a key event sent to the focused widget instead
    // of the window would leave its text here.
    other.setFocus();
    QApplication::processEvents();
    s.Press(FanucBut_Z);
    s.Press(FanucBut_5);
    QApplication::processEvents();
    EXPECT_EQ(s.KeyIn(), ">Z5_");
    EXPECT_TRUE(other.text().isEmpty());
}

TEST(FanucScreen, ProgramTypedOnTheKeypadGoesIntoMemory) {
    Screen s;
    s.window.MachineModeChanged(modeEdit);
    EXPECT_EQ(s.Title(), "PROGRAM");
    s.Type("g1x5");
    s.Press(FanucBut_EOB);
    s.Press(34); // INSERT
    EXPECT_EQ(s.KeyIn(), ">_");
    // The token list keeps ';' as a token of its own between O0000 and %. MainProg holds program
    // lines, where ';' ends the line, and CommaText quotes that line because it contains blanks.
    EXPECT_EQ(s.window.Memory().TokenList.CommaText(), "O0000,G1,X5,;,%");
    EXPECT_EQ(s.window.Memory().MainProg.CommaText(), "\"O0000 G1 X5 \"");
    EXPECT_TRUE(s.window.Memory().ProgramChanged);
    // ALTER replaces the token under the cursor; Enter on the program page inserts.
    s.Press(FanucButCursorLeft);
    // The step left put the cursor on X5, which ALTER turns into X7. The cursor stays on the new
    // token, so Y2 goes in after it.
    s.Type("X7");
    s.Press(33);
    s.Type("Y2");
    uint16_t enter = 13;
    s.window.FormKeyDown(enter, 13);
    EXPECT_EQ(s.window.Memory().TokenList.CommaText(), "O0000,G1,X7,Y2,;,%");
    QTest::qWait(20);
    cvtest::SaveScreenshot(s.window, "fanuc21i_program_edit");
    s.window.Memory().ProgramChanged = false;
}

TEST(FanucScreen, CharacterScreenLabelsAreFixedPitchAndOnlyOnePageLives) {
    Screen s;
    s.window.MachineModeChanged(modeEdit);
    TFanucMemory& memory = s.window.Memory();
    // Forty blocks of four tokens, N, G1, X and ';', make 160 tokens, far more than one page
    // shows.
    for (int i = 0; i < 40; ++i) {
        memory.FanucEditor->SetCursorAtIndex(memory.TokenList.Count() - 1);
        memory.EditKey(FanucKeyInsert, "N" + std::to_string(i) + "G1X" + std::to_string(i) + ";");
    }
    const auto labels =
        s.window.FanucEditorPanel->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    // Eleven rows of at most five tokens give 55 labels; a label for every token in the program
    // would exceed this at once.
    EXPECT_LE(labels.size(), 11 * 5);
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_TRUE(labels.front()->font().fixedPitch());
    EXPECT_EQ(labels.front()->font().pointSize(), 10);
    // The cursor token is inverted.
    int inverted = 0;
    for (QLabel* l : labels)
        if (l->palette().color(QPalette::Window) == QColor(Qt::black)) ++inverted;
    EXPECT_EQ(inverted, 1);
    memory.ProgramChanged = false;
}

TEST(FanucScreen, PresetAndOriginOnTheRelativePageInDisplayUnits) {
    Screen s;
    s.At(100);
    // The absolute page offers no preset.
    s.Press(FanucBut_X);
    EXPECT_EQ(s.window.FlashAxis, fNone);
    s.window.ClearEditLine();
    s.Press(FanucBut_POS);
    EXPECT_EQ(s.Title(), "ACTUAL POSITION (RELATIVE)");
    s.Press(FanucBut_X);
    EXPECT_EQ(s.window.FlashAxis, fX);
    EXPECT_EQ(s.SoftKeys(), "[PRESET][ORIGIN][      ][      ][      ]");
    s.Type("20");
    // Soft buttons are numbered from 2 at the first label, so 2 is PRESET and 3 is ORIGIN, while 6
    // is the fifth label.
    s.window.SoftButtonClick(2);
    EXPECT_EQ(s.window.BigValue[0]->text().toStdString(), "20.000");
    // FUPos holds the machine position at which the relative display reads zero: 100 - 20 = 80,
    // and 100 - 80 shows 20.
    EXPECT_DOUBLE_EQ(s.window.FUPos, 80);
    EXPECT_EQ(s.KeyIn(), ">_");
    s.Press(FanucBut_X);
    // ORIGIN moves that zero to the present position, so the display goes to 0 without a typed
    // value.
    s.window.SoftButtonClick(3);
    EXPECT_EQ(s.window.BigValue[0]->text().toStdString(), "0.000");
    // PRESET with no axis flashing is a format error.
    s.window.SetBottomButtons(M_Preset);
    s.window.SoftButtonClick(2);
    EXPECT_EQ(s.window.FErrorMessage, "FORMAT ERROR");
    // On an inch display the key-in value is inches.
    s.window.SetUnits(Inch);
    s.Press(FanucBut_X);
    s.Type("1");
    s.window.SoftButtonClick(2);
    // Stored in millimetres whatever the display: 1 inch is 25.4, so the zero is at 74.6 and (100
    // - 74.6) / 25.4 shows as 1.0000, with four decimals instead of three.
    EXPECT_DOUBLE_EQ(s.window.FUPos, 100 - 25.4);
    EXPECT_EQ(s.window.BigValue[0]->text().toStdString(), "1.0000");
    cvtest::SaveScreenshot(s.window, "fanuc21i_relative_preset");
}

TEST(FanucScreen, ProgTwiceInAutoTogglesTheCheckDisplay) {
    Screen s;
    s.window.MachineModeChanged(modeAuto);
    s.Press(FanucBut_PROG);
    // The reference is held across the key presses, so the check display has to resize this
    // editor; a newly made one would leave the reference dangling.
    TFScreen& program = *s.window.Memory().FanucEditor;
    EXPECT_EQ(program.Size(), s11Row);
    EXPECT_EQ(s.SoftKeys(), "[PRGRM ][CHECK ][CURRNT][ NEXT ][(OPRT)]");
    s.Press(FanucBut_PROG);
    EXPECT_EQ(program.Size(), s4Row);
    EXPECT_TRUE(s.window.ProgramCheck->isVisible());
    EXPECT_EQ(s.SoftKeys(), "[ ABS  ][ REL  ][      ][      ][(OPRT)]");
    EXPECT_EQ(s.window.CheckTitle->text().toStdString(), "(ABSOLUTE)");
    EXPECT_EQ(s.window.CheckCaption[0]->text().toStdString(), "X");
    s.window.SoftButtonClick(3); // REL
    EXPECT_EQ(s.window.CheckTitle->text().toStdString(), "(RELATIVE)");
    EXPECT_EQ(s.window.CheckCaption[0]->text().toStdString(), "U");
    cvtest::SaveScreenshot(s.window, "fanuc21i_program_check");
    s.Press(FanucBut_PROG);
    EXPECT_EQ(program.Size(), s11Row);
    EXPECT_FALSE(s.window.ProgramCheck->isVisible());
}

TEST(FanucScreen, StatusLineFollowsModeCycleAndMotion) {
    Screen s;
    auto status = [&]() {
        std::string t;
        for (QLabel* l : s.window.StatDisp)
            t += l->text().toStdString() + "|";
        return t;
    };
    s.window.MachineModeChanged(modeJog);
    s.window.FanucControlPanel()->SetInPosition(false);
    // The first three fields are mode, cycle and motion; out of position shows as MTN.
    EXPECT_EQ(status(), "JOG|****|MTN |*** ||");
    // Turns the motion field back to *** although the control panel was not set back in position.
    s.window.SetStatDisplay(sdJog);
    EXPECT_EQ(status(), "JOG|****|*** |*** ||");
    s.window.SetCycleState(csRunning);
    EXPECT_EQ(status(), "JOG|STRT|*** |*** ||");
    s.window.FanucControlPanel()->SetToolNumber(7);
    EXPECT_EQ(s.window.ToolLabel->text().toStdString(), "07");
}

TEST(FanucScreen, HelpModeShowsContextHelpAtTheKey) {
    Screen s;
    std::vector<std::pair<std::string, int32_t>> calls;
    vcl::Application.OnHelpPopup = [&](const std::string& file, int32_t context, int32_t, int32_t) {
        calls.emplace_back(std::filesystem::path(file).filename().string(), context);
    };
    s.Press(FanucButHelp);
    EXPECT_EQ(s.Title(), "HELP SYSTEM");
    // In help mode a control reports its help context instead of acting, which is why the key-in
    // line and the command list must stay empty. The four steps cover a keypad key, a soft key, an
    // operator key and the emergency stop.
    s.Press(FanucBut_X);
    s.window.SoftButtonClick(4);
    s.window.OpsButton(17)->click();
    s.window.EstopImageClick();
    EXPECT_EQ(s.KeyIn(), ">_");
    EXPECT_TRUE(s.commands.empty());
    s.Press(FanucButHelp);
    EXPECT_EQ(s.Title(), "ACTUAL POSITION (ABSOLUTE)");
    using C = std::pair<std::string, int32_t>;
    EXPECT_EQ(calls, (std::vector<C>{{"FanucHelp.hlp", 88},
                                     {"FanucHelp.hlp", 1000},
                                     {"FanucHelp.hlp", 1006 + 500},
                                     {"FanucHelp.hlp", 1001}}));
    // The point is the control's top-left corner on the screen.
    const QPoint corner = s.window.EstopImage->mapToGlobal(QPoint(0, 0));
    // The emergency stop was the last control used in help mode, and HELP itself adds no pop-up,
    // so its corner is still the recorded one.
    EXPECT_EQ(vcl::Application.LastHelpPopup().X, corner.x());
    EXPECT_EQ(vcl::Application.LastHelpPopup().Y, corner.y());
    // The application object outlives the test while the handler refers to the local list, so it
    // must be removed here.
    vcl::Application.OnHelpPopup = nullptr;
    // Without a handler the note names the topic and nothing is started.
    s.Press(FanucButHelp);
    s.Press(FanucBut_Z);
    EXPECT_EQ(vcl::Application.LastHelpPopup().Context, 90);
    s.Press(FanucButHelp);
}

TEST(FanucScreen, F1IsTheHelpKeyAndAClickedKeyShowsItsPageAtTheKey) {
    Screen s;
    s.window.resize(1000, 760);
    s.window.show();
    s.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.window));
    QTest::keyClick(&s.window, Qt::Key_F1);
    ASSERT_EQ(s.Title(), "HELP SYSTEM");
    // The counter belongs to the whole application and earlier tests may have raised it, so the
    // check is against this value.
    const int calls = vcl::Application.LastHelpShown().Calls;
    QToolButton* can = s.window.The_buttons[FanucBut_CAN];
    QTest::mouseMove(can);
    QTest::mouseClick(can, Qt::LeftButton);
    ASSERT_EQ(vcl::Application.LastHelpShown().Calls, calls + 1);
    EXPECT_EQ(std::filesystem::path(vcl::Application.LastHelpShown().File).filename(), "FanucHelp.hlp");
    EXPECT_EQ(vcl::Application.LastHelpShown().Page, "keypad#can");
    EXPECT_TRUE(vcl::Application.LastHelpShown().Shown);
    QWidget* popup = vcl::HelpPopupWindow();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    EXPECT_EQ(popup->pos(), can->mapToGlobal(QPoint(0, 0)));
    QImage shot = s.window.grab().toImage();
    cvtest::SaveArtifact(shot, "fanuc21_help_mode");
    cvtest::SaveScreenshot(*popup, "fanuc21_can_key_help");
    // The next click closes the pop-up; HELP again leaves help mode.
    QTest::mouseClick(s.window.EditLine, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([] { return vcl::HelpPopupWindow() == nullptr; }));
    QTest::keyClick(&s.window, Qt::Key_F1);
    EXPECT_EQ(s.Title(), "ACTUAL POSITION (ABSOLUTE)");
}

TEST(FanucScreen, OperatorKeysSendTheirCommandsWithTheHomeAndIncrementRules) {
    Screen s;
    s.window.MachineModeChanged(modeHome);
    TLedButton& plusZ = *s.window.OpsButton(17);
    QTest::mousePress(&plusZ, Qt::LeftButton);
    // Command numbers are not the key index plus a constant: key 17 sends 1018, key 14 below sends
    // 1035.
    EXPECT_EQ(s.commands.back(), 1018);
    // In home mode pressing the key does not light it; the LED waits until the axis is reported
    // homed.
    EXPECT_FALSE(plusZ.LedOn());
    // Released outside the key, the jog still stops.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(200, 200), plusZ.mapToGlobal(QPointF(200, 200)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // Qt delivers a release to the widget that took the press, wherever the pointer is, so the
    // event is sent straight to the key.
    QApplication::sendEvent(&plusZ, &release);
    EXPECT_EQ(s.stops, std::vector<int32_t>{0});
    s.window.FanucControlPanel()->SetHomed(2);
    EXPECT_TRUE(plusZ.LedOn());
    s.window.MachineModeChanged(modeJog);
    s.window.OpsButton(14)->click(); // MEDL
    EXPECT_EQ(s.commands.back(), 1035);
    EXPECT_FALSE(plusZ.LedOn());
    // The increment keys exclude one another, so lighting MEDL must leave the other four dark.
    for (int led : {13, 14, 15, 21, 22})
        EXPECT_EQ(s.window.OpsButton(led)->LedOn(), led == 14) << led;
    EXPECT_EQ(s.window.IncType, itMEDL);
    s.window.OpsButton(6)->click(); // MPG: no command, stays lit
    EXPECT_EQ(s.commands.back(), 999);
    EXPECT_TRUE(s.window.OpsButton(6)->LedOn());
    EXPECT_EQ(s.senders.back(), s.window.OpsButton(6));
    cvtest::SaveScreenshot(*s.window.OpsPanel, "fanuc21i_operator_panel");
}

TEST(FanucScreen, ToolOffsetPageWrapsAddsAndRefusesLargeValues) {
    Screen s;
    for (int t = 0; t < 16; ++t)
        s.tools.AddItem();
    s.tools.Items(1)->SetZOffset(10);
    s.tools.Items(3)->SetDiameter(-1);
    s.window.FMachineTooling = &s.tools;
    {
        // OFFSET shows the work-shift page first; without work offsets that is a message.
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Fanuc Offsets not available yet");
        s.Press(FanucBut_OFFSET);
    }
    s.Press(FanucBut_OFFSET);
    EXPECT_EQ(s.Title(), "OFFSET");
    TFanucOffs& page = *s.window.OffsetPage;
    // Read back instead of taken as 16, because the boxes are laid out by the real number of
    // tools: lengths at 0 to count - 1, then diameters at count to 2 * count - 1.
    const int count = s.tools.Count();
    EXPECT_EQ(page.MaxOffsets, count);
    // Tools count from 1 and boxes from 0, so the diameter of tool 3 is in box count + 2.
    EXPECT_EQ(page.OffsetBoxes[static_cast<size_t>(2 + count)]->text().toStdString(), "-1.000");
    s.window.SoftButtonClick(6); // (OPRT)
    EXPECT_EQ(s.SoftKeys(), "[NO.SRH][MEASUR][      ][+INPUT][INPUT ]");
    s.Type("0.5");
    s.window.SoftButtonClick(5); // +INPUT
    // +INPUT adds to the stored value, 10 + 0.5 = 10.5, where INPUT replaces it.
    EXPECT_DOUBLE_EQ(s.tools.Items(1)->ZOffset(), 10.5);
    EXPECT_EQ(page.OffsetBoxes[0]->text().toStdString(), "10.500");
    s.Type("1000");
    s.Press(FanucBut_INPUT);
    EXPECT_EQ(s.window.FErrorMessage, "TOO MANY DIGITS");
    EXPECT_DOUBLE_EQ(s.tools.Items(1)->ZOffset(), 10.5);
    // Down from the length of tool 16 is the diameter of tool 1; right from the diameter of tool 16
    // wraps to its length.
    int32_t index = count - 1;
    page.HighLight(index);
    // 40 is the down arrow. With 16 tools it goes from box 15 to 16, and the right arrow, 39, goes
    // from 31 to 15.
    page.MyKeyPress(40, "");
    EXPECT_EQ(page.CurrentSelected, count);
    index = 2 * count - 1;
    page.HighLight(index);
    page.MyKeyPress(39, "");
    EXPECT_EQ(page.CurrentSelected, count - 1);
    s.Type("3");
    uint16_t enter = 13;
    s.window.FormKeyDown(enter, 13);
    // Box count - 1 belongs to tool number count, and Enter stores the key-in there as INPUT does.
    EXPECT_DOUBLE_EQ(s.tools.Items(count)->ZOffset(), 3);
    QTest::qWait(20);
    cvtest::SaveScreenshot(s.window, "fanuc21i_offsets");
}

TEST(FanucScreen, ToolOffsetPageShowsAnUnsetDiameterAsMinusOneInBothBoxes) {
    QWidget parent;
    TFanucOffs page(&parent);
    TToolOffsets tools;
    tools.AddItem();
    tools.Items(1)->SetZOffset(4);
    tools.Items(1)->SetDiameter(-1);
    page.Initialise(&tools, Metric);
    const int count = tools.Count();
    // The length box shows -1.000 although the Z offset is 4, so its text cannot be read as the
    // stored length while the diameter is -1.
    EXPECT_EQ(page.OffsetBoxes[0]->text().toStdString(), "-1.000");
    EXPECT_EQ(page.OffsetBoxes[static_cast<size_t>(count)]->text().toStdString(), "-1.000");
    // Editing the length still writes the tool's Z offset.
    page.MyKeyPress(13, "7");
    EXPECT_DOUBLE_EQ(tools.Items(1)->ZOffset(), 7);
}

TEST(FanucScreen, ToolOffsetPageWithoutToolsIgnoresKeys) {
    QWidget parent;
    TFanucOffs page(&parent);
    TToolOffsets none;
    // A new table need not be empty, so it is drained first; item 1 is removed each time because
    // the rest move up.
    while (none.Count() > 0)
        none.DestroyItem(1);
    page.Initialise(&none, Metric);
    EXPECT_TRUE(page.OffsetBoxes.empty());
    for (int code : {13, 233, 33, 34, 38, 40})
        page.MyKeyPress(code, "5");
    EXPECT_EQ(page.CurrentSelected, 0);
}

TEST(FanucScreen, WorkShiftPageEditsTheCurrentOffsetInDisplayUnits) {
    Screen s;
    s.works.AddItem();
    s.window.FWorkOffset = &s.works;
    s.window.SetUnits(Inch);
    s.window.SetMainDisplay(mdWShift);
    EXPECT_EQ(s.Title(), "WORK SHIFT");
    TFanucWShiftForm& page = *s.window.WShiftPage;
    s.Type("2");
    s.Press(FanucBut_INPUT);
    // The offset is kept in millimetres: 2 inches make 50.8, compared with a tolerance because of
    // the floating-point conversion.
    EXPECT_NEAR(s.works.CurrentData()->OffsetX(), 50.8, 1e-9);
    EXPECT_EQ(page.OffsetBoxes[0]->text().toStdString(), "2.0000");
    page.MyKeyPress(38, "");
    EXPECT_EQ(page.CurrentSelected, 2);
    // MEASUR takes the last of Z, Y, X in the key-in text, negated, in display units.
    std::vector<std::pair<int32_t, double>> datums;
    s.window.FOnDatumNotify = [&](int32_t axis, double offset, bool current, double&) {
        EXPECT_TRUE(current);
        datums.emplace_back(axis, offset);
    };
    s.Type("x1");
    s.window.SoftButtonClick(3);
    s.window.SoftButtonClick(3);
    using D = std::pair<int32_t, double>;
    // 1 typed on the inch display arrives negated and in millimetres, as -25.4 on axis 0. The
    // second click finds no text and reports 0 on axis 2; 0.0 also matches a negated zero.
    EXPECT_EQ(datums, (std::vector<D>{{0, -25.4}, {2, 0.0}}));
    cvtest::SaveScreenshot(s.window, "fanuc21i_work_shift");
}

TEST(FanucScreen, SystemPageCyclesItsListsAndDrawsTheLadder) {
    Screen s;
    s.Press(FanucBut_SYSTEM);
    EXPECT_EQ(s.Title(), "PARAMETER (SETTING)");
    TFanucSystemForm& page = *s.window.SystemPage;
    EXPECT_EQ(page.Memo1->toPlainText().split('\n').first().toStdString(),
              "P0001  00000000       P0009  01000100");
    s.Press(FanucBut_SYSTEM);
    EXPECT_EQ(s.Title(), "DIAGNOSIS");
    // The timer handler is called directly, so two ticks pass without waiting and the flashing
    // line must differ between them.
    page.Timer1Timer();
    const QString flashed = page.Memo2->toPlainText().split('\n')[5];
    page.Timer1Timer();
    EXPECT_NE(page.Memo2->toPlainText().split('\n')[5], flashed);
    s.Press(FanucBut_SYSTEM);
    EXPECT_EQ(s.Title(), "PMC (LADDER)");
    EXPECT_EQ(page.Memo3->Lines.size(), 40u);
    QTest::qWait(20);
    cvtest::SaveScreenshot(s.window, "fanuc21i_pmc_ladder");
}

TEST(FanucScreen, EstopReleaseResets) {
    Screen s;
    s.window.EstopImageClick();
    EXPECT_FALSE(s.window.EstopIn);
    EXPECT_TRUE(s.commands.empty());
    // The first click just set EstopIn to false and sent nothing. This one sends 1028 and then
    // 1032, in that order, and puts -RES in the motion field.
    s.window.EstopImageClick();
    EXPECT_EQ(s.commands, (std::vector<int32_t>{1028, 1032}));
    EXPECT_EQ(s.window.StatDisp[2]->text().toStdString(), "-RES");
}

} // namespace
