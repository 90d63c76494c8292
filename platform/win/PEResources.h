// Resource libraries read as data: the resource directory of a PE32 or PE32+ file (type, name,
// language), and a writer of resource-only libraries. No code of a library is ever run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace win {

constexpr uint16_t RT_RCDATA = 10;
constexpr uint16_t RT_VERSION = 16;

// A resource type or name: a number, or a text (compared without regard to case).
struct TResId {
    uint16_t Id = 0;
    std::string Name; // UTF-8; empty for a numbered id

    TResId() = default;
    TResId(uint16_t id) : Id(id) {}
    TResId(std::string name) : Name(std::move(name)) {}
    TResId(const char* name) : Name(name) {}
    bool IsName() const { return !Name.empty(); }
    bool Matches(const TResId& other) const;
    std::string Text() const; // the name, or "#" and the number
};

struct TResourceEntry {
    TResId Type;
    TResId Name;
    uint16_t Language = 0;
    std::vector<uint8_t> Data;
};

// The resources of one library. Every offset and size is checked against the file; directories
// that loop, nest deeper than three levels or hold more entries than the file can describe make
// the file corrupt.
class TResourceLibrary {
public:
    // False with a reason when the bytes are no PE file or its resource directory is corrupt.
    bool Load(const std::vector<uint8_t>& bytes, std::string* error = nullptr);
    // Reads at most MaxFileSize bytes; a larger file is refused.
    bool LoadFromFile(const std::string& path, std::string* error = nullptr);

    const std::vector<TResourceEntry>& Entries() const { return FEntries; }
    // The first resource of that type and name, any language; nullptr when absent.
    const TResourceEntry* Find(const TResId& type, const TResId& name) const;

    static constexpr size_t MaxFileSize = 512u << 20;

private:
    std::vector<TResourceEntry> FEntries;
};

// Writes a resource-only PE32 library holding the given resources (language 0 when not set),
// to a temporary file renamed over the target.
bool WriteResourceLibrary(const std::string& path, const std::vector<TResourceEntry>& resources,
                          std::string* error = nullptr);
std::vector<uint8_t> BuildResourceLibrary(const std::vector<TResourceEntry>& resources);

// Version resources: a VS_VERSIONINFO block with the fixed file information only, and the
// product version read back from one (four parts, most significant first).
std::vector<uint8_t> BuildVersionResource(const uint16_t fileVersion[4], const uint16_t productVersion[4]);
bool ReadProductVersion(const std::vector<uint8_t>& versionResource, uint16_t productVersion[4]);

} // namespace win
