// Bytes on the machine finder's serial line as its protocol thread collects them, in deliveries of any
// size: only text is kept (an STX starts the answer again), an ETX waits for the checksum, an ACK
// ends the wait, and a NAK reports the link timed out with its text.
#include "controllers/CommThread.h"
#include "fuzz/support/FuzzSupport.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    cvfuzz::CoreApplication();
    if (Size < 1) return 0;
    const size_t piece = Data[0] % 32 + 1;
    const uint8_t* bytes = Data + 1;
    const size_t n = Size - 1;
    // One thread for the whole run (a new one costs a start and a join), its receive state put back
    // as a new one has it before each input.
    static TCommThread thread(true);
    static int notices = 0;
    thread.OnError() = [](void*) { ++notices; };
    notices = 0;
    thread.InComing.clear();
    thread.CommStatus = cUnknown;
    thread.StatusText.clear();
    thread.ComPossiblyInUse = -1;
    thread.ReceiveStatus = rsWaitQuery;
    for (size_t at = 0; at < n; at += piece)
        thread.ReceiveData(bytes + at, static_cast<uint32_t>(std::min(piece, n - at)));

    const std::string text = thread.Received();
    const auto* stx =
        std::find(std::make_reverse_iterator(bytes + n), std::make_reverse_iterator(bytes), 2).base();
    cvfuzz::Check(text.size() == static_cast<size_t>(std::count_if(
                                     stx, bytes + n, [](uint8_t c) { return c >= 0x20 && c < 0x7F; })));
    cvfuzz::Check(std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; }));
    const bool nak = std::find(bytes, bytes + n, 0x15) != bytes + n;
    cvfuzz::Check(nak == (thread.Status() == cTimedOut));
    cvfuzz::Check(!nak || (notices > 0 && thread.StatusText == "Timed out waiting for reply"));
    const auto last = std::find_if(std::make_reverse_iterator(bytes + n), std::make_reverse_iterator(bytes),
                                   [](uint8_t c) { return c == 3 || c == 6; });
    if (last == std::make_reverse_iterator(bytes))
        cvfuzz::Check(thread.ReceiveStatus == rsWaitQuery);
    else
        cvfuzz::Check(thread.ReceiveStatus == (*last == 3 ? rsWaitChecksum : rsIdle));
    return 0;
}
