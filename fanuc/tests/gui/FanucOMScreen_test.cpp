// The 0M window on its own: the keypad's letter cycling and number keys, keyboard keys through the
// keypad, the key-in line, the preset with CAN, the delayed home keys, the program and block number
// readouts, the save dialog and the feed override the machine reports.
#include "fanuc/FanucMemory.h"
#include "fanuc/FanucOMButtons.h"
#include "fanuc/FanucOMControlPanel.h"
#include "fanuc/FanucOMInput.h"
#include "fanuc/FanucOMScreen.h"
#include "fanuc/FanucOffsets.h"
#include "fanuc/FanucWShift.h"

#include "core/ToolOffsets.h"
#include "core/WorkOffsets.h"

#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <cmath>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace fs = std::filesystem;

namespace {

// Keys of the 0M keypad by number.
enum : int32_t { K7O = 1, K4X = 5, K1H = 10, KCABD = 19, KCan = 22, KPos = 24, KOffset = 26 };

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
    // The machine at (12.5, -3, 4), the relative position page, X pressed: X flashes.
    void FlashXOnTheRelativePage() {
        TMachinePosition position;
        position.MachPos = TXYZPos{12.5, -3, 4, 0};
        window.MachPosChanged(position);
        window.SetMainDisplay(mdPos);
        window.SetPosDisplay(pdRel);
        window.HandleKeyDown(K4X);
        EXPECT_EQ(window.FlashAxis, fX);
    }
    std::string SoftKeys() const {
        std::string s;
        for (QLabel* k : window.SoftKey)
            s += "[" + k->text().toStdString() + "]";
        return s;
    }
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
    w.FlashXOnTheRelativePage();
    w.window.HandleKeyDown(KCan);
    EXPECT_EQ(w.window.FlashAxis, fNone);
    EXPECT_DOUBLE_EQ(w.window.Rel.X, 0);
    EXPECT_DOUBLE_EQ(w.window.Rel.Y, -3);
    EXPECT_EQ(w.Line(), "");
}

TEST(FanucOMScreen, CanOutsideThePositionPageOnlyDeletes) {
    TOMWindow w;
    TToolOffsets tools;
    for (int t = 0; t < 4; ++t)
        tools.AddItem();
    w.window.FMachineTooling = &tools;
    w.FlashXOnTheRelativePage();
    w.window.HandleKeyDown(KOffset);
    ASSERT_EQ(w.window.MainDisplayType, mdOffset);
    const std::string menu = w.SoftKeys();
    w.window.HandleKeyDown(K1H);
    const std::string typed = w.Line();
    ASSERT_FALSE(typed.empty());
    w.window.HandleKeyDown(KCan);
    // Neither the flashing axis is zeroed nor the preset-all menu shown on the offset page.
    EXPECT_DOUBLE_EQ(w.window.Rel.X, 12.5);
    EXPECT_EQ(w.SoftKeys(), menu);
    EXPECT_EQ(w.Line(), typed.substr(0, typed.size() - 1));
}

