/*
 * Runs the base driver through a subclass that overrides nothing, then checks the tables that turn
 * a control type number into a family, its command locations and a driver. Settings tests build a
 * TNetUtil on the stack and point the global NetUtil at it, because the driver methods take their
 * settings from there, and they clear the pointer at the end. Results are read back from where the
 * driver leaves them: its own fields, the registry, a file or the attached machine data.
 */
#include "controllers/BasicController.h"
#include "controllers/CommsLocations.h"
#include "controllers/ControllerDrivers.h"
#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/StringList.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/win/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// The base driver itself, with nothing overridden.
class PlainDriver : public TBasicController {};

TEST(BasicControllerTest, ADriverThatOverridesNothingAnswersHarmlessly) {
    PlainDriver d;
    EXPECT_TRUE(d.Idle());
    EXPECT_TRUE(d.Safe());
    EXPECT_TRUE(d.AirPressured());
    EXPECT_FALSE(d.GetStopFlag());
    // All four start at 5 so that the zero sum below proves GetPos writes its outputs even while
    // it returns false.
    int32_t x = 5, y = 5, z = 5, iv = 5;
    EXPECT_FALSE(d.GetPos(x, y, z, iv));
    EXPECT_EQ(x + y + z + iv, 0);
    EXPECT_EQ(d.GetMFO(), 100);
    EXPECT_EQ(d.GetMSO(), 100);
    for (int bank = 0; bank < 4; ++bank)
        EXPECT_EQ(d.GetInputBank(bank), 0);
    EXPECT_EQ(d.ReadComms(1), 0);
    EXPECT_EQ(d.F(), 1);
    EXPECT_EQ(d.Node(), 2);
    EXPECT_EQ(d.MachID, idUnknown);
    EXPECT_EQ(d.MachSNO, "H00000/000");
    // Without a machine definition a turn is 28800 counts.
    EXPECT_TRUE(d.Initialise(1, 57600, 2, false));
    EXPECT_EQ(d.RotaryWrap, 28800);
    TRead_Machinedata_file data;
    data.Feed.MMPerStepIV = 10;
    data.Feed.MMPerStepMul = 2;
    d.machineData = &data;
    // The same arguments now give 7200 instead of 28800, so the turn comes from machineData and
    // not from the 57600 passed in. Attaching the data is not enough: the test runs Initialise
    // again before it reads RotaryWrap.
    d.Initialise(1, 57600, 2, false);
    EXPECT_EQ(d.RotaryWrap, 7200);
}

// The sign of a command picks the direction and its size the angle within a turn of 28800. From
// 28800, -7200 goes back 21600 counts to 7200, whereas +7200 would go forward to 36000.
TEST(BasicControllerTest, RotaryCommandTurnsTheShortWayInTheChosenDirection) {
    struct Step {
        int32_t Angle, Expected;
    };
    const struct {
        int32_t Start;
        bool Cylinder;
        std::vector<Step> Steps;
    } cases[] = {
        // Forward to 7200, forward to the next zero, backward (angle 0 is a full turn), back to 1, and a
        // negative turn means backward to angle 0.
        {0, false, {{7200, 7200}, {0, 28800}, {-7200, 7200}, {-1, 1}, {-28800, 0}}},
        // An exact negative multiple counts as a full turn: 0 and -28800 stay put.
        {-28800, false, {{0, -28800}, {-28800, -28800}, {100, -28700}}},
        // A command of 0 always turns forward.
        {100, false, {{0, 28800}}},
        // Cylinder mode passes every value and keeps the accumulated position.
        {500, true, {{-300, -300}, {40000, 40000}}},
    };
    for (const auto& c : cases) {
        // One driver serves all steps of a case, since each command starts from the position the
        // previous one left. That is why the expected values of a row can't be reordered.
        PlainDriver d;
        d.CurrentRotaryPos = c.Start;
        d.SetCylinderMode(c.Cylinder);
        for (const Step& s : c.Steps)
            EXPECT_EQ(d.GetRotaryCommand(s.Angle), s.Expected) << c.Start << " " << s.Angle;
        // Outside cylinder mode GetRotaryCommand moves CurrentRotaryPos on; here it must still be
        // 500 after both commands, so that leaving the mode resumes from the old position.
        if (c.Cylinder) {
            EXPECT_EQ(d.CurrentRotaryPos, c.Start);
        }
    }
}

