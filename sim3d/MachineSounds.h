// The view's machine sounds: seven wave recordings compiled into the program, played through the
// platform's sound call.
#pragma once

#include "sim3d/MorvisTypes.h"

#include <string>

// The resource folder the sounds live in.
extern const char* const MachineSoundModule;
// The resource name of a sound (empty for sNone).
std::string MachineSoundName(TSound Sound);
// Plays a sound looped or once, asynchronously; true when it started.
bool PlayMachineSound(TSound Sound, bool Loop);
void StopMachineSound();
// The view's sound hook: with the sounds off everything stops; a looped sound that already plays
// goes on, any other request stops it first; the tool changer's sounds play once. Playing is the
// looped sound that plays (sNone when none does, or when starting one failed).
void AskMachineSound(TSound Sound, bool SoundsOn, TSound& Playing);
