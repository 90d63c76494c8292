// TControllerNexor: the driver of the router controller (control type 2) on RS232, 9600 baud, 7 data
// bits, even parity, 2 stop bits. Every command is a text line ended by CR, sent a character at a time,
// each once the controller has echoed the one before; every reply ends with DC1. Position and state
// come from the "xz?" status reply.
#pragma once

#include "controllers/QueuedController.h"

#include <cstdint>
#include <string>

// A status reply taken apart. The reply as received starts with the echo of the command.
struct TNexorStatus {
    int32_t X = 0, Y = 0, Z = 0;
    bool HasX = false, HasY = false, HasZ = false;
    std::string Info; // what follows the Z value: " G" moving, "go" guard open, "es" emergency stop
};
// False when the reply is no status reply (no x, y and z) or a position is not an integer; then it
// must be ignored as a whole.
bool ParseNexorStatus(const std::string& Reply, const std::string& Command, TNexorStatus& Status);

class TControllerNexor : public TQueuedController {
public:
    TControllerNexor();
    ~TControllerNexor() override;

    bool GotEcho = false;
    bool WasEstopped = false;
    char16_t EchoChar = 0;

    void ShowDebugScreen(bool Show) override;
    bool Initialise(int32_t cp, int32_t br, int32_t stopbits, bool hhs) override;
    std::string GetVersionInfo() override;
    void Home(int32_t axisNo, int32_t homeType) override;
    bool GetPos(int32_t& x, int32_t& y, int32_t& z, int32_t& iv) override;
    void Linear(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t MoveID, bool CanContourIt) override;
    void LinearJog(int32_t axis, int32_t Value) override;
    void MoveRel(int32_t axisNo, int32_t Offset) override;
    void Stop() override;
    void Rapid(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t MoveID, bool CanContourIt) override;
    void Arc(int32_t x, int32_t y, int32_t z, int32_t i, int32_t j, int32_t k, int32_t arcRadius,
             double arcAngle, bool CanContour, int32_t WhichPlane, int32_t MoveID) override;

    void AddToFIFO(const std::string& Command) { Enqueue(Command); }
    void AddToContourBuffer(bool CanContour) { ContourFIFO.push_back(CanContour ? "Y" : "N"); }
    bool MoveCanContour();

protected:
    bool SendAndWait(const std::string& Command) override;
    void ReceiveByte(uint8_t b) override;
    void SetMode(TNexorMode newMode) override;
    void DoMcode(int32_t Mcode) override;
    void DebugSendString(const std::string& Text) override;
    void SendFailed() override;

private:
    void ProcessReply();
    void GetPosData();
    bool FMCodeOut = false; // an M-code command is queued or being sent (location 1 reads 18)
    bool FSendFailed = false;
};

// Puts the driver on control type 2.
void RegisterNexorDriver();
