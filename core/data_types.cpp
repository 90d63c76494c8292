// Shared vocabulary of the interpreter and the machine links.
#include "core/data_types.h"
#include "core/MoveText.h"

#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

void PutInt32(TCNC_dataF::Bytes& b, std::size_t at, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (std::size_t i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

void PutDouble(TCNC_dataF::Bytes& b, std::size_t at, double v) {
    const auto u = std::bit_cast<uint64_t>(v);
    for (std::size_t i = 0; i < 8; ++i)
        b[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t GetInt32(const TCNC_dataF::Bytes& b, std::size_t at) {
    uint32_t u = 0;
    for (std::size_t i = 0; i < 4; ++i)
        u |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return static_cast<int32_t>(u);
}

double GetDouble(const TCNC_dataF::Bytes& b, std::size_t at) {
    uint64_t u = 0;
    for (std::size_t i = 0; i < 8; ++i)
        u |= static_cast<uint64_t>(b[at + i]) << (8 * i);
    return std::bit_cast<double>(u);
}

bool IsArc(int32_t G) {
    return G == fnc_clockwise || G == fnc_counterClockwise;
}

// text += FormatFloat("0.000", value), without laying the picture out each time. The picture's
// rounding is that of the run-time library: the value's 18-digit decimal form, rounded half away
// from zero to thousandths. Worked on the exact binary value, that is the nearest thousandth, unless
// the value lies so close to a half thousandth that its 18-digit form could reach or cross it:
// those few, and values of 1e15 and more, are left to the picture itself.
void AppendThousandths(std::string& text, double value) {
    const double a = std::fabs(value);
    uint64_t thousandths = 0;
    if (a >= 1e-4) { // below that the value is 0.000 whichever way it is rounded
        if (!(a < 1e15)) {
            text += vcl::FormatFloat("0.000", value);
            return;
        }
        // a = m * 2^(e - 53) with the 53-bit significand m, read from the bits (a is normal here).
        const uint64_t bits = std::bit_cast<uint64_t>(a);
        const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
        const int e = static_cast<int>(bits >> 52) - 1022;
        const int shift = 53 - e; // a * 1000 = m * 1000 / 2^shift, shift at most 67
        const unsigned __int128 n = static_cast<unsigned __int128>(m) * 1000u;
        if (shift <= 0) {
            thousandths = static_cast<uint64_t>(n << -shift); // a whole number of thousandths
        } else {
            const unsigned __int128 one = static_cast<unsigned __int128>(1) << shift;
            const unsigned __int128 rest = n & (one - 1);
            const unsigned __int128 half = one >> 1;
            const unsigned __int128 off = rest > half ? rest - half : half - rest;
            // Distance to the half thousandth, in thousandths, against a bound well above what the
            // 18-digit form can move the value (half a unit of its 18th digit).
            // off / 2^shift: a product by a power of two, exact (2^-67 is far from underflow).
            const double scale = std::bit_cast<double>(static_cast<uint64_t>(1023 - shift) << 52);
            if (static_cast<double>(off) * scale < a * 1e-13) {
                text += vcl::FormatFloat("0.000", value);
                return;
            }
            thousandths = static_cast<uint64_t>(n >> shift) + (rest > half ? 1 : 0);
        }
    }
    char buf[32];
    char* end = buf + sizeof buf;
    char* p = end;
    uint64_t q = thousandths;
    for (int i = 0; i < 3; ++i, q /= 10)
        *--p = static_cast<char>('0' + q % 10);
    *--p = '.';
    do {
        *--p = static_cast<char>('0' + q % 10);
        q /= 10;
    } while (q != 0);
    if (value < 0 && thousandths != 0) *--p = '-';
    text.append(p, static_cast<std::size_t>(end - p));
}

void AppendWord(std::string& text, char letter, double value, bool metric) {
    if (value == NotGivenReal) return;
    if (!metric) value /= 25.4;
    text += letter;
    if (std::isfinite(value))
        AppendThousandths(text, value);
    else
        text += vcl::FormatFloat("0.000", value);
    text += ' ';
}

} // namespace

TCNC_dataF::Bytes TCNC_dataF::ToBytes() const {
    Bytes b{};
    PutInt32(b, 0, S);
    PutInt32(b, 4, M);
    PutInt32(b, 8, T);
    PutInt32(b, 12, G);
    PutInt32(b, 16, H);
    PutDouble(b, 24, F);
    PutDouble(b, 32, X);
    PutDouble(b, 40, Y);
    PutDouble(b, 48, Z);
    PutDouble(b, 56, I);
    PutDouble(b, 64, J);
    PutDouble(b, 72, K);
    PutDouble(b, 80, R);
    PutDouble(b, 88, A);
    PutDouble(b, 96, V);
    PutDouble(b, 104, angle);
    b[112] = Contour ? 1 : 0;
    b[113] = Skip ? 1 : 0;
    return b;
}

TCNC_dataF TCNC_dataF::FromBytes(const Bytes& b) {
    TCNC_dataF r;
    r.S = GetInt32(b, 0);
    r.M = GetInt32(b, 4);
    r.T = GetInt32(b, 8);
    r.G = GetInt32(b, 12);
    r.H = GetInt32(b, 16);
    r.F = GetDouble(b, 24);
    r.X = GetDouble(b, 32);
    r.Y = GetDouble(b, 40);
    r.Z = GetDouble(b, 48);
    r.I = GetDouble(b, 56);
    r.J = GetDouble(b, 64);
    r.K = GetDouble(b, 72);
    r.R = GetDouble(b, 80);
    r.A = GetDouble(b, 88);
    r.V = GetDouble(b, 96);
    r.angle = GetDouble(b, 104);
    r.Contour = b[112] != 0;
    r.Skip = b[113] != 0;
    return r;
}

void StoreCNCData(const TCNC_data& Block, TCNC_dataF& Record) {
    Record.S = Block.S;
    Record.M = Block.M;
    Record.T = Block.T;
    Record.G = Block.G;
    Record.H = Block.H;
    Record.F = Block.F;
    Record.X = Block.X;
    Record.Y = Block.Y;
    Record.Z = Block.Z;
    Record.I = Block.I;
    Record.J = Block.J;
    Record.K = Block.K;
    Record.R = IsArc(Block.G) ? static_cast<double>(Block.arcRadius) : Block.R;
    Record.A = IsArc(Block.G) ? static_cast<double>(Block.arcAngle) : Block.A;
    Record.V = Block.V;
    Record.angle = Block.angle;
    Record.Contour = Block.Contour;
    Record.Skip = Block.Skip;
}

void RestoreCNCData(const TCNC_dataF& Record, TCNC_data& Block) {
    Block.S = Record.S;
    Block.M = Record.M;
    Block.T = Record.T;
    Block.G = Record.G;
    Block.H = Record.H;
    Block.F = Record.F;
    Block.X = Record.X;
    Block.Y = Record.Y;
    Block.Z = Record.Z;
    Block.I = Record.I;
    Block.J = Record.J;
    Block.K = Record.K;
    Block.R = Record.R;
    Block.A = Record.A;
    Block.Contour = Record.Contour;
    Block.Skip = Record.Skip;
    if (IsArc(Record.G)) {
        Block.arcAngle = Record.A;
        Block.arcRadius = Record.R;
    }
}

// Field by field: every stage clears a record per pull, and building a blank one to copy over it
// costs twice the work. A field added to the record must be added here (the size check says so).
static_assert(sizeof(TCNC_Groups) == 992, "TCNC_Groups::Clear must clear every field");
void TCNC_Groups::Clear() {
    groups.fill(0);
    group_changed.fill(false);
    Values.fill(0);
    Changed.fill(false);
    contour = false;
    InCycle = false;
    CylinderMode = CylinderModeOff;
    CylinderRad = 0;
    Cycle_description.clear();
    Misc_Message.clear();
    LineNumber = 0;
    CharIndex = 0;
    InputSource = 0;
    vectorLength = 0;
    Angle = 0;
    Chamfer = 0;
    CornerR = 0;
}

void TCNC_Groups::Clear(long double Value) {
    Clear();
    // The wrap to 32 bits of a far-out value matches an Integer taking a 64-bit Round.
    const int32_t group =
        Value == NotGivenReal ? NotGivenCount : static_cast<int32_t>(vcl::Round(static_cast<double>(Value)));
    groups.fill(group);
    Values.fill(Value);
    LineNumber = -1;
    CharIndex = -1;
}

void WriteMoveText(std::string& text, int32_t G, bool Metric, double X, double Y, double Z, double F) {
    text.clear();
    if (G != NotGivenCount) {
        text += 'G';
        text += vcl::IntToStr(G);
        text += ' ';
    }
    AppendWord(text, 'X', X, Metric);
    AppendWord(text, 'Y', Y, Metric);
    AppendWord(text, 'Z', Z, Metric);
    AppendWord(text, 'F', F, Metric);
}

std::string ConvertToString(int32_t G, bool Metric, double X, double Y, double Z, double F) {
    std::string text;
    WriteMoveText(text, G, Metric, X, Y, Z, F);
    return text;
}
