// The "Jog Keys" section of the main INI as any text: reading it never crashes, and the keys read
// are the keys that writing them back and reading again gives.
#include "control/key_setup.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    vcl::TStringList lines;
    lines.SetText(std::string(reinterpret_cast<const char*>(Data), Size));
    vcl::TMemIniFile ini("");
    ini.SetStrings(lines);
    TJogKeyDefinitions keys{};
    ReadJogKeys(ini, keys);
    WriteJogKeys(ini, keys);
    TJogKeyDefinitions again{};
    ReadJogKeys(ini, again);
    if (again != keys) std::abort();
    return 0;
}
