// Bytes a Trio controller sends over RS232 to the serial driver's protocol thread, in two deliveries
// as a port may hand them over: answers end at the prompt, the status table holds finite values or the
// not-given mark, the position is whole only when the table gave it, and the collected text stays
// bounded.
#include "controllers/ControllerTRIO.h"
#include "fuzz/support/FuzzSupport.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    // One thread for the whole run (a new one costs a start and a join), put back as a new one is
    // before each input: an answer without values clears the table and the guard.
    static TLowLevelTRIO thread;
    thread.Incoming.clear();
    thread.GotReply("TABLEVALUES(0,20,0)");
    thread.TRIOReply.clear();
    thread.zzdata.clear();
    thread.comms = {};
    thread.comms[19] = 1;
    thread.boxNumber = 0;
    thread.idleFlag = true;
    thread.goneIdle = false;
    thread.safe = true;
    thread.WasNotSafe = thread.GoneSafe = false;
    thread.versionInfo.clear();
    const uint32_t half = static_cast<uint32_t>(Size / 2);
    thread.ReceiveData(Data, half);
    thread.ReceiveData(Data + half, static_cast<uint32_t>(Size) - half);
    cvfuzz::Check(thread.Incoming.size() <= 4096);
    cvfuzz::Check(thread.Incoming.find('>') == std::string::npos);
    bool prompt = false;
    for (size_t i = 0; i < Size; ++i)
        prompt = prompt || Data[i] == '>';
    cvfuzz::Check(prompt || thread.TRIOReply.empty());
    for (int i = 0; i < 20; ++i)
        cvfuzz::Check(std::isfinite(thread.Status(i)));
    cvfuzz::Check(thread.HasGuard() == (thread.Status(TGuard) != 9999999));
    cvfuzz::Check(!thread.HasGuard() || thread.safe == (thread.Status(TGuard) != 0));
    for (double v : thread.comms)
        cvfuzz::Check(!std::isnan(v));
    cvfuzz::Check(thread.versionInfo.empty() || thread.versionInfo.starts_with("vn"));
    return 0;
}
