#include "tools/linkgate/Linkgate.h"

#include "controllers/mainConnector.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/Capabilities.h"
#include "platform/testing/GuiSweep.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/win/NetConfig.h"
#include "platform/win/Process.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

std::string IpProgram() {
    for (const char* p : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
        if (fs::exists(p)) return p;
    return {};
}

// Runs ip with the arguments and waits for it; true when it succeeded.
bool Ip(const std::vector<std::string>& Arguments) {
    auto child = win::StartProcess({IpProgram(), Arguments, ""});
    return child != nullptr && child->WaitForExit(10000) && child->ExitCode() == 0;
}

int RowOf(TfrmMain& f, const std::string& Adapter) {
    for (int r = 1; r < f.strgEthernetConnections->rowCount(); ++r)
        if (f.strgEthernetConnections->item(r, 0)->text().toStdString() == Adapter) return r;
    return -1;
}

std::string Cell(TfrmMain& f, int Row, int Column) {
    return f.strgEthernetConnections->item(Row, Column)->text().toStdString();
}

// The adapter's block of the listing the window reads.
std::string AdapterBlock(const std::string& Adapter) {
    const std::string listing = win::NetConfig().ListAdapters();
    const size_t start = listing.find("Ethernet adapter " + Adapter + ":");
    if (start == std::string::npos) return {};
    return listing.substr(start, listing.find("Ethernet adapter ", start + 1) - start);
}

// Each test process gets a network namespace of its own with loopback up and one made-up Ethernet
// adapter; without root there is none, and the test is skipped.
struct LinkgateNamespace : ::testing::Test {
    std::string adapter = "cvlink0";
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "making a network namespace needs root";
        if (IpProgram().empty()) GTEST_SKIP() << "the ip tool (iproute2) is not installed";
        if (unshare(CLONE_NEWNET) != 0)
            GTEST_SKIP() << "no network namespace can be made here: " << std::strerror(errno);
        ASSERT_TRUE(Ip({"link", "set", "lo", "up"}));
    }
    void AddAdapter(const std::string& Name) {
        adapter = Name;
        // A kernel without dummy adapters gets one end of a virtual cable, the other end unused.
        if (!Ip({"link", "add", "name", Name, "type", "dummy"})) {
            ASSERT_TRUE(Ip({"link", "add", "name", Name, "type", "veth", "peer", "name", "cvpeer0"})) << Name;
            ASSERT_TRUE(Ip({"link", "set", "cvpeer0", "up"}));
        }
        ASSERT_TRUE(Ip({"link", "set", Name, "up"}));
    }
};

TEST_F(LinkgateNamespace, AnAdapterIsConfiguredAndDeconfiguredAndThePingFindsTheController) {
    AddAdapter("cvlink0");
    TfrmMain f("192.168.0.250", "192.168.0.");
    const int row = RowOf(f, adapter);
    ASSERT_GE(row, 1);
    EXPECT_EQ(Cell(f, row, 2), "True");
    EXPECT_EQ(Cell(f, row, 3), "False");
    EXPECT_FALSE(f.DeviceFound());
    cvtest::ScriptedDialogs dialogs;
    f.strgEthernetConnections->selectRow(row);
    dialogs.Message("The ethernet connection \"cvlink0\" appears to have been configured with success.")
        .Message("Trio Device NOT Found!");
    f.btnActivate->click();
    EXPECT_NE(AdapterBlock(adapter).find("IPv4 Address. . . . . . . . . . . : 192.168.0.100\n"),
              std::string::npos);
    f.updateConnections();
    EXPECT_EQ(Cell(f, row, 3), "True");

    // The controller answers once its address is on this computer's loopback.
    ASSERT_TRUE(Ip({"addr", "add", "192.168.0.250/32", "dev", "lo"}));
    dialogs.Message("Trio Device Found! Press Close to continue.");
    f.btnCheckForDevice->click();
    EXPECT_TRUE(f.DeviceFound());
    f.show();
    cvtest::SaveScreenshot(f, "linkgate_namespace_found");
    ASSERT_TRUE(Ip({"addr", "del", "192.168.0.250/32", "dev", "lo"}));
    dialogs.Message("Trio Device NOT Found!");
    const auto asked = std::chrono::steady_clock::now();
    f.btnCheckForDevice->click();
    EXPECT_FALSE(f.DeviceFound());
    // The controller is given half a second, not a whole one.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(990));

    f.strgEthernetConnections->selectRow(row);
    dialogs.Message("\"cvlink0\" appears to have been deconfigured with success.").Message("NOT Found");
    f.btnDectivate->click();
    EXPECT_EQ(AdapterBlock(adapter).find("IPv4 Address"), std::string::npos);
}

