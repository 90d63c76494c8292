// Drawings written at test time by an independent writer: Debian's python3-ezdxf (scripts/setup
// installs it).
#pragma once

#include "platform/testing/TestRoot.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace cvtest {

// Runs a script of python3-ezdxf that writes a drawing into `path` (the script's variable); false
// when it failed.
inline bool WriteWithEzdxf(const std::string& Path, const std::string& Body) {
    const auto script = MakeTempDir() / "write.py";
    std::ofstream(script) << "import sys, ezdxf\npath = sys.argv[1]\n" << Body;
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + Path + "'";
    return std::system(command.c_str()) == 0;
}

} // namespace cvtest
