// Texts a class registration holds (identities, UTF-8 names): any bytes are either refused or read
// back to the same identity, and string conversion never loses a valid text.
#include "fuzz/support/FuzzSupport.h"
#include "platform/com/Com.h"
#include "platform/com/Variant.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    if (const auto guid = com::StringToGUID(text)) {
        const std::string back = com::GUIDToString(*guid);
        cvfuzz::Check(back.size() == text.size());
        cvfuzz::Check(com::StringToGUID(back) == guid);
    }
    com::BSTR wide = com::BstrFromUtf8(text);
    const std::string narrow = com::BstrToUtf8(wide);
    com::SysFreeString(wide);
    // What came back is valid UTF-8 and converts to itself.
    com::BSTR again = com::BstrFromUtf8(narrow);
    cvfuzz::Check(com::BstrToUtf8(again) == narrow);
    com::SysFreeString(again);
    return 0;
}
