#include "interpreter/ProgramText.h"

#include "platform/rtl/StringList.h"
#include "platform/rtl/TextFile.h"

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <limits>

namespace {

// Bit k set where byte k of the 64 at P is a CR (Cr) or an LF (Lf).
struct TBreakBytes {
    uint64_t Cr = 0;
    uint64_t Lf = 0;
};
inline TBreakBytes BreakBytes(const char* P) {
    TBreakBytes r;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (int k = 0; k < 4; ++k) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16 * k));
        r.Cr |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, cr)))} << (16 * k);
        r.Lf |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, lf)))} << (16 * k);
    }
#else
    for (int k = 0; k < 64; ++k) {
        r.Cr |= uint64_t{P[k] == '\r'} << k;
        r.Lf |= uint64_t{P[k] == '\n'} << k;
    }
#endif
    return r;
}

// The bits set in X, inline (without a popcount instruction the library call costs more than the
// whole block).
inline uint32_t BitCount(uint64_t X) {
    X -= (X >> 1) & 0x5555555555555555ull;
    X = (X & 0x3333333333333333ull) + ((X >> 2) & 0x3333333333333333ull);
    X = (X + (X >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<uint32_t>((X * 0x0101010101010101ull) >> 56);
}

// Calls Found(Marks, Base) for each 64 bytes of Text from Base on (the last ones padded with
// zeros), bit k of Marks set where a line break starts at Base + k: a CR, or an LF that does not
// follow a CR. A block at a time, as a program is mostly not line breaks.
template <class F> void ForEachBreakBlock(std::string_view Text, F&& Found) {
    uint64_t crBefore = 0; // 1 when the byte before the block is a CR
    const auto block = [&](const char* p, std::size_t base) {
        const TBreakBytes b = BreakBytes(p);
        Found(b.Cr | (b.Lf & ~((b.Cr << 1) | crBefore)), base);
        crBefore = b.Cr >> 63;
    };
    const std::size_t n = Text.size();
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64)
        block(Text.data() + i, i);
    if (i < n) {
        char last[64] = {};
        std::memcpy(last, Text.data() + i, n - i);
        block(last, i);
    }
}

} // namespace

void TProgramText::Clear() {
    FText.clear();
    FText.shrink_to_fit();
    FEnds.clear();
    FEnds.shrink_to_fit();
}

bool TProgramText::IndexLines() {
    FEnds.clear();
    // Line positions are 32-bit throughout the interpreter; a larger text is refused whole.
    if (FText.size() > std::numeric_limits<uint32_t>::max()) {
        Clear();
        FLastError = "the program is larger than 4 GB";
        return false;
    }
    // Counted first, so the table is sized once and never copied while it grows.
    std::size_t breaks = 0;
    ForEachBreakBlock(FText, [&breaks](uint64_t Marks, std::size_t) { breaks += BitCount(Marks); });
    const bool tail = !FText.empty() && FText.back() != '\n' && FText.back() != '\r';
    const std::size_t lines = breaks + tail;
    // Slack for the four places every block writes, whether it has that many breaks or not.
    constexpr uint32_t kAlways = 4;
    std::vector<uint32_t> ends(lines + kAlways);
    uint32_t* out = ends.data();
    ForEachBreakBlock(FText, [&out](uint64_t Marks, std::size_t Base) {
        const auto base = static_cast<uint32_t>(Base);
        const uint32_t count = BitCount(Marks);
        for (uint32_t k = 0; k < kAlways; ++k) {
            out[k] = base + static_cast<uint32_t>(std::countr_zero(Marks));
            Marks &= Marks - 1;
        }
        for (uint32_t k = kAlways; k < count; ++k) {
            out[k] = base + static_cast<uint32_t>(std::countr_zero(Marks));
            Marks &= Marks - 1;
        }
        out += count;
    });
    if (tail) *out = static_cast<uint32_t>(FText.size());
    ends.resize(lines);
    FEnds = std::move(ends);
    return true;
}

void TProgramText::SetText(std::string Text) {
    FText = std::move(Text);
    FLastError.clear();
    IndexLines();
}

void TProgramText::SetLines(const vcl::TStringList& Lines) {
    Clear();
    const auto count = static_cast<std::size_t>(Lines.Count());
    std::size_t size = count > 0 ? count - 1 : 0;
    for (int32_t i = 0; i < Lines.Count(); ++i)
        size += Lines[i].size();
    if (size > std::numeric_limits<uint32_t>::max()) {
        FLastError = "the program is larger than 4 GB";
        return;
    }
    // The lines are joined by LF; a line of the list may itself hold a line break, so the places
    // are kept, not found again.
    FText.reserve(size);
    FEnds.reserve(count);
    for (int32_t i = 0; i < Lines.Count(); ++i) {
        if (i > 0) FText += '\n';
        FText += Lines[i];
        FEnds.push_back(static_cast<uint32_t>(FText.size()));
    }
    FLastError.clear();
}

bool TProgramText::LoadFromFile(const std::string& FileName) {
    Clear();
    if (!vcl::ReadTextFile(FileName, FText, &FLastError)) {
        Clear();
        return false;
    }
    FLastError.clear();
    return IndexLines();
}

std::string TProgramText::Text() const {
    std::string r;
    r.reserve(FText.size() + 2 * FEnds.size());
    for (int32_t i = 0; i < Count(); ++i) {
        r += (*this)[i];
        r += "\r\n";
    }
    return r;
}
