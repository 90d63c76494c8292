// TGetMintVer, "Mint Information": finds the serial port a Mint card answers on, reads its version
// from the running program or its command line, compares the program versions of card and file,
// downloads and starts the program file, and switches the card to the host protocol.
#pragma once

#include "core/ControllerTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TMachLink;
class Tprogress;
namespace vcl {
class TTimer;
}
namespace win {
class TCommPortDriver;
}

class TGetMintVer {
public:
    TGetMintVer();
    ~TGetMintVer();
    TGetMintVer(const TGetMintVer&) = delete;
    TGetMintVer& operator=(const TGetMintVer&) = delete;

    std::string GetMintVersion(int32_t port, bool Running, bool show);
    int32_t FindCommPort(std::string& MintVersion);
    // False when the file is missing, the port does not open or a step that needs an answer got none.
    bool DownloadToMint(int32_t port, const std::string& MintFile, bool Chip2b10);
    // False when the card does not answer or a download it asked for failed; true when they match
    // or the user declined the download.
    bool IsMintVersionOK(int32_t port, const std::string& MintFile, bool Chip2b10);
    void ActivateNewProtocol();
    int32_t GetLastTool();
    double ReadComms(uint8_t Index);
    bool SendAndWait(const std::string& command);
    void BreakMintMode(bool ItIs2b10);
    static int32_t MintFileHDVersion(const std::string& mintFile, TMajorMinor MajorMinor);
    bool InitComPort(int32_t port);

    // What the form shows.
    std::string lcd;
    int32_t Gauge = 0;
    bool Visible = false;
    static constexpr const char* Caption = "Mint Information";

    std::string VersionString, Incoming, WaitString;
    bool TimedOut = false, GotAReply = false;
    char16_t WaitChar = 0;
    uint32_t TimeOutMs = 1000;

private:
    void StartTimer();
    void StopTimer();
    void Wait();
    void Status(const std::string& text);
    void SetGauge(int32_t position);
    void Show();
    void VersionHandler(const uint8_t* data, uint32_t size);
    void NormalHandler(const uint8_t* data, uint32_t size);
    std::unique_ptr<win::TCommPortDriver> Comms;
    std::unique_ptr<vcl::TTimer> TimeOut;
    std::unique_ptr<Tprogress> FWindow;
};

// The form's receive rules, on their own. The version probe: characters of code 14 to 132 are
// collected; true when this delivery completed the answer (an ETX, or a line feed once the text
// holds "MINT").
bool MintVersionReceive(std::string& Version, const uint8_t* Data, uint32_t Size);
// Every other answer: until it is complete (Done), characters of code 14 to 132 are collected; it is
// complete at a line feed when WaitChar is set and WaitString empty, once the text holds WaitString,
// at a character of code 128 or more when WaitChar is set, or at WaitChar itself. The result is Done
// after the delivery.
bool MintAnswerReceive(std::string& Incoming, bool Done, const std::string& WaitString, char16_t WaitChar,
                       const uint8_t* Data, uint32_t Size);
// A location's value as ReadComms reads the answer: from its third character on without its last two,
// as a number; -1 when the answer is shorter than four characters or that is not a number.
double MintCommsAnswerValue(const std::string& Incoming);
// A location's value as a whole number (a tool, a version part): the nearest, none past 2e9 either
// way.
std::optional<int32_t> MintWholeValue(double Value);

// The check the machine link makes before it connects a Mint card of control type 0 or 6; it may
// change the type used for this connection. False fails the attempt.
bool MintProgramCheckOf(TMachLink& Link, int32_t& ControlType);
