// Files of the communicator's tests: the test root and whole-file reads.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace serilinktest {

inline std::filesystem::path Root() {
    return std::filesystem::path(std::getenv("CUTVANE_ROOT"));
}

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace serilinktest
