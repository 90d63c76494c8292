/*
 * Talks to a Mint card over a serial port to find it, read its version, compare that with the
 * program file on disk and send the file down when needed. MintProgramCheckOf runs the whole
 * sequence on one TGetMintVer, whose port stays open between steps. Each exchange sends a request
 * and then loops in Wait until a receive handler sets GotAReply or the timer sets TimedOut. Which
 * bytes count as an answer depends on WaitString, WaitChar and the handler installed at that
 * moment, so these have to be set before sending.
 */
#include "controllers/GetMintVersion.h"

#include "controllers/MachLink.h"
#include "controllers/MintProtocol.h"
#include "controllers/StdMint.h"
#include "core/Read_Machinedata_file.h"
#include "core/progress.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/win/CommPortDriver.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// Stands in for a version text when nothing answered. MintProgramCheckOf looks for it in
// upper-cased text, so it has to stay in capitals.
const std::string kNotConnected = "NOT CONNECTED";
const std::string EOTs(1, '\x04'), ENQs(1, '\x05'), ETXs(1, '\x03'),
    SUBs(1, '\x1A'), LFs = "\n", CRLF = "\r\n";

} // namespace

TGetMintVer::TGetMintVer() {
    Comms = std::make_unique<win::TCommPortDriver>();
    TimeOut = std::make_unique<vcl::TTimer>(this);
    TimeOut->SetEnabled(false);
    TimeOut->SetInterval(1000);
    TimeOut->OnTimer = [this](void*) { TimedOut = true; };
}

// The timer is disabled and the port closed first because both hold callbacks that capture this
// object.
TGetMintVer::~TGetMintVer() {
    TimeOut->SetEnabled(false);
    Comms->Disconnect();
}

void TGetMintVer::Show() {
    Visible = true;
    if (!FWindow) {
        FWindow = std::make_unique<Tprogress>();
        FWindow->SetCaption(Caption);
    }
    FWindow->Show();
}

void TGetMintVer::Status(const std::string& text) {
    lcd = text;
    if (FWindow) FWindow->SetCaption(std::string(Caption) + " - " + text);
}

// The position is kept in Gauge even without a window, so the exchanges also work when Show was
// never called.
void TGetMintVer::SetGauge(int32_t position) {
    Gauge = position;
    if (FWindow) FWindow->Gauge.SetPosition(position);
}

// Disconnecting first lets this be called while a port is already open, which happens between the
// version query, the download and the comparison. On failure the port is left unconnected and the
// caller has to give up.
bool TGetMintVer::InitComPort(int32_t port) {
    Comms->Disconnect();
    Comms->Port = port;
    Comms->BaudRate = 19200;
    Comms->DataBits = 8;
    Comms->Parity = win::TSerialParity::None;
    Comms->StopBits = win::TSerialStopBits::Two;
    Comms->HwFlow = false;
    Comms->InBufSize = Comms->OutBufSize = 128;
    Comms->PollingDelay = 0;
    if (!Comms->Connect()) return false;
    Comms->FlushBuffers(true, true);
    return true;
}

// Disabling and enabling again restarts the interval from zero. TimeOutMs is read here, so a
// changed timeout takes effect with the next exchange, not the current one.
void TGetMintVer::StartTimer() {
    TimedOut = false;
    TimeOut->SetInterval(TimeOutMs);
    TimeOut->SetEnabled(false);
    TimeOut->SetEnabled(true);
}

// TimedOut is cleared as well, so after this call only GotAReply tells whether an answer came.
void TGetMintVer::StopTimer() {
    TimedOut = false;
    TimeOut->SetEnabled(false);
}

