// A private CUTVANE_ROOT (and XDG folders inside it) for one test process, removed at exit.
#pragma once

#include <filesystem>

namespace cvtest {

// Creates the temporary root and points CUTVANE_ROOT, HOME and the XDG variables into it.
// Called by the test mains before any test runs.
void InstallTestRoot();

// The temporary root of this test process.
const std::filesystem::path& TestRoot();

// A fresh, empty folder below the test root.
std::filesystem::path MakeTempDir(const char* prefix = "t");

// Folder of the module's own fixtures (tests/data of the module), from CV_TEST_DATA.
std::filesystem::path FixtureDir();

// The shipped sample data: data/ of the build tree, the copy of the source data/ that built
// programs use.
std::filesystem::path ShippedDataDir();

} // namespace cvtest
