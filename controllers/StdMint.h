// TStdMint and TStdMintNewChip: the download of the host-protocol program to a Mint controller's
// command line over the serial port, and its start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Tprogress;
namespace vcl {
class TTimer;
}
namespace win {
class TCommPortDriver;
}

// The lines of a controller program file; false when it cannot be read.
bool ReadMintProgram(const std::string& path, std::vector<std::string>& lines);

// True when one delivery of the port holds the command line's prompt ">".
bool MintPromptIn(const uint8_t* Data, uint32_t Size);

class TStdMint {
public:
    // Pauses (1 s, or 4 s for the new chip) before the port is touched.
    explicit TStdMint(bool NewChip = false);
    ~TStdMint();
    TStdMint(const TStdMint&) = delete;
    TStdMint& operator=(const TStdMint&) = delete;

    // Opens the port, checks for the prompt after "ver", sends the file and starts it. False when
    // the port does not open, no prompt comes or the file cannot be read.
    bool Initialise(int32_t port, const std::string& mintFnm);
    void SendLine(const std::string& theLine);
    bool SendMintProgram(const std::string& MintFile);

    bool datRet = false;
    // The bar as the last download left it.
    int32_t GaugeMax = 0, GaugePosition = 0;

private:
    void ReceiveChr(const uint8_t* DataPtr, uint32_t DataSize);
    bool FNewChip;
    std::unique_ptr<vcl::TTimer> timeout;
    std::unique_ptr<vcl::TTimer> FPoll;
    std::unique_ptr<win::TCommPortDriver> comPortDrv;
};

class TStdMintNewChip : public TStdMint {
public:
    TStdMintNewChip() : TStdMint(true) {}
};