// Only the two flags end this loop. The timer has to be running on entry, or a silent port would
// hold the caller here.
void TGetMintVer::Wait() {
    while (!TimedOut && !GotAReply) {
        Comms->Poll(0);
        vcl::ProcessMessages();
        if (!TimedOut && !GotAReply) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Version grows across calls, so an answer may arrive in pieces: "MI" followed by "NT" and a line
// feed still completes, because the search covers the collected text. ETX completes it too.
// Control bytes below 14, including the line feed and ETX, are tested but not stored.
bool MintVersionReceive(std::string& Version, const uint8_t* Data, uint32_t Size) {
    bool complete = false;
    for (uint32_t i = 0; i < Size; ++i) {
        const uint8_t c = Data[i];
        if (c >= 14 && c <= 132) Version += static_cast<char>(c);
        if (c == MINT_ETX) complete = true;
        if (c == '\n' && vcl::UpperCase(Version).find("MINT") != std::string::npos) complete = true;
    }
    return complete;
}

// Collects bytes until one of four ends is met: a line feed when only WaitChar is set, WaitString
// found anywhere in the collected text, a byte of 128 or more while WaitChar is set, or WaitChar
// itself. With WaitString empty and WaitChar 0 nothing can end it, so the exchange runs for its
// full timeout. Bytes after the end are dropped.
bool MintAnswerReceive(std::string& Incoming, bool Done, const std::string& WaitString, char16_t WaitChar,
                       const uint8_t* Data, uint32_t Size) {
    for (uint32_t i = 0; i < Size && !Done; ++i) {
        const uint8_t c = Data[i];
        if (c >= 14 && c <= 132) Incoming += static_cast<char>(c);
        if ((c == '\n' && WaitString.empty() && WaitChar != 0) ||
            (!WaitString.empty() && Incoming.find(WaitString) != std::string::npos) ||
            (c >= 128 && WaitChar != 0) || (WaitChar != 0 && c == WaitChar))
            Done = true;
    }
    return Done;
}

// Two characters of framing are cut from each side: an eight-character "ab12.5cd" leaves "12.5".
// Anything shorter than four characters gives -1, the same value as no answer.
double MintCommsAnswerValue(const std::string& Incoming) {
    if (Incoming.size() < 4) return -1;
    return MintReplyValue(Incoming.substr(2, Incoming.size() - 4), -1);
}

std::optional<int32_t> MintWholeValue(double Value) {
    if (!(std::abs(Value) < 2e9)) return std::nullopt;
    return static_cast<int32_t>(std::nearbyint(Value));
}

void TGetMintVer::VersionHandler(const uint8_t* data, uint32_t size) {
    if (MintVersionReceive(VersionString, data, size)) GotAReply = true;
    Status(VersionString);
}

void TGetMintVer::NormalHandler(const uint8_t* data, uint32_t size) {
    GotAReply = MintAnswerReceive(Incoming, GotAReply, WaitString, WaitChar, data, size);
}

bool TGetMintVer::SendAndWait(const std::string& command) {
    StartTimer();
    GotAReply = false;
    Incoming.clear();
    Comms->SendString(command);
    Wait();
    StopTimer();
    return GotAReply;
}

// Running selects the question: a framed VN6 request for a card that is executing its program, or
// a plain "ver" line for one at its command prompt. The port remains open afterwards, and
// VersionHandler stays installed until another method replaces it.
std::string TGetMintVer::GetMintVersion(int32_t port, bool Running, bool show) {
    if (show) Show();
    Status("Locating Mint On COM:" + std::to_string(port) + " . . .");
    vcl::Delay(100);
    std::string result;
    VersionString.clear();
    TimedOut = GotAReply = false;
    SetGauge(0);
    if (!InitComPort(port)) return kNotConnected;
    Comms->OnReceiveData = [this](void*, const uint8_t* d, uint32_t n) { VersionHandler(d, n); };
    StartTimer();
    if (Running) {
        SetGauge(33);
        Comms->SendString(EOTs + "VN6" + ENQs);
    } else {
        SetGauge(66);
        Comms->SendString("ver" + CRLF);
    }
    Wait();
    if (!GotAReply) {
        result = kNotConnected;
    } else {
        SetGauge(100);
        result = VersionString;
        Status("Found Mint On COM:" + std::to_string(port));
        if (show) vcl::Delay(800);
    }
    StopTimer();
    return result;
}

// Tries ports 1 to 8, asking each first as running and then as not running, and stops at the first
// that answers. A silent port that opens costs two timeouts. With no card found it returns -1 and
// the not-connected text.
int32_t TGetMintVer::FindCommPort(std::string& MintVersion) {
    Show();
    for (int32_t port = 1; port <= 8; ++port) {
        Status("Trying M/C on Comm:" + std::to_string(port));
        std::string v = GetMintVersion(port, true, false);
        if (v == kNotConnected) v = GetMintVersion(port, false, false);
        if (v != kNotConnected) {
            MintVersion = v;
            return port;
        }
    }
    MintVersion = kNotConnected;
    return -1;
}

double TGetMintVer::ReadComms(uint8_t Index) {
    Comms->OnReceiveData = [this](void*, const uint8_t* d, uint32_t n) { NormalHandler(d, n); };
    WaitString.clear();
    WaitChar = MINT_ETX;
    Comms->FlushBuffers(true, false);
    if (!SendAndWait(EOTs + "MB6" + std::to_string(Index) + ENQs)) return -1;
    return MintCommsAnswerValue(Incoming);
}

// The first read is thrown away and only the second counts. An unanswered second read comes back
// as -1, while a value too large for a whole number becomes 0.
int32_t TGetMintVer::GetLastTool() {
    ReadComms(7);
    return MintWholeValue(ReadComms(7)).value_or(0);
}

// With no text and no character to wait for, each of these four sends lasts the whole timeout,
// which spaces them out. Their results are ignored for that reason.
void TGetMintVer::BreakMintMode(bool) {
    WaitString.clear();
    WaitChar = 0;
    SendAndWait(MintBreak(mvPlain));
    SendAndWait(ENQs);
    SendAndWait(MintBreak(mvDataLength));
    SendAndWait(ENQs);
}

bool TGetMintVer::DownloadToMint(int32_t port, const std::string& MintFile, bool Chip2b10) {
    Show();
    SetGauge(0);
    Status("Download To COM:" + std::to_string(port) + " . . .");
    vcl::Delay(100);
    std::vector<std::string> lines;
    if (!std::filesystem::is_regular_file(MintFile) || !ReadMintProgram(MintFile, lines)) return false;
    if (!InitComPort(port)) return false;
    Comms->OnReceiveData = [this](void*, const uint8_t* d, uint32_t n) { NormalHandler(d, n); };
    BreakMintMode(Chip2b10);
    vcl::Delay(50);
    WaitChar = 0;
    WaitString = ">";
    Status("Downloading . . .");
    int64_t progress = 0;
    // A step that waits for its answer and gets none means the card is not taking the program.
    bool answered = true;
    for (const std::string& line : lines) {
        SetGauge(static_cast<int32_t>(progress / 65));
        // A line starting with '|' is not sent itself. It closes the current load with SUB and
        // returns to waiting for the ">" prompt after every line.
        if (!line.empty() && line[0] == '|') {
            WaitString = ">";
            // The send stands left of &&, so it still goes out after an earlier step has failed; a
            // failure only changes the final result.
            answered = SendAndWait(SUBs + LFs) && answered;
            continue;
        }
        if (line.empty()) continue;
        // After a load command WaitString is emptied, so the lines that follow are streamed
        // without waiting, until a '|' line restores the prompt.
        if (line.find("LOAD") != std::string::npos || line.find("load") != std::string::npos ||
            line.find("Load") != std::string::npos) {
            WaitString = "LOAD";
            answered = SendAndWait(line + LFs) && answered;
            WaitString.clear();
        } else if (!WaitString.empty()) {
            answered = SendAndWait(line + LFs) && answered;
        } else {
            Comms->SendString(line + LFs);
        }
        progress += static_cast<int64_t>(line.size());
    }
    // A file that ends while still streaming has no closing '|' line, so the load is closed here
    // before "run" is sent.
    if (WaitString != ">") {
        WaitString = ">";
        answered = SendAndWait(SUBs + CRLF) && answered;
    }
    Status("Starting . . .");
    WaitString = "Morvane";
    // Starting may take up to 12 seconds; the timeout goes back to 1000 ms afterwards so that
    // later reads don't inherit it.
    TimeOutMs = 12000;
    SetGauge(100);
    answered = SendAndWait("run" + CRLF) && answered;
    TimeOutMs = 1000;
    SetGauge(0);
    Status("Running . . .");
    vcl::Delay(500);
    return answered;
}

// Finds the first line naming comms cell 31 (major) or 32 (minor), in either case and with blanks
// inside the brackets, and reads the digits after '='. "COMMS( 31 ) = 4" gives 4, while
// "comms(312)" doesn't match because ')' must follow. An unreadable file or a missing line gives
// 0.
int32_t TGetMintVer::MintFileHDVersion(const std::string& mintFile, TMajorMinor MajorMinor) {
    std::vector<std::string> lines;
    if (!ReadMintProgram(mintFile, lines)) return 0;
    const std::string key = MajorMinor == Major ? "31" : "32";
    for (const std::string& line : lines) {
        const std::string lower = vcl::LowerCase(line);
        size_t at = lower.find("comms(");
        bool named = false;
        while (at != std::string::npos && !named) {
            size_t i = at + 6;
            while (i < lower.size() && lower[i] == ' ')
                ++i;
            if (lower.compare(i, 2, key) == 0) {
                i += 2;
                while (i < lower.size() && lower[i] == ' ')
                    ++i;
                named = i < lower.size() && lower[i] == ')';
            }
            at = lower.find("comms(", at + 1);
        }
        if (!named) continue;
        const size_t eq = line.find('=');
        size_t i = line.find_first_of("0123456789", eq == std::string::npos ? 0 : eq);
        if (i == std::string::npos) return 0;
        int64_t n = 0;
        // The bound stops after nine digits at most, so the result is no more than 999999999 and
        // fits int32_t.
        for (; i < line.size() && line[i] >= '0' && line[i] <= '9' && n < 100000000; ++i)
            n = n * 10 + (line[i] - '0');
        return static_cast<int32_t>(n);
    }
    return 0;
}

// True means the sequence may go on, not that the versions agree: it is also returned when the
// user declines the download. False means the port didn't open, the major version wasn't answered
// or the download failed.
bool TGetMintVer::IsMintVersionOK(int32_t port, const std::string& MintFile, bool Chip2b10) {
    Status("Comparing Mint File Versions . . .");
    vcl::Delay(200);
    if (!InitComPort(port)) return false;
    // As in GetLastTool, the first read of a cell is discarded and the second one is used.
    auto readTwice = [this](uint8_t location) {
        Comms->FlushBuffers(true, false);
        vcl::Delay(100);
        ReadComms(location);
        vcl::Delay(100);
        return ReadComms(location);
    };
    const double cardMajor = readTwice(31);
    if (cardMajor == -1) return false;
    const double cardMinor = readTwice(32);
    const int32_t major = MintFileHDVersion(MintFile, Major), minor = MintFileHDVersion(MintFile, Minor);
    // A card value that is no whole number of a version matches no file.
    const std::optional<int32_t> wholeMajor = MintWholeValue(cardMajor),
                                 wholeMinor = MintWholeValue(cardMinor);
    if (wholeMajor == major && wholeMinor == minor) return true;
    const int32_t cMajor = wholeMajor.value_or(0), cMinor = wholeMinor.value_or(0);
    const std::string text =
        "PC Mint Version (on hard disk) = " + std::to_string(major) + "." + std::to_string(minor) + "\n\r" +
        "Mint Card Version (on machine) = " + std::to_string(cMajor) + "." + std::to_string(cMinor) +
        "\n\r\n\r" + "Mint program on machine is different - download the new one from the PC ?";
    if (vcl::MessageDlg(text, vcl::mtConfirmation, {vcl::mbYes, vcl::mbNo}) != vcl::mrYes) return true;
    return DownloadToMint(port, MintFile, Chip2b10);
}

// The outcome isn't examined; the method returns on an answer or on the timeout, and the caller
// continues either way.
void TGetMintVer::ActivateNewProtocol() {
    TimedOut = false;
    WaitString.clear();
    StartTimer();
    GotAReply = false;
    Comms->SendString(MintActivate(mvPlain));
    Wait();
    StopTimer();
}

// A card that answers as running goes straight to the comparison. Otherwise it is asked at its
// prompt, then searched for on the other ports, and in both cases gets the program downloaded
// before comparing. A port found by the search is saved and used from then on. ControlType stays
// untouched if no card is found.
bool MintProgramCheckOf(TMachLink& Link, int32_t& ControlType) {
    TRead_Machinedata_file* machine = Link.machineData;
    if (machine == nullptr) return false;
    int32_t port = machine->Communications.Com_Port;
    const std::string file = machine->Communications.Mint_File;
    // A version containing "2.0/" or "2.0." gives type 0, and any other text gives 6.
    auto typeOf = [](const std::string& version) {
        return version.find("2.0/") != std::string::npos || version.find("2.0.") != std::string::npos ? 0 : 6;
    };
    auto notConnected = [](const std::string& v) {
        return vcl::UpperCase(v).find(kNotConnected) != std::string::npos;
    };
    TGetMintVer form;
    Link.MintChipVersion = form.GetMintVersion(port, true, false);
    if (!notConnected(Link.MintChipVersion)) {
        ControlType = typeOf(Link.MintChipVersion);
    } else {
        Link.MintChipVersion = form.GetMintVersion(port, false, true);
        if (notConnected(Link.MintChipVersion)) {
            port = form.FindCommPort(Link.MintChipVersion);
            if (port < 1) return false;
            Link.SaveNewComPort(port);
        }
        ControlType = typeOf(Link.MintChipVersion);
        if (!form.DownloadToMint(port, file, ControlType == 0)) return false;
    }
    if (!form.IsMintVersionOK(port, file, ControlType == 0)) return false;
    form.ActivateNewProtocol();
    Link.LastToolInMachine = form.GetLastTool();
    return true;
}
