#include "controllers/Controller.h"
#include "controllers/GetMintVersion.h"
#include "controllers/LowLevel.h"
#include "controllers/StdMint.h"
#include "peers/mintserial/MintSerialSim.h"
#include "platform/app/Application.h"
#include "platform/app/Messages.h"
#include "platform/app/Waits.h"
#include "platform/rtl/TextFile.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/win/PseudoTerminal.h"
#include "platform/win/SerialPort.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kAnsweringScale = 0.2;
// For waiting out the twenty-one time-outs of a card that has fallen silent.
constexpr double kSilentScale = 0.05;

// A type 6 driver on COM3 over a simulated card on a pseudo-terminal.
struct MintSerial : ::testing::Test {
    peers::ControllerModel model;
    std::unique_ptr<peers::MintSerialSim> sim;
    win::TPseudoTerminal pty;
    std::vector<vcl::UINT> posted;
    vcl::HWND owner = 0;
    std::vector<std::string> errors;

    void SetUp() override {
        // Waits run 5 times as fast: the resend time-out (1000 ms of the program clock) is 200 real
        // ms, room for the card's answers on a busy test machine.
        vcl::SetWaitScale(kAnsweringScale);
        ASSERT_TRUE(pty.Open());
        ASSERT_TRUE(win::MapComPort(3, pty.SlaveName()));
        owner = vcl::AllocateHWnd([this](vcl::TMessage& m) { posted.push_back(m.Msg); });
    }
    void TearDown() override {
        if (sim) sim->Stop();
        vcl::DeallocateHWnd(owner);
    }
    void StartSim(peers::TMintSimConfig config) {
        sim = std::make_unique<peers::MintSerialSim>(model, config);
        sim->Start(pty);
    }
    std::unique_ptr<TController> Driver(bool newChip = true) {
        std::unique_ptr<TController> d;
        if (newChip)
            d = std::make_unique<TControllerNewCommsNewChip>();
        else
            d = std::make_unique<TController>();
        d->ownerHandle = owner;
        d->MaxSpindleSpeed = 24000;
        d->SetErrorNotify([this](void*, int32_t, const std::string&, const std::string& msg,
                                 const std::string&) { errors.push_back(msg); });
        return d;
    }
    bool Accepted(const std::string& entry) const {
        const auto a = sim->Accepted();
        return std::find(a.begin(), a.end(), entry) != a.end();
    }
    int Count(vcl::UINT msg) const { return static_cast<int>(std::count(posted.begin(), posted.end(), msg)); }
    // Lets the protocol thread work for a tenth of a second of real time.
    void Settle() {
        for (int i = 0; i < 20; ++i) {
            vcl::ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    template <class F> bool WaitFor(F done, int ms = 3000) {
        for (int i = 0; i < ms && !done(); ++i)
            vcl::Delay(50);
        return done();
    }
};

peers::TMintSimConfig HostConfig() {
    peers::TMintSimConfig c;
    c.HostMode = true;
    return c;
}

TEST_F(MintSerial, InitialiseSendsTheDriverFrames) {
    StartSim(HostConfig());
    auto d = Driver();
    ASSERT_TRUE(d->Initialise(3, 19200, 2, false));
    EXPECT_TRUE(Accepted("MB 6 20,60"));
    EXPECT_TRUE(Accepted("MB 6 15,24000"));
    EXPECT_TRUE(Accepted("CT 6 "));
    EXPECT_NE(d->GetVersionInfo().find("Chip with data length checking\nvnMINT"), std::string::npos);

    sim->ClearLog();
    d->WriteComms(7, 3);
    d->WriteComms(3, 1500);
    d->SetOutput(9, "1");
    d->SetOutput(3, "0");
    d->Arc(0, 0, 0, 100, -50, 0, 0, 90, false, 18, 0); // refused: not in XY
    d->Arc(0, 0, 0, 100, -50, 0, 0, 90, false, 17, 0);
    const std::vector<std::string> expected = {"MB 6 07,3", "MB 6 01,07", "MB 6 03,1500",
                                               "X 0 11",    "O 0 30",     "CA 3 100,-50,-90.0"};
    EXPECT_TRUE(WaitFor([&] { return sim->Accepted().size() >= expected.size(); }));
    EXPECT_EQ(sim->Accepted(), expected);
    EXPECT_EQ(d->LowLevel->CachedComms(7), 3);
    EXPECT_EQ(d->LowLevel->CachedComms(3), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("XY plane"), std::string::npos);

    model.SetComms(12, 42.5, false);
    EXPECT_EQ(d->ReadComms(12), 42.5);
    EXPECT_FALSE(d->GetInput(-1));
    EXPECT_FALSE(d->GetInput(32));
}

TEST_F(MintSerial, OneIdlePerMoveAndNoneAfterAJog) {
    StartSim(HostConfig());
    auto d = Driver();
    ASSERT_TRUE(d->Initialise(3, 19200, 2, false));
    // The idle of the start has been delivered.
    ASSERT_TRUE(WaitFor([&] { return Count(WM_IDLE) == 1; }));
    posted.clear();
    d->Linear(100, 0, 0, 0, 1, false);
    EXPECT_TRUE(WaitFor([&] { return Count(WM_IDLE) == 1; }));
    vcl::Delay(500);
    EXPECT_EQ(Count(WM_IDLE), 1);
    d->LinearJog(0, 50);
    vcl::Delay(500);
    EXPECT_EQ(Count(WM_IDLE), 1);
}

// The card's feed override as it powers up is 100 %, and a feed move goes at its feed times the
// override the card shows: halved, it covers half the way in the same time of the card's clock.
TEST_F(MintSerial, TheFeedOverrideShownIsTheOneTheMovesGoAt) {
    StartSim(HostConfig());
    auto d = Driver();
    ASSERT_TRUE(d->Initialise(3, 19200, 2, false));
    EXPECT_TRUE(WaitFor([&] { return d->GetMFO() == 100; }));
    model.SetProgramClock(false);
    model.SetFeed(400);
    model.SetComms(5, 50, false);
    d->Linear(4000, 0, 0, 0, 1, false);
    ASSERT_TRUE(WaitFor([&] { return !model.Idle(); }));
    model.Advance(1000);
    EXPECT_NEAR(model.Position()[0], 200, 1);
}

TEST_F(MintSerial, NaksAreResentAndTheCommandDoneOnce) {
    StartSim(HostConfig());
    auto d = Driver();
    ASSERT_TRUE(d->Initialise(3, 19200, 2, false));
    sim->ClearLog();
    sim->NakNext(3);
    d->WriteComms(4, 1000);
    EXPECT_EQ(sim->Accepted(), std::vector<std::string>{"MB 6 04,1000"});
    sim->CorruptNextReplies(2);
    model.SetComms(12, 7, false);
    EXPECT_EQ(d->ReadComms(12), 7);
    sim->SetByteDelay(40);
    sim->SetStrayStatus(true);
    model.SetComms(12, 8, false);
    EXPECT_EQ(d->ReadComms(12), 8);
    EXPECT_TRUE(errors.empty());
}

TEST_F(MintSerial, ASilentControllerIsGivenUpAndReadsNoValue) {
    StartSim(HostConfig());
    auto d = Driver();
    ASSERT_TRUE(d->Initialise(3, 19200, 2, false));
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Major Timeout Problem sending - ");
    vcl::SetWaitScale(kSilentScale);
    sim->SetSilent(true);
    EXPECT_EQ(d->ReadComms(1), 9e9);
    EXPECT_TRUE(WaitFor([&] { return !errors.empty(); }));
    EXPECT_EQ(errors.front(), "LowLevel Timed Out");
}

TEST_F(MintSerial, AVanishedDevicePostsLinkLostOnce) {
    StartSim(HostConfig());
    auto d = Driver();
    ASSERT_TRUE(d->Initialise(3, 19200, 2, false));
    sim->Stop();
    pty.Close();
    EXPECT_TRUE(WaitFor([&] { return Count(vcl::WM_USER + 4) == 1; }));
    EXPECT_EQ(d->ReadComms(5), 9e9);
    vcl::Delay(300);
    EXPECT_EQ(Count(vcl::WM_USER + 4), 1);
}

TEST_F(MintSerial, UnsupportedPortFails) {
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("COM Port Number unsupported");
    auto d = Driver();
    EXPECT_FALSE(d->Initialise(16, 19200, 2, false));
}

TEST_F(MintSerial, ProbeFailureDownloadsTheProgramAndChecksIt) {
    const std::string file = (cvtest::MakeTempDir("mint") / "cv_benchmint.mnt").string();
    {
        std::ofstream out(file);
        out << "LOAD\nA = 1\ncomms(31)=2\ncomms(32) = 10\n|\n";
    }
    StartSim(peers::TMintSimConfig{});
    auto d = Driver();
    d->mintFile = file;
    ASSERT_TRUE(d->Initialise(3, 19200, 2, false));
    EXPECT_TRUE(sim->HostMode());
    EXPECT_EQ(sim->Program(), (std::vector<std::string>{"A = 1", "comms(31)=2", "comms(32) = 10"}));
    std::vector<std::string> lines;
    for (const auto& l : sim->Lines())
        lines.push_back(l.Text);
    EXPECT_EQ(lines, (std::vector<std::string>{"ver", "LOAD", "A = 1", "comms(31)=2", "comms(32) = 10",
                                               "\x1A", "", "RUN"}));
    EXPECT_EQ(model.Comms(32), 10);
}

TEST_F(MintSerial, AMissingProgramFailsTheDownload) {
    StartSim(peers::TMintSimConfig{});
    auto d = Driver();
    d->mintFile = "/nonexistent/benchmint.mnt";
    EXPECT_FALSE(d->Initialise(3, 19200, 2, false));
    EXPECT_FALSE(sim->HostMode());
}

TEST_F(MintSerial, VersionFormReadsBothAnswersAndDownloads) {
    const std::string file = (cvtest::MakeTempDir("mint") / "cv_versionform.mnt").string();
    {
        std::ofstream out(file);
        out << "LOAD\nprint \"x\"\ncomms(31) = 2\ncomms(32)= a12\n|\n";
    }
    EXPECT_EQ(TGetMintVer::MintFileHDVersion(file, Major), 2);
    EXPECT_EQ(TGetMintVer::MintFileHDVersion(file, Minor), 12);
    EXPECT_EQ(TGetMintVer::MintFileHDVersion("/nonexistent", Minor), 0);
    // A program that names only its major version has minor 0; "comms(3)" or "comms(321)" are other
    // locations, and a line without digits after "=" reads 0.
    const std::string majorOnly = (cvtest::MakeTempDir("mint") / "cv_majoronly.mnt").string();
    std::ofstream(majorOnly) << "LOAD\ncomms(3) = 7\ncomms(321)=8\nCOMMS( 31 ) =4\ncomms(32)= x\n|\n";
    EXPECT_EQ(TGetMintVer::MintFileHDVersion(majorOnly, Major), 4);
    EXPECT_EQ(TGetMintVer::MintFileHDVersion(majorOnly, Minor), 0);
    const std::string noMinor = (cvtest::MakeTempDir("mint") / "cv_nominor.mnt").string();
    std::ofstream(noMinor) << "LOAD\ncomms(31)=3\n|\n";
    EXPECT_EQ(TGetMintVer::MintFileHDVersion(noMinor, Major), 3);
    EXPECT_EQ(TGetMintVer::MintFileHDVersion(noMinor, Minor), 0);

    StartSim(peers::TMintSimConfig{});
    TGetMintVer form;
    EXPECT_EQ(form.GetMintVersion(3, true, false), "NOT CONNECTED");
    EXPECT_NE(form.GetMintVersion(3, false, false).find("MINT"), std::string::npos);
    EXPECT_TRUE(form.DownloadToMint(3, file, false));
    EXPECT_TRUE(sim->HostMode());
    EXPECT_EQ(form.GetMintVersion(3, true, false).substr(0, 2), "vn");
    EXPECT_TRUE(form.IsMintVersionOK(3, file, false));
    // A version location holding no whole number matches no file and shows as 0.
    model.SetComms(31, 5e15, false);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Mint program on machine is different", vcl::mrNo);
        EXPECT_TRUE(form.IsMintVersionOK(3, file, false));
        EXPECT_TRUE(dialogs.WasShown("Mint Card Version (on machine) = 0."));
    }
    sim->SetSilent(true);
    EXPECT_FALSE(form.IsMintVersionOK(3, file, false));
}

int Polls(const std::vector<std::string>& frames) {
    return static_cast<int>(std::count(frames.begin(), frames.end(), MintQuery("ZZ", 6, "")));
}

TEST_F(MintSerial, PollingDelayCountsPasses) {
    StartSim(HostConfig());
    auto d = Driver();
    ASSERT_TRUE(d->Initialise(3, 19200, 2, false));
    int counts[2] = {};
    for (int i = 0; i < 2; ++i) {
        d->SetPollingDelay(i == 0 ? 0 : 10);
        vcl::Delay(100);
        sim->ClearLog();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        counts[i] = Polls(sim->Frames());
    }
    EXPECT_GT(counts[0], 20);
    EXPECT_GT(counts[1], 0);
    EXPECT_GT(counts[0], 4 * counts[1]);
}

TEST_F(MintSerial, OnePendingPerAcknowledgedTurboMoveAndNoneWhileStopped) {
    StartSim(HostConfig());
    auto d = Driver();
    ASSERT_TRUE(d->Initialise(3, 19200, 2, false));
    ASSERT_TRUE(WaitFor([&] { return Count(WM_IDLE) == 1; }));
    posted.clear();
    // After the idle of the start no move is asked for until one has been acknowledged.
    d->TurboOn(true);
    Settle();
    EXPECT_EQ(Count(WM_PENDING), 0);
    d->Linear(100, 0, 0, 0, 1, true);
    EXPECT_TRUE(WaitFor([&] { return Count(WM_PENDING) >= 1; }));
    Settle();
    EXPECT_EQ(Count(WM_PENDING), 1);
    model.SetStopFlag(true);
    d->Linear(200, 0, 0, 0, 2, true);
    EXPECT_TRUE(WaitFor([&] { return d->GetStopFlag(); }));
    Settle();
    EXPECT_EQ(Count(WM_PENDING), 1);
}

TEST_F(MintSerial, ALocationEventReadsNinetyNineThenTheGuard) {
    StartSim(HostConfig());
    auto d = Driver();
    ASSERT_TRUE(d->Initialise(3, 19200, 2, false));
    d->SetFeed(500);
    sim->ClearLog();
    model.SetGuardClosed(false);
    ASSERT_TRUE(WaitFor([&] { return d->LowLevel->WasNotSafe; }));
    EXPECT_FALSE(d->Safe());
    const auto frames = sim->Frames();
    const auto at99 = std::find(frames.begin(), frames.end(), MintQuery("MB", 6, "99"));
    ASSERT_NE(at99, frames.end());
    ASSERT_NE(at99 + 1, frames.end());
    EXPECT_EQ(*(at99 + 1), MintQuery("MB", 6, "19"));
    model.SetGuardClosed(true);
    ASSERT_TRUE(WaitFor([&] { return d->LowLevel->GoneSafe; }));
    EXPECT_TRUE(d->Safe());
    // The guard closed again: the feed goes back, not the "not given" mark.
    sim->ClearLog();
    d->SetFeed(9999999);
    EXPECT_EQ(sim->Accepted(), std::vector<std::string>{"MB 6 03,500"});
    EXPECT_FALSE(d->LowLevel->GoneSafe);
}

TEST_F(MintSerial, ALocationNinetyNineNamingNoLocationIsReadAlone) {
    StartSim(HostConfig());
    auto d = Driver();
    ASSERT_TRUE(d->Initialise(3, 19200, 2, false));
    // Values no location number can hold, then one that names the guard: only the guard is asked
    // for after its 99, and the thread goes on polling.
    for (const double named : {1e300, -3e9, 19.0}) {
        sim->ClearLog();
        model.SetComms(99, named, true);
        ASSERT_TRUE(WaitFor([&] {
            const auto f = sim->Frames();
            return std::count(f.begin(), f.end(), MintQuery("MB", 6, "99")) == 1 &&
                   std::count(f.begin(), f.end(), MintQuery("ZZ", 6, "")) >= 2 &&
                   std::find(f.begin(), f.end(), MintQuery("MB", 6, "99")) < f.end() - 2;
        })) << named;
        std::vector<std::string> boxes;
        for (const std::string& f : sim->Frames())
            if (f.starts_with("\x04MB")) boxes.push_back(f);
        const std::vector<std::string> expected =
            named == 19.0 ? std::vector{MintQuery("MB", 6, "99"), MintQuery("MB", 6, "19")}
                          : std::vector{MintQuery("MB", 6, "99")};
        EXPECT_EQ(boxes, expected) << named;
        EXPECT_EQ(d->LowLevel->CachedComms(99), named);
    }
    EXPECT_TRUE(d->Safe());
}

TEST_F(MintSerial, TypeZeroWithoutItsProgramFails) {
    StartSim(peers::TMintSimConfig{});
    TControllerNewComms d;
    d.ownerHandle = owner;
    EXPECT_FALSE(d.Initialise(3, 19200, 2, false));
}

TEST_F(MintSerial, MintsimAsItsOwnProgram) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(CV_MINTSIM), const_cast<char*>("4"), const_cast<char*>("--host"),
                    nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, CV_MINTSIM, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char line[256] = {};
    FILE* in = fdopen(out[0], "r");
    ASSERT_NE(fgets(line, sizeof line, in), nullptr);
    EXPECT_EQ(std::string(line).rfind("COM4 /dev/", 0), 0u);
    {
        auto d = Driver();
        ASSERT_TRUE(d->Initialise(4, 19200, 2, false));
        EXPECT_NE(d->GetVersionInfo().find("vnMINT"), std::string::npos);
        kill(child, SIGTERM);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(WaitFor([&] { return Count(vcl::WM_USER + 4) == 1; }));
    }
    fclose(in);
}

