// The "Mint Information" window and the "Setting Up Machine" progress window on screen, over a
// simulated card on a pseudo-terminal mapped as COM3.
#include "controllers/GetMintVersion.h"
#include "controllers/StdMint.h"
#include "peers/controller/ControllerModel.h"
#include "peers/mintserial/MintSerialSim.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/TestRoot.h"
#include "platform/win/PseudoTerminal.h"
#include "platform/win/SerialPort.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QWidget>

#include <fstream>
#include <set>
#include <string>

namespace {

struct SeenWindow {
    std::set<std::string> Titles;
    int BarMax = -1, BarValue = -1;
    bool Shot = false;
};

// Watches the top-level windows whose title starts with Prefix while a long call runs, and saves the
// first one seen once it has a bar.
struct WindowWatch {
    explicit WindowWatch(const std::string& Prefix, const std::string& Artifact) {
        timer.SetInterval(5);
        timer.OnTimer = [this, Prefix, Artifact](void*) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                const std::string title = w->windowTitle().toStdString();
                if (!w->isVisible() || title.rfind(Prefix, 0) != 0) continue;
                seen.Titles.insert(title);
                if (auto* bar = w->findChild<QProgressBar*>()) {
                    seen.BarMax = bar->maximum();
                    seen.BarValue = bar->value();
                }
                if (!seen.Shot) seen.Shot = cvtest::SaveScreenshot(*w, Artifact);
            }
        };
        timer.SetEnabled(true);
    }
    ~WindowWatch() { timer.SetEnabled(false); }
    vcl::TTimer timer;
    SeenWindow seen;
};

struct MintWindows : ::testing::Test {
    peers::ControllerModel model;
    std::unique_ptr<peers::MintSerialSim> sim;
    win::TPseudoTerminal pty;

    void SetUp() override {
        // The card's answer is awaited for 1000 ms of the program clock: here 200 real ms, room for
        // it on a busy test machine.
        vcl::SetWaitScale(0.2);
        ASSERT_TRUE(pty.Open());
        ASSERT_TRUE(win::MapComPort(3, pty.SlaveName()));
        sim = std::make_unique<peers::MintSerialSim>(model, peers::TMintSimConfig{});
        sim->Start(pty);
    }
    void TearDown() override {
        sim->Stop();
        vcl::SetWaitScale(1);
    }
};

TEST_F(MintWindows, TheVersionWindowShowsWhatItAsksAndTheAnswer) {
    TGetMintVer form;
    WindowWatch watch("Mint Information", "mint_information");
    const std::string version = form.GetMintVersion(3, false, true);
    EXPECT_NE(version.find("MINT"), std::string::npos);
    EXPECT_TRUE(form.Visible);
    EXPECT_TRUE(watch.seen.Shot);
    // The status line is the caption's second half; the last one shown holds the card's answer.
    bool answerShown = false;
    for (const std::string& t : watch.seen.Titles)
        answerShown = answerShown || t.find("MINT Version") != std::string::npos;
    EXPECT_TRUE(answerShown) << watch.seen.Titles.size();
}

TEST_F(MintWindows, TheDownloadShowsItsProgressToTheLastLine) {
    const std::string file = (cvtest::MakeTempDir("mint") / "cv_window.mnt").string();
    std::ofstream(file) << "A\nB\nC\nD\n";
    TStdMintNewChip download;
    WindowWatch watch("Setting Up Machine", "mint_setting_up");
    ASSERT_TRUE(download.Initialise(3, file));
    EXPECT_TRUE(watch.seen.Shot);
    EXPECT_TRUE(watch.seen.Titles.count("Setting Up Machine [" + file + "]"));
    EXPECT_EQ(watch.seen.BarMax, 4);
    EXPECT_EQ(watch.seen.BarValue, 4);
}

} // namespace
