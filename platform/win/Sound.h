// Playing short wave sounds by resource name, with the flags programs pass: asynchronous, looped,
// not stopping a sound that plays, not waiting for a busy device, no default sound. A sound that
// cannot be played (no device, no sound server, no such resource) fails quietly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace win {

enum : uint32_t {
    SND_SYNC = 0x0,
    SND_ASYNC = 0x1,
    SND_NODEFAULT = 0x2,
    SND_LOOP = 0x8,
    SND_NOSTOP = 0x10,
    SND_NOWAIT = 0x2000,
    SND_RESOURCE = 0x40004,
};

// Plays the wave resource Name of Module (a resource folder such as ":/sim3d/sounds"); an empty
// Name stops what plays. True when the sound started (or, for an empty Name, always).
bool PlaySound(const std::string& Name, const std::string& Module, uint32_t Flags);

// Replaces the playing for tests (a recording sink); empty restores the real one. Answers the last.
using TSoundSink = std::function<bool(const std::string& Name, const std::string& Module, uint32_t Flags)>;
TSoundSink SetSoundSink(TSoundSink Sink);

} // namespace win
