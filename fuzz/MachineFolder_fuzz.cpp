// A machine model's source folder as a whole: the input is cut at lines "--next file--" into
// "Machine.txt", "version.txt" and the meshes "COLUMN.stl", "SPINDLE.stl", then "PART<n>.obj". The
// folder either fails to build with a reason, or builds a library whose machine reads back, and the
// simulated machine loads that library (a broken one is told in a message, never a crash).
#include "fuzz/support/FuzzSupport.h"
#include "platform/win/ComponentStream.h"
#include "platform/win/PEResources.h"
#include "sim3d/MachineLibrary.h"
#include "sim3d/MorvisFrame.h"

#include <filesystem>
#include <fstream>
#include <string_view>

namespace fs = std::filesystem;

namespace {

std::string FileName(size_t i) {
    switch (i) {
    case 0:
        return "Machine.txt";
    case 1:
        return "version.txt";
    case 2:
        return "COLUMN.stl";
    case 3:
        return "SPINDLE.stl";
    default:
        return "PART" + std::to_string(i - 3) + ".obj";
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    cvfuzz::CoreApplication();
    const fs::path dir = cvfuzz::WriteScratchFile("none", nullptr, 0).parent_path() / "machine";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const std::string_view input(reinterpret_cast<const char*>(Data), Size);
    constexpr std::string_view cut = "\n--next file--\n";
    size_t from = 0;
    for (size_t i = 0; from <= input.size() && i < 8; ++i) {
        const size_t end = std::min(input.find(cut, from), input.size());
        std::ofstream(dir / FileName(i), std::ios::binary)
            .write(input.data() + from, std::streamsize(end - from));
        from = end + cut.size();
    }

    const std::string library = (dir.parent_path() / "Machine.dll").string();
    fs::remove(library, ec);
    std::string error;
    if (!BuildMachineLibrary(dir.string(), library, &error)) {
        cvfuzz::Check(!error.empty());
        return 0;
    }
    win::TResourceLibrary lib;
    cvfuzz::Check(lib.LoadFromFile(library));
    const win::TResourceEntry* machine = lib.Find(win::RT_RCDATA, "MACHINE");
    cvfuzz::Check(machine != nullptr);
    win::TStreamObject root;
    cvfuzz::Check(win::ReadComponentStream(machine->Data.data(), machine->Data.size(), root));

    TMorvisFrame frame;
    frame.SetMachineDLL(library);
    return 0;
}
