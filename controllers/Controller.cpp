/*
 * Drives the serial Mint controllers by turning moves, homing, outputs and comms location writes
 * into short instruction frames. Work leaves through InstructControl or MoveControl, which hand it
 * to LowLevel; reads go through AskMint or use values LowLevel already holds. FLastZ, FLastIV and
 * the current feed, speed and override values are copies that decide whether something is sent or
 * refused, so a change made on the controller must reach them too. Initialise reads ownerHandle,
 * mintFile, isInspection and MaxSpindleSpeed, so they have to be set before it runs.
 */
#include "controllers/Controller.h"

#include "controllers/ControllerDrivers.h"
#include "controllers/GetMintVersion.h"
#include "controllers/LowLevel.h"
#include "controllers/MachLink.h"
#include "controllers/MintProtocol.h"
#include "core/Read_Machinedata_file.h"
#include "platform/app/Application.h"
#include "platform/app/Waits.h"
#include "platform/rtl/NumberText.h"

#include <cmath>

namespace {

// Marks a feed, Z height or fourth-axis value that is not known; the initial FLastZ and FLastIV in
// the class hold the same number and must match it.
constexpr int32_t kNotGiven = 9999999;

// Anything not finite or beyond 2e9 becomes 0, which keeps the cast within int32_t; the 9e9 of a
// failed ReadComms also ends as 0. In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
int32_t RoundHalfEven(double v) {
    if (!std::isfinite(v) || std::abs(v) > 2e9) return 0;
    return static_cast<int32_t>(std::nearbyint(v));
}

} // namespace

TController::TController() : TController(TGeneration::Old) {}

TController::TController(TGeneration Generation) : FGeneration(Generation) {
    FStopSwitch = [](void*) {};
    switch (Generation) {
    case TGeneration::Old:
        LowLevel = std::make_unique<TLowLevel>(true);
        break;
    case TGeneration::NewComms:
        LowLevel = std::make_unique<TLowLevelNewComms>(true);
        break;
    case TGeneration::NewChip:
        LowLevel = std::make_unique<TLowLevelNewCommsNewChip>(true);
        break;
    }
    LowLevel->SetPriority(Generation == TGeneration::Old ? vcl::tpTimeCritical : vcl::tpNormal);
    Contouring = false;
}

TController::~TController() {
    LowLevel.reset();
}

void TController::SetErrorNotify(EErrorNotify Value) {
    // Both need the handler: RefuseMove calls the one kept here, LowLevel has its own. The copy
    // has to be made before the move, which may leave Value empty.
    FErrorNotify = Value;
    LowLevel->FErrorNotify = std::move(Value);
}

void TController::SetPollingDelay(int32_t NewPollingDelay) {
    LowLevel->pollingDelay = NewPollingDelay;
}

bool TController::Initialise(int32_t cp, int32_t br, int32_t stopbits, bool hhs) {
    LowLevel->ownerHandle = ownerHandle;
    LowLevel->Com_Port = cp;
    LowLevel->Baud_Rate = br;
    LowLevel->Stop_Bits = stopbits;
    LowLevel->HardwareHandshake = hhs;
    if (!LowLevel->Initialise(mintFile, isInspection)) return false;
    ReadComms(19);
    // SetMFO and SetMSO send nothing when the new value equals these, so they start from what the
    // controller holds; a read that fails leaves 0 here.
    currentMFO = RoundHalfEven(ReadComms(5));
    currentMSO = RoundHalfEven(ReadComms(6));
    WriteComms(20, 60);
    vcl::Delay(200);
    WriteComms(15, MaxSpindleSpeed);
    InstructControl(6, "", "CT");
    // The link reads the position right after connecting: one status record first.
    std::string record;
    LowLevel->AskMint(6, "ZZ", "", record);
    int32_t x, y, z, iv = kNotGiven;
    if (GetPos(x, y, z, iv)) FLastZ = z;
    return !LowLevel->Lost();
}

bool TController::InstructControl(int32_t axisNo, const std::string& data, const std::string& command) {
    // Waiting window messages run first, so their handlers may call into this driver before the
    // frame goes out.
    vcl::ProcessMessages();
    return LowLevel->InstructMint(static_cast<uint16_t>(axisNo), data, command);
}

