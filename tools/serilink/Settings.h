// The communicator's settings as its INI keeps them ("COMSETTINGS", "OPTIONS", "DEFAULT"; booleans
// "1" and "0", any integer other than 0 read as true) and the port list the set-up window offers.
#pragma once

#include "platform/rtl/IniFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace serilink {

// The "Comms Setup" choices, each an index into its list.
struct TCommSettings {
    int32_t Port = 0;     // index in the port list
    int32_t BaudRate = 0; // index in kBaudTexts
    int32_t Parity = 0;   // None, Odd, Even, Mark, Space
    int32_t DataBits = 3; // 5, 6, 7, 8
    int32_t StopBits = 0; // 1, 1.5, 2
    int32_t HwFlow = 0;   // NONE, NONE but RTS ON, RTS<>CTS
    int32_t SwFlow = 0;   // NONE, XON/XOFF
    bool Handshaking = false;
    bool operator==(const TCommSettings&) const = default;
};

// The "Options" choices: what a sent line goes through.
struct TSendOptions {
    bool StripBlank = false;
    std::string Comment1, Comment2;
    bool UpperCase = false, LowerCase = false;
    bool AppendLFAfter = false, AppendLFBefore = false;
    bool operator==(const TSendOptions&) const = default;
};

struct TDefaults {
    std::string FileDirectory;
    int32_t FontSize = 8;
    int32_t HistorySize = 10;
};

inline constexpr const char* kBaudTexts[] = {"110",   "300",   "600",    "1200",   "2400",
                                             "4800",  "9600",  "14400",  "19200",  "38400",
                                             "56000", "57600", "115200", "128000", "256000"};
inline constexpr const char* kParityTexts[] = {"None", "Odd", "Even", "Mark", "Space"};
inline constexpr const char* kDataBitsTexts[] = {"5", "6", "7", "8"};
inline constexpr const char* kStopBitsTexts[] = {"1", "1.5", "2"};
inline constexpr const char* kHwFlowTexts[] = {"NONE", "NONE but RTS ON", "RTS<>CTS "};
inline constexpr const char* kSwFlowTexts[] = {"NONE", "XON/XOFF"};

// Reads the "COMSETTINGS" keys; every index is brought into its list (a port beyond PortCount, or any
// index outside its list, selects 0).
TCommSettings LoadCommSettings(vcl::TCustomIniFile& Ini, int32_t PortCount);
// Writes them, with the two line-feed options into "OPTIONS".
void SaveCommSettings(vcl::TCustomIniFile& Ini, const TCommSettings& Settings, const TSendOptions& Options);
// "OPTIONS" and "DEFAULT"; the LF options are read here too.
void LoadOptions(vcl::TCustomIniFile& Ini, TSendOptions& Options, TDefaults& Defaults);
// Writes what the options save: the folder, the font size and all options but the LF ones.
void SaveOptions(vcl::TCustomIniFile& Ini, const TSendOptions& Options, const TDefaults& Defaults);

// One entry of the port list: the COMn name the map gives a device, and its number.
struct TPortEntry {
    std::string Name;
    int32_t Number = 0;
};
// The map's ports, each named by its value data, numbered by the digits of that data before a "."
// or "," (entries whose number reads as 0 are left out).
std::vector<TPortEntry> LoadComPortList();
// The settings file of a program: "<program name>.ini" in the folder given (the program's folder
// when that is empty), doubled backslashes made single.
std::string SettingsFileName(const std::string& ProgramFile, const std::string& CurrentDir);

} // namespace serilink
