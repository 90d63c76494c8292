/*
 * Loads a Mint program into a controller through its command line and starts it. Initialise opens
 * the port, sends "ver" and goes on only if a '>' came back; SendMintProgram then sends the file
 * line by line and ends with RUN. Received bytes reach ReceiveChr through Poll, which the FPoll
 * timer calls and which is also called directly around a send; datRet carries the answer back.
 * FNewChip selects the pauses, polling period and buffer handling.
 */
#include "controllers/StdMint.h"

#include "core/progress.h"
#include "platform/app/Application.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/rtl/TextFile.h"
#include "platform/win/CommPortDriver.h"

#include <string_view>
#include <vector>

bool ReadMintProgram(const std::string& path, std::vector<std::string>& lines) {
    std::string bytes;
    if (!vcl::ReadFileBytes(path, bytes)) return false;
    lines = vcl::SplitLines(bytes); // the program goes to the card byte for byte, undecoded
    return true;
}

TStdMint::TStdMint(bool NewChip) : FNewChip(NewChip) {
    timeout = std::make_unique<vcl::TTimer>(this);
    timeout->SetEnabled(false);
    timeout->SetInterval(1000);
    timeout->OnTimer = [this](void*) { timeout->SetEnabled(false); };
    vcl::Delay(NewChip ? 4000 : 1000);
    comPortDrv = std::make_unique<win::TCommPortDriver>();
}

TStdMint::~TStdMint() {
    timeout->SetEnabled(false);
    // The timer goes before the port, as its tick calls Poll on comPortDrv.
    FPoll.reset();
    comPortDrv->Disconnect();
}

bool TStdMint::Initialise(int32_t port, const std::string& mintFnm) {
    win::TCommPortDriver& p = *comPortDrv;
    p.Disconnect();
    p.PollingDelay = FNewChip ? 10 : 100;
    p.DataBits = 8;
    p.Parity = win::TSerialParity::None;
    p.HwFlow = false;
    if (!FNewChip) p.InBufSize = p.OutBufSize = 2048;
    p.OnReceiveData = [this](void*, const uint8_t* data, uint32_t size) { ReceiveChr(data, size); };
    p.Port = port;
    p.BaudRate = 19200;
    if (!p.Connect()) return false;
    FPoll = std::make_unique<vcl::TTimer>(this);
    FPoll->SetInterval(p.PollingDelay);
    FPoll->OnTimer = [this](void*) { comPortDrv->Poll(0); };
    SendLine("ver");
    vcl::Delay(150);
    // Picks up what came after the last tick: with a 100 ms period and a 150 ms pause, a prompt
    // arriving at 120 ms would otherwise go unseen.
    comPortDrv->Poll(0);
    if (!datRet) return false;
    return SendMintProgram(mintFnm);
}

// Looks at one delivery alone and accepts the prompt at any position in it.
bool MintPromptIn(const uint8_t* Data, uint32_t Size) {
    return Size > 0 &&
           std::string_view(reinterpret_cast<const char*>(Data), Size).find('>') != std::string_view::npos;
}

void TStdMint::ReceiveChr(const uint8_t* DataPtr, uint32_t DataSize) {
    if (MintPromptIn(DataPtr, DataSize)) {
        datRet = true;
        timeout->SetEnabled(false);
    }
}

void TStdMint::SendLine(const std::string& theLine) {
    if (!FNewChip)
        while (!comPortDrv->OutputQueueEmpty())
            vcl::ProcessMessages();
    comPortDrv->Poll(0); // what came before this line is not its answer
    // Cleared after the Poll above: the other way round, an old prompt still waiting in the port
    // would set it again.
    datRet = false;
    timeout->SetEnabled(false);
    comPortDrv->SendString(theLine + "\n");
}

bool TStdMint::SendMintProgram(const std::string& MintFile) {
    if (!comPortDrv->Connected()) return false;
    std::vector<std::string> lines;
    // Nothing is sent when the file cannot be read: half a program would run.
    if (!ReadMintProgram(MintFile, lines)) return false;
    Tprogress progress;
    progress.SetCaption("Setting Up Machine [" + MintFile + "]");
    progress.Show();
    progress.Gauge.SetMax(static_cast<int32_t>(lines.size()));
    progress.Gauge.SetPosition(0);
    uint32_t delaytime = 50;
    for (const std::string& line : lines) {
        progress.Gauge.StepIt();
        if (line.empty()) continue;
        // A line that starts with '|' is not sent itself; a single 0x1A byte and a 1.5 s pause
        // take its place.
        if (line[0] == '|') {
            SendLine(std::string(1, '\x1A'));
            vcl::Delay(1500);
            continue;
        }
        SendLine(line);
        if (delaytime > 0) vcl::Delay(delaytime);
        // The 50 ms pause ends with the first line that contains "328", which still gets its own;
        // 200 lines up to there cost 10 s.
        if (line.find("328") != std::string::npos) delaytime = 0;
    }
    SendLine("");
    SendLine("RUN");
    vcl::Delay(6500);
    // The progress window is local and goes on return, so the state of its bar is copied out
    // first.
    GaugeMax = progress.Gauge.Max();
    GaugePosition = progress.Gauge.Position();
    return true;
}