bool TController::MoveControl(int32_t axisNo, const std::string& data, const std::string& command) {
    vcl::ProcessMessages();
    return LowLevel->MoveMint(static_cast<uint16_t>(axisNo), data, command);
}

void TController::WriteComms(uint8_t Index, double Value) {
    const std::string location = MintLocationText(Index);
    InstructControl(6, location + "," + MintRealText(Value), "MB");
    // The value has to be in place before its number reaches location 1, because that number tells
    // the controller program to act. For Index 18 the first frame writes the M number to 18, the
    // second writes 18 to location 1. The four numbers match the MintSerial list of
    // CommandLocations.
    if (Index == 7 || Index == 17 || Index == 18 || Index == 20) {
        InstructControl(6, "01," + location, "MB");
        LowLevel->StoreComms(Index, Value);
    }
}

double TController::ReadComms(uint8_t index) {
    std::string reply;
    // A read that was given up must not pass for a value: 9e9 never looks like a clear location 1.
    if (!LowLevel->AskMint(6, "MB", std::to_string(index), reply)) return 9e9;
    return MintReplyValue(reply.size() > 2 ? reply.substr(2) : "", 9e9);
}

std::string TController::GetVersionInfo() {
    if (!LowLevel) return "No Version info available";
    switch (FGeneration) {
    case TGeneration::Old:
        return LowLevel->versionInfo;
    case TGeneration::NewComms:
        return "Chip without data length checking\n" + LowLevel->versionInfo;
    default:
        return "Chip with data length checking\n" + LowLevel->versionInfo;
    }
}

bool TController::GetStopFlag() {
    return LowLevel->stopFlag;
}

// Also refreshes MachineProblem with the low eight bits of location 33. A manual tool change gives
// true whatever the guard value in location 19.
bool TController::Safe() {
    MachineProblem = static_cast<uint8_t>(RoundHalfEven(LowLevel->CachedComms(33)) & 0xFF);
    return manualToolChangeInProgress || LowLevel->CachedComms(19) != 0;
}

void TController::Home(int32_t axisNo, int32_t homeType) {
    const std::string h = std::to_string(RoundHalfEven(HomeFeedRate));
    InstructControl(6, h + "," + h + "," + h, "HS");
    vcl::Delay(100);
    InstructControl(axisNo, std::to_string(homeType), "HM");
    vcl::Delay(100);
    LowLevel->ClearIdleFlag();
    // The Z height after homing is not known here, so Arc makes no height comparison until Linear,
    // Rapid or a Z LinearJog sets it again.
    FLastZ = kNotGiven;
}

// Fills x, y and z even when it returns false, which means at least one of them holds the
// not-given mark. The fourth axis argument is left alone.
bool TController::GetPos(int32_t& x, int32_t& y, int32_t& z, int32_t&) {
    x = LowLevel->getzzInt(TPosX);
    y = LowLevel->getzzInt(TPosY);
    z = LowLevel->getzzInt(TPosZ);
    return x != kNotGiven && y != kNotGiven && z != kNotGiven;
}

bool TController::RefuseMove(const std::string& Why) {
    if (FErrorNotify) FErrorNotify(this, -1, "ERROR", Why, "The RS232 Mint controller has no such move");
    // True even with no handler set, so the callers' && tests leave without sending the move.
    return true;
}

bool TController::FourthAxisMoves(int32_t iv) {
    if (!FFourthAxis) return false;
    // The first value seen becomes the reference, so the first move is never refused; if it was
    // 500, a later 500 passes and 501 counts as a fourth-axis move.
    if (FLastIV == kNotGiven) FLastIV = iv;
    return iv != FLastIV;
}

void TController::Linear(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t, bool) {
    if (FourthAxisMoves(iv) && RefuseMove("Fourth axis moves are not possible on this controller")) return;
    FLastZ = z;
    MoveControl(6, std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z), "VA");
}

void TController::Rapid(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t, bool) {
    if (FourthAxisMoves(iv) && RefuseMove("Fourth axis moves are not possible on this controller")) return;
    FLastZ = z;
    MoveControl(6, std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z), "MA");
}

