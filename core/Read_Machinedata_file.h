// The machine definition: finds the active machine's INI through the machine list and reads every
// key of it into typed records that the rest of the system reads directly.
//
// Lengths are millimetres, feeds millimetres per minute, angles degrees and times milliseconds unless
// a field says otherwise. Booleans in the file are "TRUE"/"FALSE" in any case; other text is false.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data_types.h"

namespace vcl {
class TCustomIniFile;
}

struct Tpost_Process {
    std::string Library_name;
    std::string File_Extension;
    bool Morvane_Directives = false;
    bool Add_Comments = false;
    bool Add_Percents = false;
    bool Force_Points = false;
};

struct TProbing {
    double Probing_Feed = 0;
    double Probe_Height = 0;
    double Probe_Pos_X = 0;
    double Probe_Pos_Y = 0;
};

// The billet the machine can hold.
struct TMaterial {
    double maxX = 0, maxY = 0, maxZ = 0;
    double Default_X = 0, Default_Y = 0, Default_Z = 0;
    double Position_X = 0, Position_Y = 0, Position_Z = 0;
};

struct THome {
    double X = 0, Y = 0, Z = 0, IV = 0;
    double Feed = 0;
    int32_t StyleX = 0, StyleY = 0, StyleZ = 0, StyleIV = 0;
    int32_t HomeTimeOut = 0;
};

// MMPerStep* are controller counts per millimetre (per degree for IV): millimetres times the field
// give counts. MMPerStepMul multiplies every count conversion; loading sets it to 1 and the real
// machine's controller driver may replace it with the multiplier its controller reports.
struct TFeed {
    double Default_Rate = 0;
    double Maximum_Rate_X = 0, Maximum_Rate_Y = 0, Maximum_Rate_Z = 0, Maximum_Rate_IV = 0;
    double Minimum_Rate = 0;
    double MMPerStepX = 0, MMPerStepY = 0, MMPerStepZ = 0, MMPerStepIV = 0, MMPerStepF = 0;
    double MMPerStepMul = 1.0;
    int32_t MotorDirX = 1, MotorDirY = 1, MotorDirZ = 1, MotorDirIV = 1; // +1 or -1
    int32_t BacklashX = 0, BacklashY = 0, BacklashZ = 0, BacklashIV = 0;
    double ContourFeed = 0;
    double ContourAngle = 0;
    double MaxContourAngle = 0;
    double CreepFactor = 0;
    int32_t RapidFeedJog = 0;
    double shortestMove = 0; // millimetres
    double shortestTime = 0; // seconds
    int32_t AccelProgram = 0;
    int32_t AccelJog = 0;
};

struct TSpindle {
    int32_t Maximum_Speed = 0; // revolutions per minute
    int32_t Minimum_Speed = 0;
    bool Manual = false;
};

// Travel_*_pos/neg are the active limits: a copy of the first (Travel_*1_*) or the second
// (Travel_*2_*) set, chosen by TRead_Machinedata_file::SetSecondLimits.
struct TMachine_Capability {
    double Max_Cut_Depth = 0;
    bool cutter_comp = false;
    bool program_info = false;
    bool High_Speed_Machining = false;
    double Travel_X_pos = 0, Travel_Y_pos = 0, Travel_Z_pos = 0, Travel_IV_pos = 0;
    double Travel_X_neg = 0, Travel_Y_neg = 0, Travel_Z_neg = 0, Travel_IV_neg = 0;
    double Travel_X1_pos = 0, Travel_Y1_pos = 0, Travel_Z1_pos = 0, Travel_IV1_pos = 0;
    double Travel_X1_neg = 0, Travel_Y1_neg = 0, Travel_Z1_neg = 0, Travel_IV1_neg = 0;
    double Travel_X2_pos = 0, Travel_Y2_pos = 0, Travel_Z2_pos = 0, Travel_IV2_pos = 0;
    double Travel_X2_neg = 0, Travel_Y2_neg = 0, Travel_Z2_neg = 0, Travel_IV2_neg = 0;
    double Table_X = 0, Table_Y = 0, Table_Z = 0;
    // Service mode: the settings password is not asked and the controller driver runs its inspection
    // mode.
    bool Under_Inspection = false;
    bool Feed_pot = false;
    bool Speed_Pot = false;
    bool ExternalSpeedPot = false;
    bool RealMachineAvailable = false;
    bool Expand_Arcs = false;
    double Min_Chord_Length = 0;
    int32_t IVLetter = 0; // 0 none, 1 A, 2 B, 3 C
    bool IVHome = false;
    bool HandWheel = false;
};

