// The component stream's text form, as a machine model's "Machine.txt" holds it: any text either
// fails with a line number or gives an object that writes back to a text that reads again to the
// same object, and whose binary form reads back to it as well.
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
    const std::vector<uint8_t> bytes = win::WriteComponentStream(root);
    win::TStreamObject read;
    cvfuzz::Check(win::ReadComponentStream(bytes.data(), bytes.size(), read));
    cvfuzz::Check(win::ComponentStreamToText(read) == text);
    return 0;
}