void TController::Arc(int32_t, int32_t, int32_t z, int32_t i, int32_t j, int32_t, int32_t, double arcAngle,
                      bool, int32_t WhichPlane, int32_t) {
    if (WhichPlane != 17 && RefuseMove("Arcs outside the XY plane are not possible on this controller"))
        return;
    if (FLastZ != kNotGiven && z != FLastZ && RefuseMove("Helical arcs are not possible on this controller"))
        return;
    MoveControl(3, std::to_string(i) + "," + std::to_string(j) + "," + MintAngleText(-arcAngle), "CA");
}

void TController::TurboOn(bool Yes) {
    LowLevel->SetTurboMode(Yes);
}

void TController::LinearJog(int32_t axis, int32_t Value) {
    InstructControl(axis, std::to_string(Value), "MA");
    if (axis == 2) FLastZ = Value;
}

void TController::MoveRel(int32_t axisNo, int32_t Offset) {
    // The offset starts from a height this driver does not compute, so the known Z is dropped.
    if (axisNo == 2) FLastZ = kNotGiven;
    MoveControl(axisNo, std::to_string(Offset), "MR");
}

void TController::Stop() {
    InstructControl(6, "", "ST");
}

void TController::IdleNotify(void*, bool Idle) {
    if (FIdle) FIdle(this, Idle);
}

bool TController::Idle() {
    return LowLevel->idleFlag;
}

bool TController::GetInput(int32_t id) {
    struct Bank {
        int32_t First;
        TzzType Field;
    };
    static constexpr Bank kBanks[] = {{0, TZZInputs}, {8, TXIO1}, {16, TXIO2}, {24, TXIO3}};
    if (id < 0 || id > 31) return false;
    // An id of 19 picks bank 2, TXIO2 starting at 16, and tests bit 3.
    const Bank& bank = kBanks[id / 8];
    return (LowLevel->getzzbyte(bank.Field) >> (id - bank.First) & 1) != 0;
}

void TController::SetOutput(int32_t id, const std::string& state) {
    // Outputs above 7 count from 0 again under the X instruction: id 10 with state "1" sends "21",
    // while id 3 sends "31" with O.
    if (id > 7)
        InstructControl(0, std::to_string(id - 8) + state, "X");
    else
        InstructControl(0, std::to_string(id) + state, "O");
}

void TController::SetFeed(int32_t f) {
    if (f != currentFeed && f != kNotGiven) {
        currentFeed = f;
        WriteComms(3, f);
    }
    if (LowLevel->GoneSafe) {
        // The guard has closed again: the controller needs the feed back, never the "not given" mark.
        if (f != kNotGiven) currentFeed = f;
        WriteComms(3, currentFeed);
        LowLevel->ClearGoneSafe();
    }
}

void TController::SetSpeed(int32_t s) {
    if (s == currentSpeed) return;
    currentSpeed = s;
    WriteComms(4, s);
}

int32_t TController::GetMFO() {
    const double v = LowLevel->CachedComms(5);
    return std::abs(v) < 2e9 ? static_cast<int32_t>(std::trunc(v)) : 0;
}

int32_t TController::GetMSO() {
    const double v = LowLevel->CachedComms(6);
    return std::abs(v) < 2e9 ? static_cast<int32_t>(std::trunc(v)) : 0;
}

void TController::SetMFO(int32_t newMFO) {
    if (newMFO == currentMFO) return;
    currentMFO = newMFO;
    // On the newer generations a machine with a feed pot gets no write, only the value noted in
    // currentMFO; without machine data it counts as having none. The oldest generation is written
    // to either way.
    const bool pot =
        FGeneration != TGeneration::Old && machineData && machineData->Machine_Capability.Feed_pot;
    if (!pot) WriteComms(5, newMFO);
}

void TController::SetMSO(int32_t newMSO) {
    if (newMSO == currentMSO) return;
    currentMSO = newMSO;
    const bool pot =
        FGeneration != TGeneration::Old && machineData && machineData->Machine_Capability.Speed_Pot;
    if (!pot) WriteComms(6, newMSO);
}

void RegisterMintSerialDrivers() {
    RegisterControllerDriver(5, [] { return std::make_unique<TController>(); });
    RegisterControllerDriver(0, [] { return std::make_unique<TControllerNewComms>(); });
    RegisterControllerDriver(6, [] { return std::make_unique<TControllerNewCommsNewChip>(); });
    TMachLink::MintProgramCheck = [](TMachLink& Link, int32_t& ControlType) {
        return MintProgramCheckOf(Link, ControlType);
    };
}
