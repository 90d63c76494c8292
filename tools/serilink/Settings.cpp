/*
 * Moves the port choices and send options between the INI and plain structs, lists the mapped COM
 * ports and builds the INI's path. Choices are stored as list positions, so loading checks each
 * one against its list and falls back to the first entry. The two line-feed options are written
 * together with the port settings but read with the other send options, so storing a whole
 * TSendOptions takes both save functions.
 */
#include "tools/serilink/Settings.h"

#include "core/GeneralUtils.h"
#include "platform/win/SerialPort.h"

#include <filesystem>
#include <iterator>

namespace serilink {

namespace {

constexpr const char* kComm = "COMSETTINGS";
constexpr const char* kOptions = "OPTIONS";
constexpr const char* kDefault = "DEFAULT";

// Keeps 0 to Count - 1 and turns the rest into 0: with the 15 baud texts 14 stays, while 15 and -1
// become 0. An empty list also gives 0.
int32_t InList(int32_t Index, int32_t Count) {
    return Index >= 0 && Index < Count ? Index : 0;
}

// The count comes from the array's type, so a text added to a list widens the accepted range by
// itself.
template <size_t N> int32_t InList(int32_t Index, const char* const (&)[N]) {
    return InList(Index, static_cast<int32_t>(N));
}

} // namespace

TCommSettings LoadCommSettings(vcl::TCustomIniFile& Ini, int32_t PortCount) {
    TCommSettings s;
    s.Port = InList(Ini.ReadInteger(kComm, "PORT", 0), PortCount);
    s.BaudRate = InList(Ini.ReadInteger(kComm, "BAUDRATE", 0), kBaudTexts);
    s.Parity = InList(Ini.ReadInteger(kComm, "PARITY", 0), kParityTexts);
    // A missing key gives position 3, the text "8", matching the struct's default.
    s.DataBits = InList(Ini.ReadInteger(kComm, "DATABITS", 3), kDataBitsTexts);
    s.StopBits = InList(Ini.ReadInteger(kComm, "STOPBITS", 0), kStopBitsTexts);
    s.Handshaking = Ini.ReadBool(kComm, "HANDSHAKING", false);
    return s;
}

void SaveCommSettings(vcl::TCustomIniFile& Ini, const TCommSettings& Settings, const TSendOptions& Options) {
    Ini.WriteInteger(kComm, "PORT", Settings.Port);
    Ini.WriteInteger(kComm, "BAUDRATE", Settings.BaudRate);
    Ini.WriteInteger(kComm, "PARITY", Settings.Parity);
    Ini.WriteInteger(kComm, "DATABITS", Settings.DataBits);
    Ini.WriteInteger(kComm, "STOPBITS", Settings.StopBits);
    Ini.WriteBool(kComm, "HANDSHAKING", Settings.Handshaking);
    Ini.WriteBool(kOptions, "APPEND LF AFTER", Options.AppendLFAfter);
    Ini.WriteBool(kOptions, "APPEND LF BEFORE", Options.AppendLFBefore);
}

void LoadOptions(vcl::TCustomIniFile& Ini, TSendOptions& Options, TDefaults& Defaults) {
    Defaults.FileDirectory = Ini.ReadString(kDefault, "FILEDIRECTORY", "");
    Defaults.FontSize = Ini.ReadInteger(kDefault, "FONT SIZE", 8);
    Defaults.HistorySize = Ini.ReadInteger(kDefault, "HISTORY SIZE", 10);
    Options.StripBlank = Ini.ReadBool(kOptions, "STRIP BLANK", false);
    Options.Comment1 = Ini.ReadString(kOptions, "COMMENT 1", "");
    Options.Comment2 = Ini.ReadString(kOptions, "COMMENT 2", "");
    Options.UpperCase = Ini.ReadBool(kOptions, "UPPERCASE OUTPUT", false);
    Options.LowerCase = Ini.ReadBool(kOptions, "LOWERCASE OUTPUT", false);
    Options.AppendLFAfter = Ini.ReadBool(kOptions, "APPEND LF AFTER", false);
    Options.AppendLFBefore = Ini.ReadBool(kOptions, "APPEND LF BEFORE", false);
}

void SaveOptions(vcl::TCustomIniFile& Ini, const TSendOptions& Options, const TDefaults& Defaults) {
    Ini.WriteString(kDefault, "FILEDIRECTORY", Defaults.FileDirectory);
    Ini.WriteInteger(kDefault, "FONT SIZE", Defaults.FontSize);
    Ini.WriteBool(kOptions, "STRIP BLANK", Options.StripBlank);
    Ini.WriteString(kOptions, "COMMENT 1", Options.Comment1);
    Ini.WriteString(kOptions, "COMMENT 2", Options.Comment2);
    Ini.WriteBool(kOptions, "UPPERCASE OUTPUT", Options.UpperCase);
    Ini.WriteBool(kOptions, "LOWERCASE OUTPUT", Options.LowerCase);
}

// TCommSettings::Port is a position in this list, not a COM number: with just COM12 and COM41
// mapped, 1 means COM41.
std::vector<TPortEntry> LoadComPortList() {
    std::vector<TPortEntry> list;
    for (const auto& [number, device] : win::ComPorts()) {
        (void)device;
        const std::string name = "COM" + std::to_string(number);
        const int32_t n = SafeStrToInt(PrepStrToInt(name));
        if (n > 0) list.push_back({name, n});
    }
    return list;
}

std::string SettingsFileName(const std::string& ProgramFile, const std::string& CurrentDir) {
    namespace fs = std::filesystem;
    const fs::path program(ProgramFile);
    // stem() drops the program's extension, so "serilink.exe" would also give "serilink.ini".
    const fs::path folder = CurrentDir.empty() ? program.parent_path() : fs::path(CurrentDir);
    std::string name = (folder / program.stem()).string() + ".ini";
    // Searches from the start again after each erase, so longer runs shrink to one as well: three
    // backslashes become two, then one.
    for (size_t at; (at = name.find("\\\\")) != std::string::npos;)
        name.erase(at, 1);
    return name;
}

} // namespace serilink
