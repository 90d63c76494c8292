// A main settings store for tests of the 3D view's windows (kept apart so that the view's own types
// never meet core's of the same names).
#pragma once

#include <memory>
#include <string>

namespace cvtest {

// Creates the program's main INI store under the test root and sets NetUtil; the destructor clears it.
class MainSettingsFixture {
public:
    MainSettingsFixture();
    ~MainSettingsFixture();
    // The main INI's path (it exists once the store has been saved).
    std::string MainIni() const;
    // A key of the main INI as stored on disk.
    std::string ReadBack(const std::string& section, const std::string& key) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace cvtest