TEST(BasicControllerTest, DebugLogNeedsAWindowAndSavingWarnsWhenItCannotWrite) {
    cvtest::ScriptedDialogs dialogs;
    PlainDriver d;
    d.AddDebug("one");
    d.AddToDebugFile("one");
    EXPECT_EQ(d.DebugStrings->Count(), 0) << "no window, nothing kept";
    d.ShowDebugScreen(true); // headless: no window can be made
    // The flag follows the request even when no window came of it, so ShowDebug being true does
    // not mean that DebugWin can be used.
    EXPECT_TRUE(d.ShowDebug());
    EXPECT_EQ(d.DebugWin, nullptr);

    // The kept lines go to the per-user data folder; a folder in the file's place makes the write fail.
    d.DebugStrings->Add("kept line");
    const std::string file = TBasicController::DebugStringsFile();
    d.SaveDebugStrings(&d);
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    // Just the first nine characters are compared; what follows the text on its line is left open
    // by this test.
    EXPECT_EQ(line.substr(0, 9), "kept line");
    std::filesystem::remove(file);
    // The file has to be removed first, because create_directory does not replace an existing
    // file.
    std::filesystem::create_directory(file);
    // The expected message is scripted before the save, as the warning comes up inside
    // SaveDebugStrings.
    dialogs.Message("debugstrings.txt");
    d.SaveDebugStrings(&d);
}

TEST(BasicControllerTest, MintServerTimeOutGoesToTheRegistry) {
    TNetUtilStart start;
    start.ProgramName = "Cutvane6";
    TNetUtil settings(std::move(start));
    NetUtil = &settings;
    // 0 and 1 are both replaced by 15000, while 2 already goes through unchanged. The smallest
    // value taken literally is therefore 2.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, int32_t>>{
             {"0", 15000}, {"1", 15000}, {"2", 2}, {"30000", 30000}}) {
        NetUtil->MainIni->WriteString("Default Settings", "BBPTimeOut", text);
        // A fresh driver for each text shows that the value comes from the INI at the time of the
        // call and not from an earlier pass.
        PlainDriver().WriteRegTimeOutKey();
        win::TRegistry reg(win::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Baldor\\MILServer"));
        EXPECT_EQ(reg.ReadInteger("ICMTimeoutBBP2"), expected) << text;
    }
    // settings is a local, so the global must not keep its address once the test returns.
    NetUtil = nullptr;
}

TEST(BasicControllerTest, PortUsedIsSavedOnlyBelowNine) {
    TNetUtilStart start;
    start.ProgramName = "Cutvane6";
    TNetUtil settings(std::move(start));
    NetUtil = &settings;
    const auto root = cvtest::MakeTempDir("machines");
    std::filesystem::create_directories(root);
    // The save has to follow a chain: the active machine's name, its folder in the machine list,
    // then the INI named after the machine in that folder. The key here is in capitals while the
    // active name is not.
    std::ofstream(root / "Machine List.ini") << "[Millers]\nPORT MILL=" << root.string() << "/\n";
    std::ofstream(root / "Port Mill.ini") << "[Communications]\nCom Port=1\n";
    NetUtil->MainIni->WriteString("Default Settings", "Active Machine", "Port Mill");
    NetUtil->MainIni->WriteString("directories", "machine list file", (root / "Machine List.ini").string());

    TRead_Machinedata_file data;
    PlainDriver d;
    d.machineData = &data;
    // 9 is the first port number refused. The data then keeps its 0; with 4 both the data in
    // memory and the machine's INI change, where the old entry was 1.
    d.ComPortUsed = 9;
    d.SetNewComPort();
    EXPECT_EQ(data.Communications.Com_Port, 0);
    d.ComPortUsed = 4;
    d.SetNewComPort();
    EXPECT_EQ(data.Communications.Com_Port, 4);
    std::ifstream in(root / "Port Mill.ini");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Com Port=4"), std::string::npos) << text;
    NetUtil = nullptr;
}

