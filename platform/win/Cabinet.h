// Cabinet archives (Microsoft CAB) on libgcab: writing with no compression or MSZIP, listing, and
// extracting with MSZIP, LZX or none. Names inside a cabinet are the Windows form ("DATA\A.INI");
// dates are MS-DOS date and time words as the cabinet stores them, in local time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace win {

enum class TCabCompression { None, MSZIP, LZX };

// One file to store: its real path and the name it gets in the cabinet.
struct TCabSource {
    std::string Path;
    std::string StoredName;
};

// One file of a cabinet as listed.
struct TCabEntry {
    std::string Name; // as stored, with "\" separators
    int64_t Size = 0;
    uint16_t DosDate = 0; // 0 with DosTime 0: the cabinet holds no date
    uint16_t DosTime = 0;
    uint32_t Attributes = 0;
};

// The failure codes of the cabinet writer, in the numbering of the Windows compression interface:
// 0 none, 1 open a source, 2 read a source, 3 memory, 4 temporary file, 5 unknown compression type,
// 6 create the cabinet, 7 aborted, 8 compression.
enum TCabWriteError : int32_t {
    cabOk = 0,
    cabOpenSource = 1,
    cabReadSource = 2,
    cabNoMemory = 3,
    cabTempFile = 4,
    cabBadCompression = 5,
    cabCreateCabinet = 6,
    cabAborted = 7,
    cabCompress = 8,
};

struct TCabWriteResult {
    TCabWriteError Error = cabOk;
    std::string Detail;         // the library's or the system's text for a failure
    int64_t CompressedSize = 0; // sum of the stored data blocks
};

// Writes a cabinet of the sources, one folder, in order. Each source's date is its last change in
// local time. The cabinet is written to a temporary file beside it and renamed over the target only
// when complete, so a failure leaves an existing cabinet as it was. Writing LZX is not supported
// (cabBadCompression). Progress reports the uncompressed bytes done after each source.
TCabWriteResult WriteCabinet(const std::string& cabinetPath, const std::vector<TCabSource>& sources,
                             TCabCompression compression,
                             const std::function<void(int64_t bytesDone)>& progress = {});

// True when the file is a cabinet libgcab can read.
bool IsCabinet(const std::string& cabinetPath);

// The entries of a cabinet in stored order; nothing when it cannot be read.
std::optional<std::vector<TCabEntry>> ListCabinet(const std::string& cabinetPath);
// The same for a cabinet held in memory (used by the fuzz target).
std::optional<std::vector<TCabEntry>> ListCabinetData(const uint8_t* data, size_t size);

// Extraction: Decide names each entry's real target path, or nothing to skip it; the target's folder
// must exist. An existing target is replaced. The target gets the entry's date as its last change.
// Progress reports each finished entry (its size). False when the cabinet cannot be read or a file
// cannot be written (Error says which).
struct TCabExtract {
    std::function<std::optional<std::string>(const TCabEntry& entry)> Decide;
    std::function<void(const TCabEntry& entry, const std::string& target)> Done;
    std::string Error;
};
bool ExtractCabinet(const std::string& cabinetPath, TCabExtract& extract);

// MS-DOS date and time words of a local time (seconds since the epoch), and back; 0 and 0 read as
// nothing (std::nullopt).
void ToDosDateTime(int64_t unixSeconds, uint16_t& dosDate, uint16_t& dosTime);
std::optional<int64_t> FromDosDateTime(uint16_t dosDate, uint16_t dosTime);

} // namespace win
