// What a control panel asks of a machine link, what a machine link reports back, the positions it
// publishes and the control-panel command numbers that keypads and emulated panels send to the core.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>

#include "core/data_types.h"

// ---------------------------------------------------------------------------------------------------
// Positions and moves.

// Millimetres; IV in the fourth axis's own unit.
struct TXYZPos {
    double X = 0;
    double Y = 0;
    double Z = 0;
    double IV = 0;
    friend bool operator==(const TXYZPos&, const TXYZPos&) = default;
};

// Travel limits reached.
enum TMachLimit : int32_t { limXplus, limXMinus, limYPlus, limYMinus, limZPlus, limZMinus };
inline constexpr int TMachLimitCount = 6;
using TMachLimits = std::bitset<TMachLimitCount>; // indexed by TMachLimit

enum TMachStatus : int32_t { stGuardOpen, stEStopped, stLowAirPressure };
inline constexpr int TMachStatusCount = 3;
using TMachStatuses = std::bitset<TMachStatusCount>; // indexed by TMachStatus

struct TMachinePosition {
    TXYZPos MachPos;   // machine co-ordinates
    TXYZPos TargetPos; // end of the current move
    TXYZPos AbsPos;    // program co-ordinates
    TXYZPos ToGo;      // distance still to go
    TMachLimits CurrentLimits;
};

struct TLinearMove {
    TXYZPos EndPos;
    double Feed = 0;
    int32_t Speed = 0;
    bool Rapid = false;
};

// Copies all four values.
void CopyPosFromTo(const TXYZPos& FromPos, TXYZPos& ToPos);

// ---------------------------------------------------------------------------------------------------
// Requests from a control panel to the machine link. What RealVar, IntVar and BoolVar mean is fixed
// per request by the panels that fill them and the links that act on them.
enum TRequestType : int32_t {
    rModeChange,
    rFeedMan,
    rFeedAuto,
    rFeedOverride,
    rSpeedMan,
    rSpeedAuto,
    rSpeedOverride,
    rIncJogAmount,
    rCycleStart,
    rCycleStop,
    rCyclePause,
    rCycleReset,
    rSingleBlock,
    rBlockSkip,
    rMachineLock,
    rMCodeExecute,
    rJogXPlus,
    rJogXMinus,
    rJogYPlus,
    rJogYMinus,
    rJogZPlus,
    rJogZMinus,
    rJogIVPlus,
    rJogIVMinus,
    rJogStop,
    rHomeAnAxis,
    rHomeOverride,
    rPositionUpdate,
    rModeUpdate,
    rTurboModeChanged,
    rSetZOffset,
    rSetXDatum,
    rSetYDatum,
    rSetZDatum,
    rAboutMachine,
    rIncAmountChanged,
    rMatOverrideChanged,
    rTCodeExecute,
    rNone
};
inline constexpr int TRequestTypeCount = 39;

struct TRequestData {
    TRequestType RequestType = rNone;
    long double RealVar = 0;
    int32_t IntVar = 0;
    bool BoolVar = false;
};

// Notifications from the machine link to the control panel.
enum TChangeType : int32_t {
    cModeChange,
    cEstop,
    cSafe,
    cConnected,
    cCycleStart,
    cCycleStop,
    cCyclePause,
    cCycleReset,
    cCycleState,
    cFeed,
    cFeedPerRev,
    cSpeed,
    cFeedOverride,
    cSpeedOverride,
    cSingleBlock,
    cBlockSkip,
    cInPosition,
    cCurrentTool,
    cCurrentOffset,
    cHomedChanged,
    cAxesNotHomed,
    cPerRevModeOn,
    cPerRevModeOff,
    cCSSModeOn,
    cCSSModeOff,
    cToolNumber,
    cToolOffset,
    cWorkOffset,
    cCoolantState,
    cToggleTurbo,
    cSetTurbo,
    cGoneIdle,
    cMcodeExec,
    cHomeTimedOut,
    cJogFocus,
    cInputStatus,
    cMachStatus,
    cNone,
    cAirPressureChange
};
inline constexpr int TChangeTypeCount = 39;

struct TChangeData {
    TChangeType ChangeType = cNone;
    long double RealVar = 0;
    int32_t IntVar = 0;
    bool BoolVar = false;
    std::string StringVar;
};

// ---------------------------------------------------------------------------------------------------
// Events, Sender first.
using TMachineRequestEvent = std::function<void(void* Sender, TRequestData& RequestData)>;
using TMachineChangeEvent = std::function<void(void* Sender, TChangeData& TheChange)>;
using TMachPosChanged = std::function<void(void* Sender, TMachinePosition& MachinePosition)>;
// Command: a control-panel command number.
using TCPLCommandEvent = std::function<void(void* Sender, int32_t Command)>;
using TLinearRequest = std::function<void(void* Sender, const TLinearMove& LinearMove, bool AllowMessage)>;

