/*
 * Decodes little-endian binary data from a byte buffer held in memory, moving one position forward
 * and never back. The typed reads all end in ReadBytes, which alone moves the position and sets
 * the last-read size and the end-of-file mark. The composite reads (string, point, matrix, colour)
 * are chains of these, so fields must be read in file order. A failed composite read stays past
 * the parts it has already consumed, and a fault does not stop later reads.
 */
#include "interpreter/EdgeCAMFiler.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Bytes must hold at least sizeof(T) bytes. Copying with memcpy avoids the alignment and aliasing
// trouble a pointer cast would bring; big-endian hosts reverse the bytes first.
template <class T> T FromLittleEndian(const uint8_t* Bytes) {
    std::array<uint8_t, sizeof(T)> raw{};
    std::memcpy(raw.data(), Bytes, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(raw.begin(), raw.end());
    T value;
    std::memcpy(&value, raw.data(), sizeof(T));
    return value;
}

// The lead byte carries the top bits and each following byte six more: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& Text, uint32_t Code) {
    if (Code < 0x80) {
        Text += static_cast<char>(Code);
    } else if (Code < 0x800) {
        Text += static_cast<char>(0xC0 | (Code >> 6));
        Text += static_cast<char>(0x80 | (Code & 0x3F));
    } else if (Code < 0x10000) {
        Text += static_cast<char>(0xE0 | (Code >> 12));
        Text += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        Text += static_cast<char>(0x80 | (Code & 0x3F));
    } else {
        Text += static_cast<char>(0xF0 | (Code >> 18));
        Text += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
        Text += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        Text += static_cast<char>(0x80 | (Code & 0x3F));
    }
}

// UTF-16 code units to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::vector<char16_t>& Units) {
    std::string text;
    for (size_t i = 0; i < Units.size(); ++i) {
        const uint32_t unit = Units[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < Units.size() && Units[i + 1] >= 0xDC00 &&
            Units[i + 1] < 0xE000) {
            // Each half of the pair gives ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra increment skips the low half, which would otherwise be added
            // again as U+FFFD.
            AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (Units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            AppendUtf8(text, 0xFFFD);
        } else {
            AppendUtf8(text, unit);
        }
    }
    return text;
}

} // namespace

// If the file cannot be opened the buffer stays empty, so Loaded() is false and the first read
// reports end of file.
TSimFiler::TSimFiler(const std::string& FileName, FILE_MODE) {
    std::ifstream in(FileName, std::ios::binary);
    if (!in.is_open()) return;
    FData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    FLoaded = !in.bad();
}

TSimFiler::TSimFiler(std::vector<uint8_t> Bytes) : FData(std::move(Bytes)), FLoaded(true) {}

bool TSimFiler::ReadBytes(void* Target, size_t Count) {
    const size_t got = static_cast<size_t>(std::min<uint64_t>(Count, Remaining()));
    FLastRead = got;
    if (got == 0 && Count > 0) FEndOfFile = true;
    // A short read still uses up the bytes left: with 3 left, a 4-byte read faults and moves to
    // the end, and only the next read sets end of file.
    if (got < Count) {
        FPos += got;
        FFault = true;
        return false;
    }
    std::memcpy(Target, FData.data() + FPos, Count);
    FPos += got;
    return true;
}

// Decoding goes through a local buffer, so Value is assigned only once all its bytes have arrived.
#define CV_SIM_READ(T)                                                                                       \
    bool TSimFiler::Read(T& Value) {                                                                         \
        uint8_t raw[sizeof(T)];                                                                              \
        if (!ReadBytes(raw, sizeof(T))) return false;                                                        \
        Value = FromLittleEndian<T>(raw);                                                                    \
        return true;                                                                                         \
    }
CV_SIM_READ(uint8_t)
CV_SIM_READ(int8_t)
CV_SIM_READ(int16_t)
CV_SIM_READ(uint16_t)
CV_SIM_READ(int32_t)
CV_SIM_READ(uint32_t)
CV_SIM_READ(float)
CV_SIM_READ(double)
#undef CV_SIM_READ

bool TSimFiler::Read(bool& Value) {
    uint8_t raw = 0;
    if (!Read(raw)) return false;
    Value = raw != 0;
    return true;
}

bool TSimFiler::ReadChar(char16_t& Value) {
    uint16_t raw = 0;
    if (!Read(raw)) return false;
    Value = static_cast<char16_t>(raw);
    return true;
}

bool TSimFiler::ReadCount(int32_t& Count, size_t ItemSize) {
    if (!Read(Count)) return false;
    // A negative count is taken as zero items and the read succeeds.
    if (Count < 0) Count = 0;
    // Dividing the bytes left avoids the overflow that multiplying count by size could cause. On
    // this failure Count already holds the number read.
    if (ItemSize > 0 && static_cast<uint64_t>(Count) > Remaining() / ItemSize) {
        FFault = true;
        return false;
    }
    return true;
}

bool TSimFiler::ReadString(std::string& Value) {
    FLastError.clear();
    int32_t version = 0;
    if (!Read(version)) return false;
    // A wrong version fails without setting the fault flag; LastError is what tells it from a
    // short read.
    if (version != 1) {
        FLastError = "BAD_VERSION";
        return false;
    }
    uint8_t unicode = 0;
    int32_t length = 0;
    // The length is checked against two bytes a character before the buffer is allocated, so a
    // damaged length cannot demand a huge one.
    if (!Read(unicode) || !ReadCount(length, 2)) return false;
    std::vector<char16_t> units(static_cast<size_t>(length));
    for (auto& unit : units)
        if (!ReadChar(unit)) return false;
    Value = Utf16ToUtf8(units);
    return true;
}

bool TSimFiler::ReadPoint(TSimPoint& Value) {
    double x = 0, y = 0, z = 0;
    if (!Read(x) || !Read(y) || !Read(z)) return false;
    Value = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 0.0F};
    return true;
}

bool TSimFiler::ReadMatrix(TSimMatrix& Value) {
    int32_t version = 0;
    if (!Read(version)) return false;
    // Another version still counts as success, with only the four version bytes consumed.
    if (version != 1) return true;
    // Filled aside so that a failure midway leaves Value whole; the fourth component of each row
    // stays 0.
    TSimMatrix read{};
    for (auto& row : read)
        for (int i = 0; i < 3; ++i) {
            double v = 0;
            if (!Read(v)) return false;
            row[static_cast<size_t>(i)] = static_cast<float>(v);
        }
    Value = read;
    return true;
}

bool TSimFiler::ReadColour(uint32_t& Value) {
    uint8_t r = 0, g = 0, b = 0;
    if (!Read(r) || !Read(g) || !Read(b)) return false;
    // Red is the lowest byte: r=255, g=128, b=0 gives 255 + 32768 = 33023.
    Value = r + 256U * g + 65536U * b;
    return true;
}
