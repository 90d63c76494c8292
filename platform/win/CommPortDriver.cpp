/*
 * Opens a serial port with the configured line settings, sends bytes and hands received ones to a
 * callback. Connect has to succeed before SendData or Poll can move data, since both give up at
 * once on a closed port. StopMe, set from another thread, ends a send early and stays set until
 * the next successful Connect.
 */
#include "platform/win/CommPortDriver.h"

namespace win {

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
    if (EnableDTR) FPort.SetDTR(true); // a pseudo-terminal has no DTR
    // A stop left over from an earlier connection would otherwise make SendData send nothing.
    StopMe = false;
    return true;
}

void TCommPortDriver::Disconnect() {
    FPort.Close();
}

uint32_t TCommPortDriver::SendData(const uint8_t* Data, uint32_t Size) {
    uint32_t sent = 0;
    while (sent < Size && !StopMe && Connected()) {
        // A write that takes 0 bytes is retried until StopMe is set or the port closes.
        const int32_t n = FPort.Write(Data + sent, Size - sent, 20);
        if (n < 0) break;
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
        // Only the first read waits; these later ones just drain what has already arrived.
        n = FPort.Read(buffer, sizeof buffer, 0);
    }
    return n >= 0;
}

} // namespace win
