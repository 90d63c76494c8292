// TControllerLowLevelNew: the FIFO Mint driver (control type 4) on RS232, 19200 baud, 8 data bits, no
// parity, 2 stop bits. It frames its commands in the Mint host protocol itself (plain variant), sends
// them a byte at a time and takes a status byte or a reply between STX and ETX as the answer; position,
// idle state and the end of each move come from the "zz" status query.
#pragma once

#include "controllers/QueuedController.h"

#include <cstdint>
#include <string>

// A "zz" status reply taken apart; a position field that is missing or not an integer reads 9999999.
struct TLowLevelNewStatus {
    int32_t X = 9999999, Y = 9999999, Z = 9999999;
    bool XIdle = false, YIdle = false, ZIdle = false;
    bool Pending = false; // a move waits behind the running one (fields 6 to 8)
};
TLowLevelNewStatus ParseLowLevelNewStatus(const std::string& Reply);

class TControllerLowLevelNew : public TQueuedController {
public:
    TControllerLowLevelNew();
    ~TControllerLowLevelNew() override;

    std::unique_ptr<vcl::TTimer> TimeOut;
    bool XIDle = false, YIdle = false, ZIdle = false;
    bool WasBusy = false;
    // A move frame was acknowledged and its end not yet reported.
    bool MoveAcked = false;

    bool Initialise(int32_t cp, int32_t br, int32_t stopbits, bool hhs) override;
    std::string GetVersionInfo() override;
    void SetFeed(int32_t f) override;
    bool Safe() override;
    void Home(int32_t axisNo, int32_t homeType) override;
    bool GetPos(int32_t& x, int32_t& y, int32_t& z, int32_t& iv) override;
    void Linear(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t MoveID, bool CanContourIt) override;
    void LinearJog(int32_t axis, int32_t Value) override;
    void MoveRel(int32_t axisNo, int32_t Offset) override;
    void Stop() override;
    void Rapid(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t MoveID, bool CanContourIt) override;
    void Arc(int32_t x, int32_t y, int32_t z, int32_t i, int32_t j, int32_t k, int32_t arcRadius,
             double arcAngle, bool CanContour, int32_t WhichPlane, int32_t MoveID) override;

    // Queues an instruction (command, axis, data) or a query frame of the plain host protocol.
    void AddToFIFO(const std::string& Command, int32_t Axis, const std::string& Data, bool Instruct);
    void TimedOut(void* Sender);

protected:
    bool SendAndWait(const std::string& Frame) override;
    void ReceiveByte(uint8_t b) override;
    void SetMode(TNexorMode newMode) override;
    void DoMcode(int32_t Mcode) override;
    void DebugSendString(const std::string& Text) override;
    void SendFailed() override;

private:
    void ProcessReply();
    void GetPosData();
    void JustGoneIdleNotify();
    bool FInReply = false; // between STX and ETX
    bool FSendFailed = false;
    bool FMoveFrame = false; // the frame being sent starts a move
};

// Puts the driver on control type 4.
void RegisterLowLevelNewDriver();
