// Machine types and their display names, the controller's non-volatile slots and variables shared with
// the controller service tool, the controller kinds, and reading a machine's identity from a controller.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// ---------------------------------------------------------------------------------------------------
// Machine types. The ordinal is the machine-type code a controller keeps, so values and order are fixed.
enum TMachineID : int32_t {
    idUnknown,
    Quillbed,
    QuillbedPro,
    QuillbedCompact,
    QuillbedVertical,
    Zandex,
    ZandexPro,
    Orlith,
    OrlithPro,
    Vesk,
    VeskVME,
    Tamblet,
    Grosvel,
    Braxen,
    BraxenStepper,
    Solvik,
    Pinrel8000,
    Pinrel,
    Talvo,
    Zandril,
    Router4100,
    Router4100Pro,
    Compact3300,
    Compact3300Pro,
    VMC9100,
    VMC9100Pro,
    Turn510,
    QuillbedProScanner,
    TambletPro,
    KZV60,
    Router7700,
    Router7700Pro,
    Router7700ATC,
    Turn530,
    Router4100ATC,
    Turn510Pro,
    Turn510ProM,
    Turn530Pro,
    Turn530ProM,
    Pinrel8000NS,
    PinrelPro,
    Z9Router,
    Tracemill
};
inline constexpr int TMachineIDCount = 43;

// Display name of each machine type, indexed by TMachineID.
inline constexpr std::array<const char*, TMachineIDCount> MachineDescription = {"Unlisted/Other",
                                                                                "Quillbed",
                                                                                "Quillbed Pro",
                                                                                "Quillbed Compact",
                                                                                "Quillbed Vertical",
                                                                                "Zandex",
                                                                                "Zandex Pro",
                                                                                "Orlith",
                                                                                "Orlith Pro",
                                                                                "Vesk",
                                                                                "Vesk VME",
                                                                                "Tamblet",
                                                                                "Grosvel",
                                                                                "Braxen",
                                                                                "BraxenStepper",
                                                                                "Solvik",
                                                                                "Pinrel8000",
                                                                                "Pinrel",
                                                                                "Talvo",
                                                                                "Zandril",
                                                                                "Router 4100",
                                                                                "Router 4100 Pro",
                                                                                "Compact 3300",
                                                                                "Compact 3300 Pro",
                                                                                "VMC 9100",
                                                                                "VMC 9100 Pro",
                                                                                "TURN510NS",
                                                                                "Quillbed Pro Scanner",
                                                                                "Tamblet Pro",
                                                                                "KZV 60",
                                                                                "Router 7700",
                                                                                "Router 7700 Pro",
                                                                                "Router 7700 ATC",
                                                                                "Turn530",
                                                                                "Router 4100 ATC",
                                                                                "Turn 510 Pro",
                                                                                "Turn 510 Pro M",
                                                                                "Turn 530 Pro",
                                                                                "Turn 530 Pro M",
                                                                                "Pinrel 8000 NS",
                                                                                "PinrelPro",
                                                                                "KLV200 (Z9 Router)",
                                                                                "Tracemill"};

// The machine type of a controller's type code: idUnknown for a code outside 0..42.
TMachineID MachineIDFromCode(int64_t Code);

// The display name of a machine type; an ordinal outside the enumeration (a value cast from a stored
// number) shows as idUnknown's name.
std::string MachineDescriptionOf(TMachineID MachID);

// ---------------------------------------------------------------------------------------------------
// Non-volatile slots of a Mint controller.
inline constexpr int32_t nvMachIDx10 = 5; // tens of the machine-type code
inline constexpr int32_t nvMachIDx1 = 6;  // units of the machine-type code
inline constexpr int32_t nvSNO_0 = 7;     // nine serial-number characters, nvSNO_0..nvSNO_8
inline constexpr int32_t nvSNO_1 = 8;
inline constexpr int32_t nvSNO_2 = 9;
inline constexpr int32_t nvSNO_3 = 10;
inline constexpr int32_t nvSNO_4 = 11;
inline constexpr int32_t nvSNO_5 = 12;
inline constexpr int32_t nvSNO_6 = 13;
inline constexpr int32_t nvSNO_7 = 14;
inline constexpr int32_t nvSNO_8 = 15;
inline constexpr int32_t nvTCTYPE = 19;  // tool-changer type
inline constexpr int32_t nvTOOLNUM = 20; // number of tools
inline constexpr int32_t nv21 = 21;
inline constexpr int32_t nv22 = 22;
inline constexpr int32_t nv23 = 23;
inline constexpr int32_t nv24 = 24;
inline constexpr int32_t nv25 = 25;
inline constexpr int32_t nv26 = 26;
inline constexpr int32_t nv27 = 27;
inline constexpr int32_t nv28 = 28;
inline constexpr int32_t nv29 = 29;
inline constexpr int32_t nvBillet = 30;
inline constexpr int32_t nvWorkshift = 31;
inline constexpr int32_t nvXOffset = 32;
inline constexpr int32_t nvZOffset = 33;