std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = (cvtest::MakeTempDir("mint") / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST_F(MintSerial, DownloadLinesAndPauses) {
    // Pauses measured on the program clock at the card. A busy machine hands the card each line some
    // time after it was written, by a different amount each time, so one gap seen at the card can be
    // shorter than the pause the downloader kept; what holds at any load is that no line arrives before
    // the start pause and every pause before it have passed since the download began.
    vcl::SetWaitScale(1.0);
    StartSim(peers::TMintSimConfig{});
    struct Row {
        const char* File;
        std::vector<std::string> Sent; // after "ver"
        std::vector<uint32_t> AtLeast; // program-clock pause after each sent line
    };
    const std::vector<Row> rows = {
        {"A\n|\nB\n", {"A", "\x1A", "B", "", "RUN"}, {50, 1500, 50, 0, 6500}},
        {"", {"", "RUN"}, {0, 6500}},
    };
    for (const Row& row : rows) {
        sim->ClearLog();
        const std::string file = WriteFile("cv_download.mnt", row.File);
        const uint64_t start = vcl::GetTickCount64();
        TStdMintNewChip download;
        EXPECT_TRUE(download.Initialise(3, file));
        const uint64_t end = vcl::GetTickCount64();
        const auto lines = sim->Lines();
        ASSERT_EQ(lines.size(), row.Sent.size() + 1) << row.File;
        EXPECT_EQ(lines[0].Text, "ver");
        uint64_t paused = 4000;                     // the start pause, before "ver"
        EXPECT_GE(lines[0].At - start + 5, paused); // 5 ms: whole milliseconds on either side
        for (size_t i = 0; i < row.Sent.size(); ++i) {
            EXPECT_EQ(lines[i + 1].Text, row.Sent[i]);
            paused += row.AtLeast[i];
            const uint64_t next = i + 2 < lines.size() ? lines[i + 2].At : end;
            EXPECT_GE(next - start + 5, paused) << row.File << " line " << i;
        }
        EXPECT_EQ(download.GaugeMax, download.GaugePosition);
        EXPECT_EQ(download.GaugeMax, static_cast<int32_t>(vcl::SplitLines(row.File).size()));
        // The program of the first row now runs: a card at its command line for the next.
        sim->Stop();
        sim = std::make_unique<peers::MintSerialSim>(model, peers::TMintSimConfig{});
        sim->Start(pty);
    }
}

TEST_F(MintSerial, ALineHoldingThreeTwoEightEndsThePausesAfterIt) {
    vcl::SetWaitScale(1.0); // as the pauses above: the slack is real milliseconds
    StartSim(peers::TMintSimConfig{});
    // Eight lines follow the one holding "328": with their pauses they would take 400 ms of the
    // card's clock; without, a few turns of the line.
    const std::string file = WriteFile("cv_328.mnt", "A\nX=328\nB\nC\nD\nE\nF\nG\nH\nI\n");
    TStdMintNewChip download;
    ASSERT_TRUE(download.Initialise(3, file));
    const auto lines = sim->Lines();
    ASSERT_GE(lines.size(), 12u);
    ASSERT_EQ(lines[1].Text, "A");
    ASSERT_EQ(lines[2].Text, "X=328");
    ASSERT_EQ(lines[11].Text, "");
    EXPECT_GE(lines[2].At - lines[1].At + 25, 50u); // the pause after the first line
    EXPECT_GE(lines[3].At - lines[2].At + 25, 50u); // the "328" line itself has its pause
    EXPECT_LT(lines[11].At - lines[3].At, 200u);    // none after the later lines
}

TEST_F(MintSerial, APromptBeforeTheLineIsNotItsAnswer) {
    peers::TMintSimConfig config;
    StartSim(config);
    sim->SetSilent(true);
    pty.WriteText(">");
    TStdMint download;
    EXPECT_FALSE(download.Initialise(3, WriteFile("cv_prompt.mnt", "A\n")));
}

TEST_F(MintSerial, TheSearchFindsACommandLineOnPortThree) {
    StartSim(peers::TMintSimConfig{});
    TGetMintVer form;
    std::string version;
    EXPECT_EQ(form.FindCommPort(version), 3);
    EXPECT_NE(version.find("MINT Version"), std::string::npos);
    EXPECT_TRUE(form.Visible);
}

} // namespace
