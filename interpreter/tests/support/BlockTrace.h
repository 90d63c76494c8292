// Finished blocks as trace text, every field exact, and the comparison of a trace with the one
// recorded in a fixture file (CV_RECORD_TRACES=1 records it afresh instead, into the source tree).
#pragma once

#include "core/data_types.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace cvtest {

// One line per block: the numbers in hexadecimal floating point, so nothing is rounded away.
inline std::string BlockTraceLine(const TCNC_data& b) {
    const auto real = [](long double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%La", v);
        return std::string(buf);
    };
    std::ostringstream s;
    s << b.LineNumber << ' ' << b.charIndex << ' ' << b.InputSource << " G" << b.G << " M" << b.M << " S"
      << b.S << " T" << b.T << " H" << b.H << " O" << b.Offset << " L" << b.LengthOffset;
    const std::pair<const char*, double> reals[] = {
        {"F", b.F}, {"X", b.X}, {"Y", b.Y}, {"Z", b.Z}, {"IV", b.IV}, {"A", b.A},      {"I", b.I},
        {"J", b.J}, {"K", b.K}, {"R", b.R}, {"P", b.P}, {"V", b.V},   {"ang", b.angle}};
    for (const auto& [name, v] : reals)
        s << ' ' << name << real(v);
    s << " arc" << real(b.arcAngle) << " rad" << real(b.arcRadius) << " pl" << b.Plane << " c" << b.Contour
      << " sk" << b.Skip << " cy" << b.CylinderMode << " msg[" << b.Misc_Message << "]";
    return s.str();
}

// Compares the trace with the recorded one line by line, so a failure names the first block that
// changed.
inline void ExpectRecordedTrace(const std::string& actual, const std::filesystem::path& file) {
    if (std::getenv("CV_RECORD_TRACES") != nullptr) {
        std::ofstream(file, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::stringstream expected;
    expected << in.rdbuf();
    std::istringstream a(actual), e(expected.str());
    std::string al, el;
    int block = 0;
    while (std::getline(e, el)) {
        ++block;
        ASSERT_TRUE(std::getline(a, al)) << "missing from block " << block << ": " << el;
        ASSERT_EQ(al, el) << "block " << block;
    }
    EXPECT_FALSE(std::getline(a, al)) << "extra block " << block + 1 << ": " << al;
}

} // namespace cvtest
