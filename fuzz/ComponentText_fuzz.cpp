// The component stream's text form, as a machine model's "Machine.txt" holds it: any text either
// fails with a line number or gives an object that writes back to a text that reads again to the
// same object, and whose binary form reads back and writes again to the same bytes.
#include "fuzz/support/FuzzSupport.h"
#include "platform/win/ComponentStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    win::TStreamObject root;
    std::string error;
    if (!win::ParseComponentText(cvfuzz::Text(Data, Size), root, &error)) {
        cvfuzz::Check(error.rfind("line ", 0) == 0);
        return 0;
    }
    const std::string text = win::ComponentStreamToText(root);
    win::TStreamObject again;
    cvfuzz::Check(win::ParseComponentText(text, again));
    cvfuzz::Check(win::ComponentStreamToText(again) == text);
    // The binary form narrows a single ("0.7s") to its four bytes, so the text of what it reads back
    // may differ; the bytes it writes again may not.
    const std::vector<uint8_t> bytes = win::WriteComponentStream(root);
    win::TStreamObject read;
    cvfuzz::Check(win::ReadComponentStream(bytes.data(), bytes.size(), read));
    cvfuzz::Check(win::WriteComponentStream(read) == bytes);
    return 0;
}