TEST_F(LinkgateNamespace, WithoutTheRightNothingIsRunAndTheAdministratorIsNamed) {
    AddAdapter("cvlink0");
    ASSERT_TRUE(Ip({"addr", "add", "192.168.0.77/24", "dev", adapter}));
    ASSERT_TRUE(Ip({"link", "set", adapter, "down"})); // inactive: the question would come first
    TfrmMain f("192.168.0.250", "192.168.0.");
    const int row = RowOf(f, adapter);
    ASSERT_GE(row, 1);
    const std::string before = AdapterBlock(adapter);
    {
        cvtest::TWithoutCapability lowered(CAP_NET_ADMIN);
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("administrator rights").Message("administrator rights");
        f.strgEthernetConnections->selectRow(row);
        f.btnActivate->click();
        f.strgEthernetConnections->selectRow(row);
        f.btnDectivate->click();
    }
    EXPECT_EQ(AdapterBlock(adapter), before);
    EXPECT_NE(before.find("192.168.0.77"), std::string::npos);
}

TEST_F(LinkgateNamespace, AnAdapterNameWithShellCharactersStaysOneArgument) {
    const fs::path work = cvtest::MakeTempDir("cwd");
    const fs::path old = fs::current_path();
    fs::current_path(work);
    AddAdapter("cv;touch${IFS}p"); // through a shell this would make the file "p"
    TfrmMain f("192.168.0.250", "192.168.0.");
    const int row = RowOf(f, adapter);
    ASSERT_GE(row, 1);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("appears to have been configured with success.").Message("NOT Found");
    f.strgEthernetConnections->selectRow(row);
    f.btnActivate->click();
    EXPECT_NE(AdapterBlock(adapter).find("192.168.0.100"), std::string::npos);
    dialogs.Message("deconfigured with success").Message("NOT Found");
    f.strgEthernetConnections->selectRow(row);
    f.btnDectivate->click();
    EXPECT_EQ(AdapterBlock(adapter).find("192.168.0.100"), std::string::npos);
    EXPECT_FALSE(fs::exists(work / "p"));
    fs::current_path(old);
}

TEST(LinkgateProgram, TheWindowIsTheProgramAndClosingItEndsIt) {
    const fs::path data = cvtest::MakeTempDir("data");
    std::ofstream(data / "Cutvane6.ini") << "[Trio]\nController Address=127.0.0.1\n";
    ASSERT_EQ(setenv("CUTVANE_DATA_DIR", data.c_str(), 1), 0);
    EXPECT_EQ(linkgate::ControllerSettingsFile(), (data / "Cutvane6.ini").string());
    bool seen = false, timedOut = false;
    QTimer::singleShot(300, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* f = dynamic_cast<TfrmMain*>(w);
            if (f == nullptr || !f->isVisible()) continue;
            seen = true;
            EXPECT_EQ(f->windowTitle(), "Morvane Linkgate");
            EXPECT_EQ(f->ControllerAddress, "127.0.0.1");
            EXPECT_EQ(f->SubnetPrefix, "192.168.0.");
            EXPECT_TRUE(f->DeviceFound()) << "127.0.0.1 does not answer a ping";
            cvtest::SaveScreenshot(*f, "linkgate_program");
            f->close(); // the title bar's close button
        }
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QApplication::quit();
    });
    watchdog.start(15000);
    EXPECT_EQ(linkgate::RunLinkgate(), 0);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(timedOut) << "closing the window did not end the program";
    unsetenv("CUTVANE_DATA_DIR");
}

// The sweep: every control driven with the pointer, the buttons, the wheel, drags and keys, every
// menu command clicked, each dialog swept and closed by Escape; then the window closes as the user
// closes it.
// In the test's own network namespace, so that no adapter of the host is changed.
TEST_F(LinkgateNamespace, SweptEveryControlItStillCloses) {
    AddAdapter("cvlink0");
    TfrmMain f("192.168.0.250", "192.168.0.");
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    cvtest::GuiSweep sweep;
    EXPECT_TRUE(sweep.SweepProgramWindow(f, "linkgate")) << sweep.Summary();
    EXPECT_GT(sweep.ControlsDriven(), 0);
}

} // namespace
