/*
 * Supplies the Trio address and subnet prefix from an INI's "Trio" section, with built-in
 * defaults, and reads the version number of the installed controller program. The public functions
 * only pair a key with its default; the two Setting helpers do the look-up.
 */
#include "TrioSettings.h"

#include "core/NetUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/win/ShellFolders.h"

#include <fstream>
#include <sstream>

namespace {

const char* kAddressKey = "Controller Address";
const char* kAddressDefault = "192.168.0.250";
const char* kPrefixKey = "Controller Subnet Prefix";
const char* kPrefixDefault = "192.168.0.";

std::string Setting(vcl::TCustomIniFile& Ini, const char* Key, const char* Default) {
    const std::string value = vcl::Trim(Ini.ReadString("Trio", Key, Default));
    // A key that is present but blank counts as missing.
    return value.empty() ? Default : value;
}

std::string Setting(const char* Key, const char* Default) {
    // Without a main INI the default is returned, so this can be called before one is loaded.
    if (NetUtil == nullptr || !NetUtil->MainIni) return Default;
    return Setting(*NetUtil->MainIni, Key, Default);
}

} // namespace

std::string TrioControllerAddress() {
    return Setting(kAddressKey, kAddressDefault);
}

std::string TrioSubnetPrefix() {
    return Setting(kPrefixKey, kPrefixDefault);
}

std::string TrioControllerAddress(vcl::TCustomIniFile& Ini) {
    return Setting(Ini, kAddressKey, kAddressDefault);
}

std::string TrioSubnetPrefix(vcl::TCustomIniFile& Ini) {
    return Setting(Ini, kPrefixKey, kPrefixDefault);
}

std::string TrioCodeFolder() {
    return win::ProgramDataDir() + "/triocode";
}

// File is set before anything can fail, for use in a message; Version changes only on success.
// Only the first 64 characters count: "123\r\n" gives 123, "1.2" gives false.
bool ReadTrioCodeVersion(int32_t& Version, std::string& File) {
    File = TrioCodeFolder() + "/version.txt";
    std::ifstream in(File, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    const std::string s = vcl::Trim(text.str().substr(0, 64));
    int32_t v = 0;
    if (!vcl::TryStrToInt(s, v)) return false;
    Version = v;
    return true;
}