// Name of each slot 0..33 for the controller debug window.
inline constexpr std::array<const char*, 34> nvDescriptions = {"NV 0",
                                                               "Active Pocket",
                                                               "NV 2",
                                                               "NV 3",
                                                               "NV 4",
                                                               "Mach Type ID 10s",
                                                               "Mach Type ID 1s",
                                                               "Mach Serial NoH",
                                                               "Mach Serial No0",
                                                               "Mach Serial No1",
                                                               "Mach Serial No2",
                                                               "Mach Serial No3",
                                                               "Mach Serial No4",
                                                               "Mach Serial No/0",
                                                               "Mach Serial No/1",
                                                               "Mach Serial No/2",
                                                               "NV 16",
                                                               "NV 17",
                                                               "NV 18",
                                                               "Tool Chge Type",
                                                               "Max Tools",
                                                               "NV 21",
                                                               "NV 22",
                                                               "NV 23",
                                                               "NV 24",
                                                               "NV 25",
                                                               "NV 26",
                                                               "NV 27",
                                                               "NV 28",
                                                               "NV 29",
                                                               "Billet",
                                                               "Workshift",
                                                               "XOffset",
                                                               "ZOffset"};

// ---------------------------------------------------------------------------------------------------
// Variables of a Trio controller, shared with the controller service tool.
inline constexpr int32_t vr_version = 0;
inline constexpr int32_t vr_tool = 1;
inline constexpr int32_t vr_machine = 2;
inline constexpr int32_t vr_MAXPOCKETS = 3;
inline constexpr int32_t vr_TCTYPE = 4;
inline constexpr int32_t vr_Autotuned = 5;
inline constexpr int32_t vr_Slope = 6;
inline constexpr int32_t vr_Intercept = 7;
inline constexpr int32_t vr_EncoderFitter = 8;
// The turning controller program gives 5..8 other meanings.
inline constexpr int32_t vr_Billet = 5;
inline constexpr int32_t vr_Workshift = 6;
inline constexpr int32_t vr_XOffset = 7;
inline constexpr int32_t vr_ZOffset = 8;
// Variables 10..19 hold the serial number, one character code each.

// ---------------------------------------------------------------------------------------------------
// Controller kinds, selected by the machine definition's control type.
inline constexpr int32_t CONTROLLER_NEWCOMMS = 0;
inline constexpr int32_t CONTROLLER_NEXTMOVE = 1;
inline constexpr int32_t CONTROLLER_NEXOR = 2;
inline constexpr int32_t CONTROLLER_TRIO = 3;
inline constexpr int32_t CONTROLLER_NEW = 4;
inline constexpr int32_t CONTROLLER_MORSTEP = 5;
inline constexpr int32_t CONTROLLER_NEWCOMMSNEWCHIP = 6;
inline constexpr int32_t CONTROLLER_NEXTMOVEES = 7;
inline constexpr int32_t CONTROLLER_NEXTSTEP = 8;
inline constexpr int32_t CONTROLLER_NEXTSTEP52XX = 9;
inline constexpr int32_t CONTROLLER_NEXTMOVEESB = 10;
inline constexpr int32_t CONTROLLER_NEXTSTEP56XX = 11;
inline constexpr int32_t CONTROLLER_NEXTMOVEE100 = 12;
inline constexpr int32_t CONTROLLER_TRIOMOTION = 100;
inline constexpr int32_t CONTROLLER_LASTID = 13;

// Serial rates, in the order the drivers try them.
inline constexpr std::array<int32_t, 4> NextStepBaudRates = {57600, 115200, 19200, 38400};

// Sizes of the controller's move records.
inline constexpr int32_t num_moves_new_speed = 2;
inline constexpr int32_t num_moves_linear = 5;
inline constexpr int32_t num_moves_arc = 7;

// Which part of a version number is wanted.
enum TMajorMinor : int32_t { Major, Minor };

// A scan reading.
using TScanReadEvent = std::function<void(void* Sender, int32_t Reading)>;

// ---------------------------------------------------------------------------------------------------
// Reading a machine's identity. The controllers' own controls implement these reads; a read answers
// false when the controller did not deliver the value.

// Indexed read of a Mint controller's non-volatile slots.
class IMintNVReader {
public:
    virtual ~IMintNVReader() = default;
    virtual bool Get_NVLong(int32_t Index, int32_t& Value) = 0;
};

// Indexed read of a Trio controller's variables.
class ITrioVrReader {
public:
    virtual ~ITrioVrReader() = default;
    virtual bool GetVr(int32_t Index, double& Value) = 0;
};

// Machine type from slots 5 (tens, negative counts as 0) and 6 (units); serial number from slots 7..15,
// one character each, printable 32..126 kept, anything else "H" in the first place and "0" elsewhere,
// "/" after the sixth: "H00000/000" for a blank controller. MachSNO is cleared first; with no Control
// MachID is left alone. A slot that cannot be read makes the type idUnknown or the serial empty.
// Answers true when every slot was read.
bool GetMachineDetails(IMintNVReader* Control, TMachineID& MachID, std::string& MachSNO);

// Machine type from variable 2, truncated; serial number from the characters of variables 10..19,
// truncated, in order, without separator. A type code outside 0..42 is idUnknown. Codes that are not
// printable characters (32..126) are left out, so a blank controller gives an empty serial. With no
// controller MachID is left alone and MachSNO is empty. A variable that cannot be read makes the type
// idUnknown or the serial empty. Answers true when every variable was read.
bool GetTrioMachineDetails(ITrioVrReader* TrioController, TMachineID& MachID, std::string& MachSNO);