struct TTool_Change {
    bool Auto = false;
    int32_t Maximum_number = 0;
    double X = 0, Y = 0, Z = 0, IV = 0;
    double TCHeightAdjust = 0;
    bool ToolRack = false;
    double Pot1X = 0, Pot1Y = 0, Pot1Z = 0;
    int32_t RackAlignedTo = 0;
    int32_t NumberOfPots = 0;
    double PotSpacing = 0;
    double BackPlateSpacing = 0;
    int32_t BackPlatePosition = 0;
    double ToolchangeFeedrate = 0;
};

struct TCommunications {
    int32_t Baud_rate = 0;
    int32_t Com_Port = 0;
    int32_t Stop_bits = 0;
    std::string Mint_File; // real path
    int32_t PollingDelay = 0;
    int32_t MCodeTimeOut = 0;
    int32_t TCodeTimeOut = 0;
    bool HardwareHandshaking = false;
    int32_t ControlType = 0;
    int32_t Node = 0;
};

struct TInputDevices {
    std::string TutorFile; // real path
    int32_t Com_Port = 0;
    // Real path of the 3D machine's model library. It is only ever read as data (its resources);
    // nothing loads it as code.
    std::string MorvisDLL;
    bool CIMRS232 = false;
    int32_t CIMComPort = 0;
    int32_t CIMBaudRate = 0; // index of the serial component's speed list
    bool CIMDDE = false;
    bool RemoteControl = false;
    bool RemoteVice = false;
    int32_t EditLines = 0;
    int32_t EditColor = 0;
};

struct TMCodeData {
    std::string Name; // "M" and the number
    std::string Description;
    int32_t TimeOut = 0;
    bool enabled = false;
    int32_t code = 0;
};

// What the reader asks of the settings store when it loads: the main settings INI (for "Default
// Settings" "Active Machine" and "Metric" and "directories" "machine list file") and the program's
// folder, where bare file names of the definition lie.
class IMachineDataSettings {
public:
    virtual ~IMachineDataSettings() = default;
    // The main settings INI as it stands now; nullptr reads as an empty one.
    virtual vcl::TCustomIniFile* MainIni() = 0;
    // The folder beside the program, with a trailing separator.
    virtual std::string ProgramFolder() = 0;
};

// The machine list INI the main settings name ("directories" "machine list file"; a relative name
// lies in the program folder); empty when none is named.
std::string MachineListPath(IMachineDataSettings* settings);
// A machine's definition file: Folder (the list's entry, Windows text; a relative folder lies beside
// the list) + the machine's name + ".ini".
std::string MachineDefinitionPath(const std::string& listPath, const std::string& folder,
                                  const std::string& machine);

class TRead_Machinedata_file {
public:
    explicit TRead_Machinedata_file(IMachineDataSettings* settings = nullptr) : Settings(settings) {}

    // Where load_active_machine_data finds the main INI and the program folder. Not owned.
    IMachineDataSettings* Settings = nullptr;

    Tpost_Process Post_Process;
    TProbing Probing;
    TMaterial Material;
    THome Home;
    TFeed Feed;
    TSpindle Spindle;
    TMachine_Capability Machine_Capability;
    TTool_Change Tool_Change;
    TCommunications Communications;
    TInputDevices InputDevices;
    std::string Machine_ini_name; // real path of the definition that was read
    std::string get_exe_ini;      // main settings INI path, kept for the callers; not used here
    std::string machine;          // active machine's name, upper case
    bool Metric_at_start = true;
    TRangeArray<TMCodeData, 0, Max_M_code> MCodes;
    // The keys without which the definition describes no machine (its count factors, travel, feed
    // ceilings and controller) that the last load did not find, or found empty, each as
    // "\"Section\" \"Key\"", in reading order. Empty when the definition is complete.
    std::vector<std::string> MissingKeys;

    // Finds and reads the active machine's definition into every field; every key is read again, so a
    // key removed from the file returns to its default. Never throws. A missing list, entry, file or
    // key gives defaults without a message (the keys a machine needs are listed in MissingKeys for the
    // caller to refuse the machine); a value that would make the machine unsafe to drive (an
    // unreadable real, a motor direction or count factor of 0) is reported through the dialog service
    // and replaced by the key's default.
    void load_active_machine_data();

    // Opens the machine settings editor, locked or not, when one is registered; the caller reloads
    // afterwards.
    void show(bool Locked);
    // The settings editor registers itself here: it is a window and lives above this module.
    static inline std::function<void(TRead_Machinedata_file& machineData, bool Locked)> SettingsEditor;

    // Copies every record, the file names, the machine name, the units and the M-code table into
    // Dest. The limit-set choice is not copied (Dest keeps its own).
    void AssignTo(TRead_Machinedata_file& Dest) const;
    void Assign(const TRead_Machinedata_file& Source) { Source.AssignTo(*this); }

    bool UseSecondLimits() const { return FUseSecondLimits; }
    // Records the choice and copies the chosen limit set into the active travel limits.
    void SetSecondLimits(bool Value);

private:
    bool FUseSecondLimits = false;
};
