// Bytes a Mint card sends over RS232, through the host's receiver in every waiting state, and each
// good reply's status record and location value read as the drivers read them.
#include "controllers/MintProtocol.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    if (Size == 0) return 0;
    TMintReceiver rx;
    rx.Status = static_cast<TReceiveStatus>(Data[0] % 4);
    for (size_t i = 1; i < Size; ++i) {
        const TMintByteResult r = rx.Receive(Data[i]);
        cvfuzz::Check(!(r.Ack && r.Nak));
        cvfuzz::Check(!r.Reply || ChecksumOK(r.ReplyText,
                                             Data[i] & 0x80 ? (Data[i] & 1 ? MINT_NAK : MINT_ACK) : Data[i]));
        if (r.Reply) {
            for (int f = TPosX; f <= TXIO3; ++f) {
                (void)MintZZInt(r.ReplyText, static_cast<TzzType>(f));
                (void)MintZZByte(r.ReplyText, static_cast<TzzType>(f));
            }
            (void)MintReplyValue(r.ReplyText.size() > 2 ? r.ReplyText.substr(2) : "", 9e9);
        }
    }
    return 0;
}