TEST(FanucOMScreen, OffsetAndWorkShiftPagesAreKeptBetweenVisits) {
    TOMWindow w;
    TToolOffsets tools;
    for (int t = 0; t < 16; ++t)
        tools.AddItem();
    TWorkOffsets works;
    works.AddItem();
    w.window.FMachineTooling = &tools;
    w.window.FWorkOffset = &works;

    w.window.SetMainDisplay(mdOffset);
    TFanucOffs* offsets = w.window.OffsetPage.data();
    ASSERT_NE(offsets, nullptr);
    offsets->MyKeyPress(40, "");
    const int32_t offsetRow = offsets->CurrentSelected;
    ASSERT_NE(offsetRow, 0);
    w.window.HandleKeyDown(KOffset); // the offset page on show: the work-shift page
    ASSERT_EQ(w.window.MainDisplayType, mdWShift);
    TFanucWShiftForm* shifts = w.window.WShiftPage.data();
    ASSERT_NE(shifts, nullptr);
    EXPECT_FALSE(offsets->isVisible());
    shifts->MyKeyPress(38, "");
    const int32_t shiftRow = shifts->CurrentSelected;
    EXPECT_EQ(w.SoftKeys(), "[OFFSET][      ][W.SHFT][      ][      ]");

    w.window.SetMainDisplay(mdPos);
    EXPECT_FALSE(shifts->isVisible());
    w.window.SetMainDisplay(mdOffset);
    EXPECT_EQ(w.window.OffsetPage.data(), offsets);
    EXPECT_TRUE(offsets->isVisible());
    EXPECT_EQ(offsets->CurrentSelected, offsetRow);
    w.window.SetMainDisplay(mdWShift);
    EXPECT_EQ(w.window.WShiftPage.data(), shifts);
    EXPECT_EQ(shifts->CurrentSelected, shiftRow);
    // Made once in green on black, the selected box inverted, also after the cursor moved.
    const auto ink = [&](int box) {
        return shifts->OffsetBoxes[static_cast<size_t>(box)]->palette().color(QPalette::WindowText);
    };
    EXPECT_EQ(ink(shiftRow), QColor(Qt::black));
    EXPECT_EQ(ink((shiftRow + 1) % 3), QColor(0, 255, 0));
    EXPECT_EQ(offsets->OffsetBoxes[0]->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    cvtest::SaveScreenshot(w.window, "FanucOM_workshift");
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
    // A request empties the motion and reset fields; the run state stays.
    w.window.SetStatDisplay(sdEmg);
    EXPECT_EQ(w.window.StatDisp[2]->text(), "--EM");
    w.window.SetStatDisplay(sdStrt);
    EXPECT_EQ(w.window.StatDisp[1]->text(), "STRT");
    EXPECT_TRUE(w.window.StatDisp[2]->text().isEmpty());
    EXPECT_TRUE(w.window.StatDisp[3]->text().isEmpty());
    w.window.SetStatDisplay(sdMtn);
    EXPECT_EQ(w.window.StatDisp[1]->text(), "STRT");
    EXPECT_EQ(w.window.StatDisp[2]->text(), "MTN ");
    EXPECT_EQ(w.window.StatDisp[0]->text(), "JOG");
    w.window.SetStatDisplay(sdClear);
    for (QLabel* field : w.window.StatDisp)
        EXPECT_TRUE(field->text().isEmpty());
}

namespace {

// The contrast ratio of two colours by their relative luminance (1 for equal colours, 21 for black
// against white).
double ContrastRatio(QRgb a, QRgb b) {
    const auto luminance = [](QRgb c) {
        const auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A label's text as drawn: its ink (the label's text colour, which must show in its middle rows)
// against the ground, the commonest colour there; their contrast ratio, 1 when the ink does not show.
double DrawnContrast(const QImage& shot, QLabel& label) {
    const QRect box(label.mapTo(label.window(), QPoint(0, 0)), label.size());
    const QRgb ink = label.palette().color(QPalette::WindowText).rgb() & 0xFFFFFF;
    std::map<QRgb, int> counts;
    for (int y = box.top() + box.height() / 4; y <= box.bottom() - box.height() / 4; ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[shot.pixel(x, y) & 0xFFFFFF];
    QRgb ground = 0;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) ground = colour, most = n;
    return counts.count(ink) != 0 && ink != ground ? ContrastRatio(ink, ground) : 1;
}

} // namespace

// The header of the position pages, reached with the POS key: the title and the override stand apart,
// as on the 21i, and the program and block numbers read clearly against the screen.
TEST(FanucOMScreen, PositionHeaderFieldsStandApartAndReadClearly) {
    TOMWindow w;
    const std::pair<const char*, const char*> pages[] = {{"ACTUAL POSITION (ABSOLUTE)", "abs"},
                                                         {"ACTUAL POSITION (RELATIVE)", "rel"},
                                                         {"ACTUAL POSITION (ALL)", "all"}};
    for (const auto& [title, page] : pages) {
        QToolButton* pos = w.window.KeyButtons[KPos];
        if (w.window.MainDisplayType != mdPos || w.window.TopLabel->text() != title) {
            QTest::mouseMove(pos, pos->rect().center());
            QTest::mouseClick(pos, Qt::LeftButton, {}, pos->rect().center());
        }
        ASSERT_EQ(w.window.TopLabel->text().toStdString(), title);
        QImage shot;
        ASSERT_TRUE(cvtest::SaveScreenshot(w.window, std::string("FanucOM_header_") + page, &shot));
        const QRect titleBox = w.window.TopLabel->geometry(),
                    overrideBox = w.window.OverrideLabel->geometry();
        ASSERT_TRUE(w.window.OverrideLabel->isVisible());
        EXPECT_FALSE(titleBox.intersects(overrideBox)) << title << ": title ends at " << titleBox.right()
                                                       << ", override starts at " << overrideBox.left();
        // Every field of the header lies on the screen of the bezel, which ends where the 21i's does.
        for (QLabel* field : {w.window.TopLabel, w.window.OverrideLabel, w.window.BigO, w.window.BigN})
            if (field->isVisible()) EXPECT_LE(field->geometry().right(), 417) << field->text().toStdString();
        for (QLabel* number : {w.window.BigO, w.window.BigN}) {
            ASSERT_TRUE(number->isVisible());
            EXPECT_FALSE(number->geometry().intersects(titleBox)) << number->text().toStdString();
            EXPECT_FALSE(number->geometry().intersects(overrideBox)) << number->text().toStdString();
            EXPECT_GE(DrawnContrast(shot, *number), 4.5) << title << ": " << number->text().toStdString();
        }
    }
}
