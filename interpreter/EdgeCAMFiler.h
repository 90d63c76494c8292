// TSimFiler: the little-endian reader of one EdgeCAM simulation file, held whole in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum FILE_MODE { FILE_READ, FILE_WRITE };

using TSimPoint = std::array<float, 4>;
using TSimMatrix = std::array<TSimPoint, 4>;

// Every typed read answers true when it obtained all its bytes; a read that obtained fewer leaves its
// target unchanged and marks the reader faulty until ClearFault. EndOfFile is set by a read that got
// no byte at all, so a short read at the end is a fault, not an end of file.
class TSimFiler {
public:
    // Reads the whole file; Loaded() tells whether that worked.
    TSimFiler(const std::string& FileName, FILE_MODE Mode);
    // A reader over bytes already in memory.
    explicit TSimFiler(std::vector<uint8_t> Bytes);

    bool Loaded() const { return FLoaded; }
    uint64_t MaxPos() const { return FData.size(); }
    uint64_t Pos() const { return FPos; }
    uint64_t Remaining() const { return FData.size() - FPos; }
    bool EndOfFile() const { return FEndOfFile; }
    size_t LastRead() const { return FLastRead; }
    bool Fault() const { return FFault; }
    void ClearFault() { FFault = false; }

    bool Read(uint8_t& Value);
    bool Read(int8_t& Value);
    bool Read(int16_t& Value);
    bool Read(uint16_t& Value);
    bool Read(int32_t& Value);
    bool Read(uint32_t& Value);
    bool Read(float& Value);
    bool Read(double& Value);
    bool Read(bool& Value);
    bool ReadChar(char16_t& Value);

    // A count of items of at least ItemSize bytes each: false for a negative count or one that
    // cannot fit in the bytes left, so a damaged count fails at once instead of looping.
    bool ReadCount(int32_t& Count, size_t ItemSize);
    // Version 1, Unicode flag, length, 16-bit characters (as UTF-8). False on another version
    // ("BAD_VERSION") or a length beyond the bytes left.
    bool ReadString(std::string& Value);
    // Three doubles, kept in single precision, fourth component 0.
    bool ReadPoint(TSimPoint& Value);
    // Version 1: twelve doubles, rows 0..3 of x, y, z; any other version reads nothing more and
    // leaves Value as it was.
    bool ReadMatrix(TSimMatrix& Value);
    // Three bytes r, g, b as r + 256 g + 65536 b.
    bool ReadColour(uint32_t& Value);

    // Why the last string failed ("BAD_VERSION"), empty otherwise.
    const std::string& LastError() const { return FLastError; }

private:
    bool ReadBytes(void* Target, size_t Count);

    std::vector<uint8_t> FData;
    uint64_t FPos = 0;
    size_t FLastRead = 0;
    bool FLoaded = false;
    bool FEndOfFile = false;
    bool FFault = false;
    std::string FLastError;
};
