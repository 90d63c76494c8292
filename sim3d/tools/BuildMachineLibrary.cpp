// Build step: writes a machine model library from its source folder.
//   cv_buildmodel SOURCE_FOLDER LIBRARY.dll
#include "sim3d/MachineLibrary.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE_FOLDER LIBRARY\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!BuildMachineLibrary(argv[1], argv[2], &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