// ---------------------------------------------------------------------------------------------------
// Control-panel command numbers. FIRSTOPSCMD and LASTOPSCMD bound the range and carry no operation.
inline constexpr int32_t FIRSTOPSCMD = 999;
inline constexpr int32_t MDIMODE = 1000;
inline constexpr int32_t JOGMODE = 1001;
inline constexpr int32_t HOMEMODE = 1002;
inline constexpr int32_t AUTOMODE = 1003;
inline constexpr int32_t JOGXPLUS = 1004;
inline constexpr int32_t JOGXMINUS = 1005;
inline constexpr int32_t JOGZPLUS = 1006;
inline constexpr int32_t JOGZMINUS = 1007;
inline constexpr int32_t FEEDPLUS = 1008;
inline constexpr int32_t FEEDMINUS = 1009;
inline constexpr int32_t SPEEDPLUS = 1010;
inline constexpr int32_t SPEEDMINUS = 1011;
inline constexpr int32_t INCJOGSEL = 1012;
inline constexpr int32_t SPINDLESTOP = 1013;
inline constexpr int32_t MANMCODE = 1014;
inline constexpr int32_t COOLANTON = 1015;
inline constexpr int32_t COOLANTOFF = 1016;
inline constexpr int32_t HOMEX = 1017;
inline constexpr int32_t HOMEZ = 1018;
inline constexpr int32_t HOMEALL = 1019;
inline constexpr int32_t COORDSELECT = 1020;
inline constexpr int32_t CYCLSTART = 1021;
inline constexpr int32_t CYCLSTOP = 1022;
inline constexpr int32_t CYCLPAUSE = 1023;
inline constexpr int32_t SPINDLEFWD = 1024;
inline constexpr int32_t SPINDLEREV = 1025;
inline constexpr int32_t SINGLSTEP = 1026;
inline constexpr int32_t BLOCKSKIPOP = 1027;
inline constexpr int32_t RESETREWIND = 1028;
inline constexpr int32_t OPENFILE = 1029;
inline constexpr int32_t SAVEFILE = 1030;
inline constexpr int32_t OUTPUT3D = 1031;
inline constexpr int32_t RESETBILLET = 1032;
inline constexpr int32_t FEEDCHANGE = 1033;
inline constexpr int32_t INC1 = 1034;
inline constexpr int32_t INC10 = 1035;
inline constexpr int32_t INC100 = 1036;
inline constexpr int32_t INC1K = 1037;
inline constexpr int32_t INCHIGH = 1038;
inline constexpr int32_t EDITMODE = 1039;
inline constexpr int32_t JOGYPLUS = 1040;
inline constexpr int32_t JOGYMINUS = 1041;
inline constexpr int32_t HOMEY = 1042;
inline constexpr int32_t SETTOOLZ = 1043;
inline constexpr int32_t TURBOCHANGE = 1044;
inline constexpr int32_t JOGIVPLUS = 1045;
inline constexpr int32_t JOGIVMINUS = 1046;
inline constexpr int32_t TOOLLIB = 1047;
inline constexpr int32_t TOOLING = 1048;
inline constexpr int32_t WORKOFFS = 1049;
inline constexpr int32_t SETXWORK = 1050;
inline constexpr int32_t SETYWORK = 1051;
inline constexpr int32_t SETZWORK = 1052;
inline constexpr int32_t UNITSCHANGE = 1053;
inline constexpr int32_t REALMACH = 1054;
inline constexpr int32_t VRMACH = 1055;
inline constexpr int32_t OUTPUTPOST = 1056;
inline constexpr int32_t OUTPUTCOMP = 1057;
inline constexpr int32_t OUTPUT2D = 1058;
inline constexpr int32_t WINDOW = 1059;
inline constexpr int32_t LASTOPSCMD = 1060;

// Outside the table: a command typed in by hand.
inline constexpr int32_t MANUALENTRY = 9999;

// Each command number's constant name, as the tutor keypad's key map stores it.
inline constexpr TRangeArray<const char*, FIRSTOPSCMD, LASTOPSCMD> OpsCmdName = {
    {"FIRSTOPSCMD", "MDIMODE",     "JOGMODE",    "HOMEMODE",    "AUTOMODE",   "JOGXPLUS",    "JOGXMINUS",
     "JOGZPLUS",    "JOGZMINUS",   "FEEDPLUS",   "FEEDMINUS",   "SPEEDPLUS",  "SPEEDMINUS",  "INCJOGSEL",
     "SPINDLESTOP", "MANMCODE",    "COOLANTON",  "COOLANTOFF",  "HOMEX",      "HOMEZ",       "HOMEALL",
     "COORDSELECT", "CYCLSTART",   "CYCLSTOP",   "CYCLPAUSE",   "SPINDLEFWD", "SPINDLEREV",  "SINGLSTEP",
     "BLOCKSKIPOP", "RESETREWIND", "OPENFILE",   "SAVEFILE",    "OUTPUT3D",   "RESETBILLET", "FEEDCHANGE",
     "INC1",        "INC10",       "INC100",     "INC1K",       "INCHIGH",    "EDITMODE",    "JOGYPLUS",
     "JOGYMINUS",   "HOMEY",       "SETTOOLZ",   "TURBOCHANGE", "JOGIVPLUS",  "JOGIVMINUS",  "TOOLLIB",
     "TOOLING",     "WORKOFFS",    "SETXWORK",   "SETYWORK",    "SETZWORK",   "UNITSCHANGE", "REALMACH",
     "VRMACH",      "OUTPUTPOST",  "OUTPUTCOMP", "OUTPUT2D",    "WINDOW",     "LASTOPSCMD"}};

// The command number whose OpsCmdName entry equals OpsCommand exactly (case-sensitive, whole text),
// the lowest one when several do; 0 when none does.
int32_t GetOpsCmdFromName(const std::string& OpsCommand);

// The OpsCmdName entry of a command number; empty for a number outside FIRSTOPSCMD..LASTOPSCMD.
std::string GetOpsCmdName(int32_t Command);
