#include "interpreter/JointMeasure.h"

#include "interpreter/JointAngle.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The inputs of a joint as bits: L, P and N, then the arc flags.
constexpr int KeyWords = 10;
using TKey = std::array<uint64_t, KeyWords>;
static_assert(sizeof(TJointInput) == sizeof(TKey) && KeyWords % 2 == 0);

// A joint comes round again once both windows have turned past it, so the ring holds more joints than
// two windows of the usual size; the index finds a key's place in it (a stale place fails the key).
constexpr std::size_t RingSize = 256;
constexpr std::size_t IndexBits = 11;
static_assert(RingSize <= 256);

struct TEntry {
    TKey key;
    TJointMeasure measure;
};

struct TMemo {
    std::array<TEntry, RingSize> ring;
    std::array<uint8_t, std::size_t{1} << IndexBits> place;
    uint32_t next;
};

// Flags of no real joint, so an entry never filled never matches.
constexpr uint64_t NoJoint = ~uint64_t{0};

constexpr TMemo EmptyMemo() {
    TMemo memo{};
    for (TEntry& e : memo.ring)
        e.key[KeyWords - 1] = NoJoint;
    return memo;
}

thread_local constinit TMemo Memo = EmptyMemo();

uint64_t Word(const TJointInput& in, int i) {
    uint64_t w;
    std::memcpy(&w, reinterpret_cast<const char*>(&in) + i * sizeof w, sizeof w);
    return w;
}

std::size_t Place(const TJointInput& in) {
    // The plane coordinates and the flags (Z mostly stays the same), folded with turns so that a joint
    // and its mirror differ, then spread into the top bits.
    const uint64_t h = (Word(in, 0) + std::rotl(Word(in, 1), 17)) ^
                       (Word(in, 3) + std::rotl(Word(in, 4), 29)) ^
                       (Word(in, 6) + std::rotl(Word(in, 7), 41)) ^ Word(in, 9);
    return static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ull) >> (64 - IndexBits));
}

bool Same(const TKey& k, const TJointInput& in) {
#if defined(__SSE2__)
    // Five pairs of 16 bytes, any differing bit left standing in one of them.
    const auto* a = reinterpret_cast<const __m128i*>(k.data());
    const auto* b = reinterpret_cast<const __m128i*>(&in);
    __m128i differ = _mm_xor_si128(_mm_loadu_si128(a), _mm_loadu_si128(b));
    for (int i = 1; i < KeyWords / 2; ++i)
        differ = _mm_or_si128(differ, _mm_xor_si128(_mm_loadu_si128(a + i), _mm_loadu_si128(b + i)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF;
#else
    uint64_t differ = 0;
    for (int i = 0; i < KeyWords; ++i)
        differ |= k[i] ^ Word(in, i);
    return differ == 0;
#endif
}

TJointMeasure WorkOut(const TJointInput& in) {
    const bool PresentIsArc = (in.arcs & TJointInput::PresentIsArc) != 0;
    const bool NextIsArc = (in.arcs & TJointInput::NextIsArc) != 0;
    TJointMeasure joint;
    Vector u, w;
    u.SetVector(in.L, in.P, joint.dist1);
    w.SetVector(in.N, in.P, joint.dist2);
    joint.Degenerate = !(joint.dist1 > 0) || !(joint.dist2 > 0);
    double angle = joint.Degenerate ? 0.0 : JointAngleDegrees(u, w);
    if (PresentIsArc) angle = std::fabs(90.0 - std::fabs(angle));
    if (NextIsArc) angle = std::fabs(90.0 - std::fabs(angle));
    if (!PresentIsArc && !NextIsArc) angle = std::fabs(180.0 - std::fabs(angle));
    joint.angle = angle;
    return joint;
}

// Measured and remembered in place of the oldest joint.
TJointMeasure Remember(const TJointInput& in, uint8_t& place) {
    TMemo& memo = Memo;
    const uint32_t slot = memo.next++ % RingSize;
    TEntry& fresh = memo.ring[slot];
    std::memcpy(fresh.key.data(), &in, sizeof fresh.key);
    fresh.measure = WorkOut(in);
    place = static_cast<uint8_t>(slot);
    return fresh.measure;
}

} // namespace

TJointMeasure MeasureJointAt(const TJointInput& joint) {
    uint8_t& place = Memo.place[Place(joint)];
    const TEntry& seen = Memo.ring[place];
    if (Same(seen.key, joint)) [[likely]]
        return seen.measure;
    return Remember(joint, place);
}

TJointMeasure MeasureNewJointAt(const TJointInput& joint) {
    return Remember(joint, Memo.place[Place(joint)]);
}
