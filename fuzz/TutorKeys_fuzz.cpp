// The tutor keypad's ".keys" file: any file gives a key map whose keys, pressed and released on the
// keypad, either type a virtual key (1 .. 254, with at most one modifier) or send a command number.
#include "control/TutorDriver.h"
#include "fuzz/support/FuzzSupport.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    cvfuzz::CoreApplication();
    TTutorDriver tutor;
    tutor.Load(cvfuzz::WriteScratchFile("Fuzz.keys", Data, Size).string());
    int typed = 0, started = 0, stopped = 0;
    tutor.OnTypeKey = [&](uint16_t key, vclui::TShiftState shift) {
        cvfuzz::Check(key > 0 && key < 255);
        cvfuzz::Check(shift == 0 || shift == vclui::ssShift || shift == vclui::ssAlt ||
                      shift == vclui::ssCtrl);
        ++typed;
    };
    tutor.OnOpsCommand = [&](void*, int32_t command) {
        cvfuzz::Check(command >= 255);
        ++started;
    };
    tutor.OnOpsCommandStop = [&](void*, int32_t) { ++stopped; };
    std::vector<uint8_t> line;
    for (int k = 1; k < 128; ++k) {
        line.push_back(uint8_t(k));
        line.push_back(uint8_t(k | 0x80));
    }
    tutor.DataRecieved(nullptr, line.data(), uint32_t(line.size()));
    cvfuzz::Check(stopped == 127 && typed + started <= 127);
    return 0;
}
