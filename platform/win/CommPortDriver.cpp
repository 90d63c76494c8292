#include "platform/win/CommPortDriver.h"

#include <iterator>

namespace win {

uint32_t BaudRateOf(TBaudRate Rate) {
    const auto index = static_cast<int32_t>(Rate) - 1;
    return index >= 0 && index < static_cast<int32_t>(std::size(kBaudRates)) ? kBaudRates[index] : 0;
}

void TCommPortDriver::SetBaudRate(TBaudRate Rate) {
    if (const uint32_t rate = BaudRateOf(Rate)) BaudRate = rate;
}

void TCommPortDriver::SetHwFlow(THwFlow Flow) {
    HwFlow = Flow == THwFlow::RtsCts;
    RtsOn = Flow == THwFlow::RtsOn;
}

std::string TCommPortDriver::DeviceName() const {
    return PortName.empty() ? ComPortDevice(Port) : ComPortDeviceByName(PortName);
}

bool TCommPortDriver::Connect() {
    Disconnect();
    FLastError.clear();
    const std::string device = DeviceName();
    if (device.empty()) {
        FLastError = (PortName.empty() ? "COM" + std::to_string(Port) : PortName) + ": no such port";
        return false;
    }
    if (!FPort.Open(device)) {
        FLastError = FPort.LastError();
        return false;
    }
    TSerialLine line;
    line.BaudRate = BaudRate;
    line.DataBits = DataBits;
    line.Parity = Parity;
    line.StopBits = StopBits;
    line.RtsCts = HwFlow;
    line.XonXoff = SwFlow;
    if (!FPort.Configure(line)) {
        FLastError = device + ": the line settings were refused";
        FPort.Close();
        return false;
    }
    if (RtsOn) FPort.SetRts(true);     // a pseudo-terminal has no modem lines: not a failure
    if (EnableDTR) FPort.SetDTR(true); // a pseudo-terminal has no DTR
    StopMe = false;
    return true;
}

void TCommPortDriver::Disconnect() {
    FPort.Close();
}

uint32_t TCommPortDriver::SendData(const uint8_t* Data, uint32_t Size) {
    uint32_t sent = 0;
    while (sent < Size && !StopMe && Connected()) {
        const int32_t n = FPort.Write(Data + sent, Size - sent, 20);
        if (n < 0) break;
        if (n == 0 && OnSendWait && !OnSendWait(this)) break;
        sent += static_cast<uint32_t>(n);
    }
    return sent;
}

bool TCommPortDriver::SendString(const std::string& Text) {
    return SendData(reinterpret_cast<const uint8_t*>(Text.data()), static_cast<uint32_t>(Text.size())) ==
           Text.size();
}

bool TCommPortDriver::Poll(int32_t TimeoutMs) {
    if (!Connected()) return false;
    uint8_t buffer[512];
    int32_t n = FPort.Read(buffer, sizeof buffer, TimeoutMs);
    while (n > 0) {
        if (OnReceiveData) OnReceiveData(this, buffer, static_cast<uint32_t>(n));
        if (!Connected()) return false; // the handler may disconnect
        n = FPort.Read(buffer, sizeof buffer, 0);
    }
    return n >= 0;
}

} // namespace win
