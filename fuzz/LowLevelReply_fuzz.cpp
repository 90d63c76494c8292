// Bytes a Mint card sends to the older serial thread (control types 5, 0 and 6): through the host's
// receiver, waiting for a query's reply or an instruction's answer in turn as the thread does, and
// each good reply taken by its tag: the text after the tag is kept whole, a status record is idle
// only when its three idle fields read 1, and a location's value names a location only when it has
// an integer part.
#include "controllers/LowLevel.h"
#include "fuzz/support/FuzzSupport.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    if (Size == 0) return 0;
    // Each bit of the first byte says whether the next frame the thread sends is a query.
    const uint8_t queries = Data[0];
    int frame = 0;
    TMintReceiver rx;
    auto next = [&] { rx.Status = (queries >> (frame++ % 8)) & 1 ? rsWaitQuery : rsWaitAck; };
    next();
    for (size_t i = 1; i < Size; ++i) {
        const TMintByteResult r = rx.Receive(Data[i]);
        if (r.Reply) {
            const TLowLevelReply reply = ReadLowLevelReply(r.ReplyText);
            const std::string tag = r.ReplyText.substr(0, 2);
            cvfuzz::Check((reply.Tag == rtOther) ==
                          (tag != "zz" && tag != "mb" && tag != "er" && tag != "vn"));
            cvfuzz::Check(reply.Tag == rtOther ? reply.Data.empty() : tag + reply.Data == r.ReplyText);
            if (reply.AllIdle)
                cvfuzz::Check(reply.Tag == rtStatus && MintZZInt(reply.Data, TIdleX) == 1 &&
                              MintZZInt(reply.Data, TIdleY) == 1 && MintZZInt(reply.Data, TIdleZ) == 1);
            if (reply.Tag == rtStatus)
                for (int f = TPosX; f <= TXIO3; ++f)
                    (void)MintZZInt(reply.Data, static_cast<TzzType>(f));
            if (reply.Tag == rtMailBox) {
                const double value = MintReplyValue(reply.Data, 0);
                cvfuzz::Check(std::isfinite(value));
                if (const std::optional<int32_t> named = MintNamedLocation(value))
                    cvfuzz::Check(*named == std::trunc(value));
                else
                    cvfuzz::Check(std::abs(value) >= 2147483648.0);
            }
        }
        if (r.Ack || r.Reply) next();
    }
    return 0;
}
