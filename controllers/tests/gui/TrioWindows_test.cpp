/*
 * Tests the adapter setup window TfrmMain and the live debug window TfrmTrioDebug. The
 * LinkgateTest cases put FakeNetConfig in place of the installed network configuration, so
 * listings, address changes and ping replies are plain text and the computer's own network is not
 * touched. The listing must be set before the window is built, because it is read while the window
 * opens. Expected message boxes are queued before the click that raises them. The last two tests
 * work with the TrioRig simulator, one by a real ping and one through a connected driver.
 */
#include "../support/TrioRig.h"
#include "controllers/ControllerTrioMotion.h"
#include "controllers/TrioDebug.h"
#include "controllers/mainConnector.h"
#include "platform/app/Application.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/win/NetConfig.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <map>

namespace {

// A network configuration whose listing, answers and ping replies the test sets.
struct FakeNetConfig : win::INetConfig {
    std::string Listing;
    std::vector<std::string> Answers; // SetStatic's answers in order; "" once they run out
    std::vector<std::pair<std::string, std::string>> Static; // adapter, address asked for
    std::string Reply;                                       // ping output
    std::string ListAdapters() override { return Listing; }
    std::string SetStatic(const std::string& Adapter, const std::string& Address,
                          const std::string&) override {
        // The request is recorded before the answer is chosen, so refused addresses appear in
        // Static too. An empty answer stands for success.
        Static.emplace_back(Adapter, Address);
        if (Answers.empty()) return "";
        std::string a = Answers.front();
        Answers.erase(Answers.begin());
        return a;
    }
    std::string SetAutomatic(const std::string&) override { return ""; }
    std::string Ping(const std::string&, int32_t) override { return Reply; }
};

// Three adapters for three outcomes: one active with the expected address and mask, one
// disconnected without an address, and one with a fitting address but the wrong mask.
const char* kTwoAdapters = "Windows IP Configuration\n\n"
                           "Ethernet adapter Local Area Connection:\n\n"
                           "   Description . . . . . . . . . . . : Gigabit Network Connection\n"
                           "   IPv4 Address. . . . . . . . . . . : 192.168.0.100(Preferred)\n"
                           "   Subnet Mask . . . . . . . . . . . : 255.255.255.0\n\n"
                           "Ethernet adapter Local Area Connection 2:\n\n"
                           "   Media State . . . . . . . . . . . : Media disconnected\n"
                           "   Description . . . . . . . . . . . : USB Ethernet\n"
                           "Ethernet adapter Wrong Mask:\n"
                           "   Description . . . . . . . . . . . : Spare port\n"
                           "   IPv4 Address. . . . . . . . . . . : 192.168.0.101\n"
                           "   Subnet Mask . . . . . . . . . . . : 255.255.0.0\n";

struct LinkgateTest : ::testing::Test {
    FakeNetConfig net;
    win::INetConfig* old = nullptr;
    // SetNetConfig returns the configuration it replaces. TearDown puts it back, or later tests
    // would use a pointer to a fixture that no longer exists.
    void SetUp() override { old = win::SetNetConfig(&net); }
    void TearDown() override { win::SetNetConfig(old); }
    // Reads the four cells of a row as text. item() returns null for a cell that was never filled,
    // so the row must exist; row 0 holds the headings.
    static std::vector<std::string> Row(TfrmMain& f, int r) {
        std::vector<std::string> cells;
        for (int c = 0; c < 4; ++c)
            cells.push_back(f.strgEthernetConnections->item(r, c)->text().toStdString());
        return cells;
    }
};

TEST_F(LinkgateTest, AdaptersWithTheirStateAndTheBarAtOpening) {
    net.Listing = kTwoAdapters;
    TfrmMain f; // no controller answers: no box at opening
    EXPECT_EQ(f.windowTitle(), "Morvane Linkgate");
    ASSERT_EQ(f.strgEthernetConnections->rowCount(), 4);
    EXPECT_EQ(Row(f, 0), (std::vector<std::string>{"Name", "Description", "Active", "Configured"}));
    EXPECT_EQ(Row(f, 1), (std::vector<std::string>{"Local Area Connection", "Gigabit Network Connection",
                                                   "True", "True"}));
    // Disconnected media makes the adapter inactive, and with no address to judge, its
    // configuration is "Unknown" and not "False".
    EXPECT_EQ(Row(f, 2),
              (std::vector<std::string>{"Local Area Connection 2", "USB Ethernet", "False", "Unknown"}));
    EXPECT_EQ(Row(f, 3)[3], "False");
    EXPECT_EQ(f.strgEthernetConnections->item(1, 0)->background().color(), QColor(0, 255, 0));
    EXPECT_EQ(f.strgEthernetConnections->item(3, 0)->background().color(), QColor(Qt::white));
    EXPECT_FALSE(f.DeviceFound());
    EXPECT_EQ(f.Label6->text(), "No Trio Device found. Follow the instructions below.");
    // isHidden() reports the label's own state and works before the window is shown, when
    // isVisible() would be false in either case.
    EXPECT_FALSE(f.Label2->isHidden());
    f.show();
    cvtest::SaveScreenshot(f, "linkgate_adapters");
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Trio Device NOT Found!");
    f.btnCheckForDevice->click();
    // The same button now gets a ping reply. Its text alone turns the result round, and the
    // instructions in Label2 disappear.
    net.Reply = "Reply from 192.168.0.250: bytes=32 time<1ms TTL=64\n";
    dialogs.Message("Trio Device Found! Press Close to continue.");
    f.btnCheckForDevice->click();
    EXPECT_TRUE(f.DeviceFound());
    EXPECT_EQ(f.Label6->text(), "Trio Device found. You may continue.");
    EXPECT_TRUE(f.Label2->isHidden());
    cvtest::SaveScreenshot(f, "linkgate_found");
}

TEST_F(LinkgateTest, TheFallbackPassNamesAdaptersByTheirHeaderLine) {
    // No line begins with "Ethernet adapter", so the whole header line becomes the name. "Other"
    // has no details below it and gets no row, which leaves the headings and one adapter.
    net.Listing = "PPP Ether link one\n   Desc : Modem\n   Media : none\nOther\n";
    TfrmMain f;
    ASSERT_EQ(f.strgEthernetConnections->rowCount(), 2);
    EXPECT_EQ(Row(f, 1), (std::vector<std::string>{"PPP Ether link one", "Modem", "False", "Unknown"}));
    std::string key, value;
    // The dots are taken out of the key and the spaces around it trimmed. The value ends at the
    // next colon, so ":extra" is cut off.
    TfrmMain::splitLine("   I.P.v4 Address. . : 192.168.0.5:extra", key, value);
    EXPECT_EQ(key, "IPv4 Address");
    EXPECT_EQ(value, "192.168.0.5");
    // Without a colon the value is emptied, so the address from the call before does not remain in
    // it.
    TfrmMain::splitLine("no colon", key, value);
    EXPECT_EQ(value, "");
}

TEST_F(LinkgateTest, ConfigureTakesTheNextFreeHostNumber) {
    net.Listing = kTwoAdapters; // hosts 100 and 101 are taken
    // The first address is refused as already existing. The list is then used up, so the second
    // request gets the empty answer that means success.
    net.Answers = {"The object already exists."};
    TfrmMain f;
    f.strgEthernetConnections->selectRow(3);
    cvtest::ScriptedDialogs dialogs;
    // Two boxes come from one click: after the address is set the window looks for the device
    // again, and the fake ping has no reply.
    dialogs.Message("The ethernet connection \"Wrong Mask\" appears to have been configured with success.")
        .Message("Trio Device NOT Found!");
    f.btnActivate->click();
    // Hosts 100 and 101 are in the listing, so 102 is tried first and 103 after the refusal. The
    // adapter's own address, 101, counts as taken too.
    const std::vector<std::pair<std::string, std::string>> asked = {{"Wrong Mask", "192.168.0.102"},
                                                                    {"Wrong Mask", "192.168.0.103"}};
    EXPECT_EQ(net.Static, asked);
}

TEST_F(LinkgateTest, InactiveAdaptersAskFirstAndRightsAreReported) {
    net.Listing = kTwoAdapters;
    TfrmMain f;
    f.strgEthernetConnections->selectRow(2);
    cvtest::ScriptedDialogs dialogs;
    // Cancel has to stop before any address is requested, so Static stays empty.
    dialogs.Message("The selected connection appears to be inactive. Do you wish to continue?",
                    vcl::mrCancel);
    f.btnActivate->click();
    EXPECT_TRUE(net.Static.empty());
    net.Answers = {"Changing the address of a connection needs administrator rights (CAP_NET_ADMIN)."};
    dialogs.Message("inactive", vcl::mrOk).Message("administrator rights");
    f.btnActivate->click();
    // One request only: missing rights end the attempt, while an address that already exists leads
    // to the next number.
    ASSERT_EQ(net.Static.size(), 1u);
    EXPECT_EQ(net.Static[0].first, "Local Area Connection 2");
}

TEST_F(LinkgateTest, HostNumbersEndAt254) {
    std::string listing = "Ethernet adapter Full:\n";
    // Gives one adapter all 155 addresses from 100 to 254, so the search for a free number runs
    // out and no address may be requested.
    for (int n = 100; n <= 254; ++n)
        listing += "   IPv4 Address. . : 192.168.0." + std::to_string(n) + "\n";
    net.Listing = listing;
    TfrmMain f;
    f.strgEthernetConnections->selectRow(1);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("No free address is left in 192.168.0.100 to 192.168.0.254.");
    f.btnActivate->click();
    EXPECT_TRUE(net.Static.empty());
}

// The installed network configuration, ping and all: the window finds the simulator on its loopback
// address over real ICMP and does not find an address nothing answers.
TEST(Linkgate, FindsTheSimulatorOverRealIcmp) {
    // This test does not use the fixture, so the ping is the installed one. Where the system does
    // not allow it the test is skipped, because a failure would say nothing about the window.
    if (!win::NetConfig().Ping("127.0.0.1", 500).starts_with("Reply from 127.0.0.1"))
        GTEST_SKIP() << "no ICMP echo here: ping needs root, CAP_NET_RAW or net.ipv4.ping_group_range";
    cvtest::TrioRig rig;
    TfrmMain f;
    f.ControllerAddress = rig.Address(); // "127.0.0.1:<port>": the ping goes to the host part
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Trio Device Found! Press Close to continue.");
    f.btnCheckForDevice->click();
    EXPECT_TRUE(f.DeviceFound());
    EXPECT_EQ(f.Label6->text(), "Trio Device found. You may continue.");
    f.show();
    cvtest::SaveScreenshot(f, "linkgate_found_icmp");
    f.ControllerAddress = "192.0.2.250"; // a documentation address: never answers
    dialogs.Message("Trio Device NOT Found!");
    f.btnCheckForDevice->click();
    EXPECT_FALSE(f.DeviceFound());
}

// ---- The debug window -----------------------------------------------------------------------------

TEST(TrioDebugWindow, ShowsTheControllerLive) {
    // The order of these objects matters: the form works on the driver and the driver on the rig,
    // and they are destroyed in reverse, the form first.
    cvtest::TrioRig rig;
    TControllerTrioMotion d;
    rig.Attach(d);
    d.ControllerAddress = rig.Address();
    ASSERT_TRUE(d.Initialise(0, 0, 0, false));
    for (int b = 0; b < 24; ++b)
        rig.Model.SetInput(b, b == 0 || b == 2);
    rig.Sim->SetAxisParameter(2, "SPEED", 1234);
    TfrmTrioDebug f(d);
    EXPECT_EQ(f.windowTitle(), "frmTrioDebug");
    EXPECT_EQ(f.pgcDebug->tabText(f.pgcDebug->currentIndex()), "Moves");
    f.updateInputs();
    for (int r = 0; r < 20; ++r)
        EXPECT_EQ(f.strgInputs->item(r, 1)->text(), (r == 0 || r == 2) ? "1" : "0") << r;
    f.edtAxis->setText("2");
    f.GetAxisParameters();
    EXPECT_EQ(f.grdAxisParameters->item(8, 0)->text(), "SPEED");
    EXPECT_EQ(f.grdAxisParameters->item(8, 1)->text(), "1234");
    // Reading the parameters also selects the axis on the controller, so its base axis is left at
    // 2.
    EXPECT_EQ(rig.Sim->BaseAxis(), 2);
    f.edtAxis->setText("x");
    // The controller's value changes while the axis box holds no number. The grid must keep 1234,
    // which shows that a bad axis is not read at all.
    rig.Sim->SetAxisParameter(2, "SPEED", 99);
    f.GetAxisParameters();
    EXPECT_EQ(f.grdAxisParameters->item(8, 1)->text(), "1234");
    rig.Sim->SetTable(113, 2.5);
    f.GetTables();
    // The grid has 14 rows, and the last one, row 13, shows the table entry 113 set above.
    EXPECT_EQ(f.strgTables->rowCount(), 14);
    EXPECT_EQ(f.strgTables->item(0, 1)->text(), "7");
    EXPECT_EQ(f.strgTables->item(13, 0)->text(), "table_idle");
    EXPECT_EQ(f.strgTables->item(13, 1)->text(), "2.5");
    f.GetMoveData();
    EXPECT_EQ(f.edtWatchdogState->text(), "On");
    EXPECT_NE(f.edtWatchdogState->styleSheet().indexOf("red"), -1);
    d.WriteComms(36, 0); // drives off: the watchdog with them
    // The driver's write takes effect in the controller a little later. Reading the watchdog
    // before the drives are off could still show "On".
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.Model.DrivesEnabled(); }));
    f.GetMoveData();
    EXPECT_EQ(f.edtWatchdogState->text(), "Off");
    EXPECT_NE(f.edtWatchdogState->styleSheet().indexOf("silver"), -1);
    f.GetAnalogues();
    EXPECT_EQ(f.strgAnalogues->item(3, 1)->text(), "8.25");
    f.show();
    cvtest::SaveScreenshot(f, "trio_debug_moves");
    // Disconnects while the simulator is still running, before the objects above are destroyed.
    d.DeInitialise(0, 0);
}

} // namespace
