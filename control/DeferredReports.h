// TDeferredReports: block-done reports that arrive while the control core hands a block out wait
// until the hand-out has ended, so that the steps follow one another instead of nesting one inside
// the other.
#pragma once

#include <cstdint>

class TDeferredReports {
public:
    // A hand-out begins; hand-outs may nest.
    void Begin() { ++FDepth; }
    // A hand-out ends. After the outermost one, Release gets each held key, lowest first, and
    // nothing is held any more.
    template <class TRelease> void End(TRelease&& Release) {
        if (FDepth > 0) --FDepth;
        if (FDepth > 0 || FHeld == 0) return;
        const uint32_t held = FHeld;
        FHeld = 0;
        for (int32_t key = 0; key < 32; ++key)
            if ((held & (1u << key)) != 0) Release(key);
    }
    // True while a hand-out is under way: a report then is held instead of answered.
    bool Deferring() const { return FDepth > 0; }
    // Holds a report under Key (0 to 31); a key is held once however often it comes.
    void Hold(int32_t Key) { FHeld |= 1u << Key; }
    // Holds a report under Key in place of whatever was held.
    void HoldOnly(int32_t Key) { FHeld = 1u << Key; }

private:
    int32_t FDepth = 0;
    uint32_t FHeld = 0;
};
