// The angle between two directions in degrees, remembered for the directions seen last. The stages
// that look at joints (the optimiser, the corner stage, cutter compensation) mostly measure the same
// joint one after another, and the arc cosine is worked in extended precision, so a joint measured
// again costs a table look-up. The result is exactly what the formula gives.
#pragma once

#include "core/Vectors.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// Radians_Degrees(AngleBetween3D(u, w)).
inline double JointAngleDegrees(const Vector& u, const Vector& w) {
    struct Entry {
        double key[6];
        double degrees;
        bool used;
    };
    static thread_local std::array<Entry, 1024> memo{};
    const double key[6] = {u.x, u.y, u.z, w.x, w.y, w.z};
    uint64_t h = 0;
    for (double k : key)
        h = (h ^ std::bit_cast<uint64_t>(k)) * 0x9E3779B97F4A7C15ull;
    Entry& e = memo[static_cast<std::size_t>(h >> 54)];
    const auto same = [&] {
        for (int i = 0; i < 6; ++i)
            if (std::bit_cast<uint64_t>(e.key[i]) != std::bit_cast<uint64_t>(key[i])) return false;
        return true;
    };
    if (e.used && same()) return e.degrees;
    std::memcpy(e.key, key, sizeof key);
    e.degrees = Radians_Degrees(AngleBetween3D(u, w));
    e.used = true;
    return e.degrees;
}
