// Component objects: identities, status codes, the base interfaces and per-thread error information.
#include "platform/com/Com.h"

#include <cstdio>
#include <thread>

namespace com {

namespace {

// Gives 0 to 15, or -1 for any other character; 'b' gives 1 + 10 = 11.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads count hex digits at text[pos]; false when any is not a digit.
bool ReadHex(std::string_view text, size_t pos, size_t count, uint64_t& value) {
    // Positions are not checked against the text's length, so the caller must do that first. "1F"
    // builds up as 1, then 1 * 16 + 15 = 31; after a failure value holds the digits read so far.
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        const int d = HexDigit(text[pos + i]);
        if (d < 0) return false;
        value = value * 16 + static_cast<uint64_t>(d);
    }
    return true;
}

std::atomic<int32_t> gLiveObjects{0};
std::atomic<int32_t> gServerLocks{0};

struct TErrorInfo {
    bool Set = false;
    std::string Source;
    std::string Description;
};
thread_local TErrorInfo tError;

} // namespace

std::string GUIDToString(const GUID& g) {
    // Two braces, 32 digits and four dashes make 38 characters, and the closing null makes 39.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

std::optional<GUID> StringToGUID(std::string_view text) {
    static constexpr size_t Length = 38;
    // The length is checked first because all the fixed positions below rely on it.
    if (text.size() != Length || text.front() != '{' || text.back() != '}') return std::nullopt;
    if (text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-') return std::nullopt;
    GUID g;
    uint64_t v = 0;
    if (!ReadHex(text, 1, 8, v)) return std::nullopt;
    g.Data1 = static_cast<uint32_t>(v);
    if (!ReadHex(text, 10, 4, v)) return std::nullopt;
    g.Data2 = static_cast<uint16_t>(v);
    if (!ReadHex(text, 15, 4, v)) return std::nullopt;
    g.Data3 = static_cast<uint16_t>(v);
    // The first two bytes stand before the dash at 24, the other six after it; the last pair fills
    // 35 and 36, just before the brace at 37.
    static constexpr size_t BytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (size_t i = 0; i < 8; ++i) {
        if (!ReadHex(text, BytePos[i], 2, v)) return std::nullopt;
        g.Data4[i] = static_cast<uint8_t>(v);
    }
    return g;
}

GUID MakeGUID(std::string_view text) {
    return StringToGUID(text).value_or(GUID{});
}

const IID IID_NULL{};
// These are computed by MakeGUID at run time, so another file's static initialisers must not count
// on finding them filled.
const IID IID_IUnknown = MakeGUID("{00000000-0000-0000-C000-000000000046}");
const IID IID_IClassFactory = MakeGUID("{00000001-0000-0000-C000-000000000046}");
const IID IID_IDispatch = MakeGUID("{00020400-0000-0000-C000-000000000046}");
const IID IID_IConnectionPointContainer = MakeGUID("{B196B284-BAB4-101A-B69C-00AA00341D07}");
const IID IID_IConnectionPoint = MakeGUID("{B196B286-BAB4-101A-B69C-00AA00341D07}");
// Our own: the widget hosting interface of the controls of this system.
const IID IID_IHostedControl = MakeGUID("{5B0C7E21-3F4A-4D6E-9A1B-7C2D8E9F0A13}");

TComObject::TComObject() {
    ++gLiveObjects;
}

TComObject::~TComObject() {
    --gLiveObjects;
}

// The new count is kept in a local because FRefCount is gone after the delete. Counts start at
// zero, so DoAddRef must come first: releasing at zero would wrap around and not delete.
uint32_t TComObject::DoRelease() {
    const uint32_t left = --FRefCount;
    if (left == 0) delete this;
    return left;
}

int32_t LiveObjects() {
    return gLiveObjects.load();
}

// An unlock with no lock held is ignored, so it cannot cancel a later lock.
void LockServerCount(bool lock) {
    if (lock)
        ++gServerLocks;
    else if (gServerLocks.load() > 0)
        --gServerLocks;
}

int32_t ServerLocks() {
    return gServerLocks.load();
}

// Copies both texts, so temporaries may be passed, and replaces whatever this thread had set
// before.
void SetErrorInfo(std::string_view source, std::string_view description) {
    tError.Set = true;
    tError.Source = source;
    tError.Description = description;
}

void ClearErrorInfo() {
    tError = TErrorInfo{};
}

// Leaves both outputs untouched when it returns false.
bool GetErrorInfo(std::string& source, std::string& description) {
    if (!tError.Set) return false;
    source = std::move(tError.Source);
    description = std::move(tError.Description);
    ClearErrorInfo();
    return true;
}

bool OnComThread() {
    // Initialised once, by the first call, which therefore returns true on whichever thread it is
    // made.
    static const std::thread::id first = std::this_thread::get_id();
    return std::this_thread::get_id() == first;
}

} // namespace com
