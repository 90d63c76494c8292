// Machine model libraries built from their source folder: "Machine.txt" (the scene tree in the
// component stream's text form), one mesh file per mesh resource ("COLUMN.stl", "WHEEL.obj": the
// resource name is the file name less its extension, in upper case) and "version.txt" (four numbers,
// "1.2.0.0"). Used at build time for the sample machine, and by tests to make broken libraries.
#pragma once

#include "platform/win/PEResources.h"

#include <string>
#include <vector>

// The resources of a library from its source folder; false with a reason when the scene text does not
// parse or a file cannot be read.
bool ReadMachineSource(const std::string& sourceDir, std::vector<win::TResourceEntry>& resources,
                       std::string* error = nullptr);
// Reads the folder and writes the library.
bool BuildMachineLibrary(const std::string& sourceDir, const std::string& libraryPath,
                         std::string* error = nullptr);
