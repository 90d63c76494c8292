// The INI reader: the input as a file, read into memory, every section and value read back through
// the typed readers, and written out and read again.
#include "fuzz/support/FuzzSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const std::string file = cvfuzz::WriteScratchFile("fuzz.ini", Data, Size).string();
    vcl::TMemIniFile ini(file);
    vcl::TStringList sections;
    ini.ReadSections(sections);
    for (int s = 0; s < sections.Count(); ++s) {
        vcl::TStringList keys;
        ini.ReadSection(sections[s], keys);
        for (int k = 0; k < keys.Count(); ++k) {
            (void)ini.ReadString(sections[s], keys[k], "");
            (void)ini.ReadInteger(sections[s], keys[k], 0);
            (void)ini.ReadFloat(sections[s], keys[k], 0);
            (void)ini.ReadBool(sections[s], keys[k], false);
        }
    }
    vcl::TStringList lines;
    ini.GetStrings(lines);
    vcl::TMemIniFile again(file + ".2");
    again.SetStrings(lines);
    vcl::TStringList sectionsAgain;
    again.ReadSections(sectionsAgain);
    if (sectionsAgain.Count() != sections.Count()) std::abort();
    return 0;
}
