// Building machine model libraries from their source folder.
#include "sim3d/MachineLibrary.h"

#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "platform/win/ComponentStream.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Its result is false on every call, so a caller can store the reason and leave in one return
// statement. A null error pointer just drops the text.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

} // namespace

bool ReadMachineSource(const std::string& sourceDir, std::vector<win::TResourceEntry>& resources,
                       std::string* error) {
    // Entries are appended as they are read, so a call that fails later can leave the ones before
    // it in the list.
    resources.clear();
    const fs::path dir(sourceDir);
    std::string text;
    if (!vcl::ReadTextFile((dir / "Machine.txt").string(), text, error)) return false;
    win::TStreamObject root;
    std::string why;
    if (!win::ParseComponentText(text, root, &why)) return Fail(error, "Machine.txt " + why);
    resources.push_back({win::RT_RCDATA, "MACHINE", 0, win::WriteComponentStream(root)});

    std::vector<fs::path> meshes;
    std::error_code ec;
    // With the error_code form, a folder that cannot be opened yields an empty range instead of an
    // exception, and the library then gets no meshes.
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string ext = vcl::UpperCase(e.path().extension().string());
        if (e.is_regular_file() && (ext == ".STL" || ext == ".OBJ")) meshes.push_back(e.path());
    }
    // Directory iteration has no specified order, so the sort keeps the resource order the same
    // from one build to the next.
    std::sort(meshes.begin(), meshes.end());
    for (const auto& m : meshes) {
        std::string bytes;
        if (!vcl::ReadFileBytes(m.string(), bytes, error)) return false;
        // OBJ meshes are stored under the type "STL" as well, so the resource type does not tell
        // the two formats apart.
        resources.push_back({"STL", vcl::UpperCase(m.stem().string()), 0, Bytes(bytes)});
    }

    std::string version;
    // No error pointer is passed because the version is optional: when the file cannot be read,
    // the library simply has no version resource.
    if (vcl::ReadTextFile((dir / "version.txt").string(), version)) {
        vcl::TStringList parts;
        parts.SetDelimiter('.');
        parts.SetStrictDelimiter(true);
        parts.SetDelimitedText(vcl::Trim(version));
        uint16_t v[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            int32_t n;
            // The count is tested first so that a short list is never indexed past its end:
            // "1.2.0" fails at i = 3. The upper bound keeps the cast to uint16_t below from
            // wrapping.
            if (i >= parts.Count() || !vcl::TryStrToInt(parts[i], n) || n < 0 || n > 65535)
                return Fail(error, "version.txt: four numbers from 0 to 65535 expected");
            v[i] = uint16_t(n);
        }
        resources.push_back({win::RT_VERSION, 1, 0, win::BuildVersionResource(v, v)});
    }
    return true;
}

bool BuildMachineLibrary(const std::string& sourceDir, const std::string& libraryPath, std::string* error) {
    std::vector<win::TResourceEntry> resources;
    // The && writes the library only after the whole folder has been read, so a bad source leaves
    // an existing library file as it was.
    return ReadMachineSource(sourceDir, resources, error) &&
           win::WriteResourceLibrary(libraryPath, resources, error);
}
