// The control's machine sounds through the platform's sound call.
#include "activex/MorvisSounds.h"

#include "platform/win/Sound.h"

namespace activex {

// Maps a TSound to a resource name and passes it, with this folder, to the platform's sound call;
// loop and one-shot requests differ in their flags.
const char* const SoundModule = ":/MorvisXM/sounds";

std::string SoundName(TSound Sound) {
    static const char* const names[] = {"",        "CUTTING",  "AXISMOVE",  "AXISSTART",
                                        "AXISEND", "TCMOVEIN", "TCMOVEOUT", "TURRETROT"};
    // The table follows the order of TSound from sNone at index 0; a value outside it gives an
    // empty name.
    return Sound >= sNone && Sound <= sTurretRot ? names[Sound] : "";
}

bool PlayMachineSound(TSound Sound, bool Loop) {
    const uint32_t flags = Loop ? win::SND_RESOURCE | win::SND_NOSTOP | win::SND_LOOP | win::SND_ASYNC
                                : win::SND_RESOURCE | win::SND_NOWAIT | win::SND_ASYNC;
    return win::PlaySound(SoundName(Sound), SoundModule, flags);
}

void StopMachineSound() {
    win::PlaySound({}, {}, win::SND_NODEFAULT);
}

} // namespace activex
