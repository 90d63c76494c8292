// What every fuzz target needs around its entry point: a private CUTVANE_ROOT, dialogs that answer
// themselves, and the input as text or as a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace cvfuzz {

// Once per process: a temporary CUTVANE_ROOT (and XDG folders in it), removed at exit, and a dialog
// responder that answers OK to every dialog, so that an input never waits for a user. Every entry
// point calls it first; later calls do nothing.
void Setup();

// Once per process: a QCoreApplication, for readers whose objects hold timers or sockets.
void CoreApplication();

// The input bytes as a string.
std::string Text(const uint8_t* Data, size_t Size);

// Writes the input to a file of that name in a scratch folder under the root (replacing the last
// one) and returns its path.
std::filesystem::path WriteScratchFile(const std::string& Name, const uint8_t* Data, size_t Size);

// Number of dialogs answered since the start, for targets that check a reader stays silent.
long DialogsShown();

// A property every input must keep: a broken one aborts, which the fuzzer and the regression runner
// both report as a finding.
inline void Check(bool condition) {
    if (!condition) std::abort();
}

} // namespace cvfuzz
