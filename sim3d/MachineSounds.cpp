// The view's machine sounds through the platform's sound call.
#include "sim3d/MachineSounds.h"

#include "platform/win/Sound.h"

const char* const MachineSoundModule = ":/sim3d/sounds";

std::string MachineSoundName(TSound Sound) {
    static const char* const names[] = {"",        "CUTTING",  "AXISMOVE",  "AXISSTART",
                                        "AXISEND", "TCMOVEIN", "TCMOVEOUT", "TURRETROT"};
    // The enum value is the index into names, so the two must keep the same order. A value outside
    // the range gives the empty name instead of reading past the table.
    return Sound >= sNone && Sound <= sTurretRot ? names[Sound] : "";
}

bool PlayMachineSound(TSound Sound, bool Loop) {
    const uint32_t flags = Loop ? win::SND_RESOURCE | win::SND_NOSTOP | win::SND_LOOP | win::SND_ASYNC
                                : win::SND_RESOURCE | win::SND_NOWAIT | win::SND_ASYNC;
    return win::PlaySound(MachineSoundName(Sound), MachineSoundModule, flags);
}

void StopMachineSound() {
    win::PlaySound({}, {}, win::SND_NODEFAULT);
}

void AskMachineSound(TSound Sound, bool SoundsOn, TSound& Playing) {
    if (!SoundsOn) {
        StopMachineSound();
        return;
    }
    // A request for "AXISMOVE" while "CUTTING" loops stops the loop and clears Playing here, then
    // starts the new loop at the end.
    if (Sound == sNone || Sound != Playing) {
        StopMachineSound();
        Playing = sNone;
    }
    if (Sound == sNone) return;
    // Playing stays sNone for these, so asking for the same one again stops it and starts it
    // afresh.
    if (Sound == sTCMoveIn || Sound == sTCMoveOut) {
        PlayMachineSound(Sound, false);
        return;
    }
    if (Playing == Sound) return;
    // Playing changes only on a successful start, so after a failure the same request tries again.
    if (PlayMachineSound(Sound, true)) Playing = Sound;
}
