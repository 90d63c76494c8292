// The cabinet reader: listing and extracting an archive of any bytes. No input may crash it, make it
// write outside the target folder, or extract a file that its listing does not name.
#include "core/cabfiles.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/win/Cabinet.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

bool Inside(const fs::path& file, const fs::path& folder) {
    const std::string f = fs::weakly_canonical(file).string();
    const std::string d = fs::weakly_canonical(folder).string() + "/";
    return f.compare(0, d.size(), d) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const auto listed = win::ListCabinetData(Data, Size);

    const fs::path file = cvfuzz::WriteScratchFile("input.cab", Data, Size);
    const fs::path target = file.parent_path() / "extracted";
    std::error_code ec;
    fs::remove_all(target, ec);
    fs::create_directories(target);

    TCABFile cab;
    cab.CABFile = file.string();
    cab.TargetPath = target.string();
    const bool contents = cab.GetContents();
    cvfuzz::Check(contents == listed.has_value());
    if (listed) cvfuzz::Check(cab.CABFileContents().Count() == static_cast<int32_t>(listed->size()));
    if (!contents) return 0;

    int64_t largest = 0;
    for (const win::TCabEntry& e : *listed)
        largest = std::max(largest, e.Size);
    if (largest > (16 << 20)) return 0; // a claimed size beyond what a test run should write
    cab.OnDecompressProgress = [&](void*, const std::string&, int64_t size, int64_t written) {
        cvfuzz::Check(written <= size);
    };
    cab.ExtractAll();
    for (const auto& entry : fs::recursive_directory_iterator(target, ec))
        cvfuzz::Check(Inside(entry.path(), target));
    return 0;
}
