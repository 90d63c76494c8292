// The angle between two directions in degrees, remembered for the cosines seen last. The stages that
// look at joints (the optimiser, the corner stage, cutter compensation) meet the same joint shapes
// again and again, and the arc cosine is worked in extended precision, so a cosine met again costs a
// table look-up. The result is exactly what the formula gives: the angle depends on the cosine alone.
#pragma once

#include "core/Vectors.h"

#include <array>
#include <bit>
#include <cstdint>

// Radians_Degrees(AngleBetween3D(u, w)).
inline double JointAngleDegrees(const Vector& u, const Vector& w) {
    struct Entry {
        uint64_t cosine;
        double degrees;
    };
    // No arithmetic result is a signalling NaN, so this key is never looked up.
    static constexpr uint64_t NoCosine = 0x7FF0000000000001ull;
    static thread_local constinit std::array<Entry, 512> memo = [] {
        std::array<Entry, 512> empty{};
        for (Entry& e : empty)
            e.cosine = NoCosine;
        return empty;
    }();
    double cosine = 0;
    if (!CosineBetween3D(u, w, cosine)) return Radians_Degrees(0);
    const uint64_t key = std::bit_cast<uint64_t>(cosine);
    Entry& e = memo[static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 55)];
    if (e.cosine == key) return e.degrees;
    e.cosine = key;
    e.degrees = Radians_Degrees(ArcCos(cosine));
    return e.degrees;
}
