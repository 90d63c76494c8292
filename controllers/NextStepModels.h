// The model drivers of control types 9 to 12 over TNextMove: the start-up that finds the controller on
// USB or a serial port, checks its firmware build, downloads and starts the machine's Mint program and
// loads the machine's figures, and the shut-down that releases the drives and drops the link. The four
// models share one algorithm; TNextStepModel holds what differs.
#pragma once

#include "controllers/NextMove.h"

#include <cstdint>
#include <string>

struct TNextStepModel {
    int32_t ControlType;
    const char* SearchLine;
    bool ESBLink;       // SetNextMoveESBLink, else SetNextMoveSTLink
    bool RefusesType23; // ControllerType 23 and ports above 8 refused
    int32_t BuildMin, BuildMax;
    bool Sets55xx;          // Version55xx when the build is above 5399
    uint32_t MintErrorWait; // ms after "Minterror - exiting"
    uint32_t DownloadWait, RunWait;
    bool DrivesAfterRun; // else at the end, after comms 72
    bool ContourB;       // contour sequence B, else A
    bool UsesMultiplier; // comms 48 and 49, MMPerStepMul, second limits
    bool Backlash;
    bool Logs; // the ESB's extra log lines
};

// The rows of the four models, by control type (9 to 12); null for any other type.
const TNextStepModel* NextStepModelOf(int32_t ControlType);

// The Mint program file the model downloads for the machine's Mint file.
std::string NextStepMintFile(const TNextStepModel& Model, const std::string& MintFile, bool FourthAxis,
                             bool Version55xx);

class TNextStepModelDriver : public TNextMove {
public:
    explicit TNextStepModelDriver(const TNextStepModel& Model);
    const TNextStepModel& Model;

    bool Initialise(int32_t cp, int32_t br, int32_t stopbits, bool hhs) override;
    void DeInitialise(int32_t cp, int32_t br) override;

private:
    bool FindController(int32_t cp);
    bool OpenSerial(int32_t Port, int32_t Baud);
    bool StartUpFailed();
    void SetContouring();
    void LoadMachineFigures();
};

class TControllerNextStep52xx : public TNextStepModelDriver {
public:
    TControllerNextStep52xx();
};
class TControllerNextMoveESB : public TNextStepModelDriver {
public:
    TControllerNextMoveESB();
};
class TControllerNextStep56xx : public TNextStepModelDriver {
public:
    TControllerNextStep56xx();
};
class TControllerNextMoveE100 : public TNextStepModelDriver {
public:
    TControllerNextMoveE100();
};

// Puts the four models on their control-type rows of the driver table.
void RegisterNextStepModels();
