// The control's machine sounds: seven wave recordings compiled into the component.
#pragma once

#include "sim3d/MorvisTypes.h"

#include <string>

namespace activex {

// The resource folder the sounds live in.
extern const char* const SoundModule;
// The resource name of a sound (empty for sNone).
std::string SoundName(TSound Sound);
// Plays a sound looped or once, asynchronously; true when it started.
bool PlayMachineSound(TSound Sound, bool Loop);
void StopMachineSound();

} // namespace activex