// Types 0 and 50 share a family. Nexor has a comms path but no command locations and TrioRS232 has
// neither, so one answer can't be derived from the other.
TEST(CommsLocationsTest, FamiliesAndTheirCommandLocations) {
    const struct {
        int32_t Type;
        TControllerFamily Family;
        std::vector<uint8_t> Commands;
        bool Path;
    } cases[] = {
        {0, TControllerFamily::MintSerial, {7, 17, 18, 20}, true},
        {50, TControllerFamily::MintSerial, {7, 17, 18, 20}, true},
        {1, TControllerFamily::NextMovePCI, {7, 17, 18, 20}, true},
        {2, TControllerFamily::Nexor, {}, true},
        {3, TControllerFamily::TrioRS232, {}, false},
        {8, TControllerFamily::MintActiveX78, {7, 17, 18, 20, 36}, true},
        {12, TControllerFamily::MintActiveX912, {7, 17, 18, 20, 36, 72}, true},
        {100, TControllerFamily::TrioEthernet, {7, 17, 18, 20, 36, 72}, true},
    };
    for (const auto& c : cases) {
        const TControllerFamily f = FamilyOfControlType(c.Type);
        EXPECT_EQ(f, c.Family) << c.Type;
        const auto commands = CommandLocations(f);
        EXPECT_EQ(std::vector<uint8_t>(commands.begin(), commands.end()), c.Commands) << c.Type;
        EXPECT_EQ(HasCommsPath(f), c.Path) << c.Type;
        // clCommand itself is refused for every family in the table, including those with a list
        // of command locations.
        EXPECT_FALSE(IsCommandLocation(f, clCommand));
    }
    // The same raw 0 means an active stop for one family and an inactive one for the other, so the
    // value can't be judged without the family.
    EXPECT_TRUE(EStopActive(TControllerFamily::MintActiveX912, 0));
    EXPECT_FALSE(EStopActive(TControllerFamily::TrioEthernet, 0));
}

// Types without a row of their own, here 13, 50 and -1, fall back to row 5, while 100 keeps its
// own.
TEST(ControllerDriversTest, TypeTablePicksTheRow) {
    for (const auto& [type, row] :
         std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {12, 12}, {13, 5}, {50, 5}, {-1, 5}, {100, 100}})
        EXPECT_EQ(DriverRowOf(type), row) << type;
    for (int32_t type : {2, 7, 8, 9, 10, 11, 12, 100})
        EXPECT_TRUE(DriverHasDebugScreen(type)) << type;
    // 50 has no debug screen, in line with row 5, to which it falls back.
    for (int32_t type : {0, 1, 3, 4, 5, 6, 50})
        EXPECT_FALSE(DriverHasDebugScreen(type)) << type;
    // No family is registered: no driver, as with no controller.
    EXPECT_EQ(CreateControllerDriver(9), nullptr);
    // Registered under row 5 but asked for as type 50: creation goes through the row table, not
    // through the raw type.
    RegisterControllerDriver(5, [] { return std::make_unique<PlainDriver>(); });
    EXPECT_NE(CreateControllerDriver(50), nullptr);
    // Registrations outlive the driver and the test, so the row is emptied again. A null factory
    // makes creation return null, as for a row never registered.
    RegisterControllerDriver(5, nullptr);
    EXPECT_EQ(CreateControllerDriver(50), nullptr);
}

} // namespace
