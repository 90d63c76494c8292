// The machine definition file: the input as the active machine's definition, found through a machine
// list and the main INI as at start-up, read into every record.
#include "core/Read_Machinedata_file.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/rtl/IniFiles.h"

#include <memory>

namespace {

struct Settings : IMachineDataSettings {
    vcl::TCustomIniFile* MainIni() override { return main.get(); }
    std::string ProgramFolder() override { return folder; }
    std::unique_ptr<vcl::TMemIniFile> main;
    std::string folder;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const auto definition = cvfuzz::WriteScratchFile("FUZZ.ini", Data, Size);
    const std::string dir = definition.parent_path().string() + "/";
    const std::string list = "[Millers]\nFUZZ=" + dir + "\n";
    const auto listFile = cvfuzz::WriteScratchFile(
        "Machine List.ini", reinterpret_cast<const uint8_t*>(list.data()), list.size());
    Settings settings;
    settings.folder = dir;
    settings.main = std::make_unique<vcl::TMemIniFile>(dir + "Cutvane6.ini");
    settings.main->WriteString("directories", "machine list file", listFile.string());
    settings.main->WriteString("Default Settings", "Active Machine", "FUZZ");
    TRead_Machinedata_file def(&settings);
    def.load_active_machine_data();
    TRead_Machinedata_file copy;
    def.AssignTo(copy);
    return 0;
}
