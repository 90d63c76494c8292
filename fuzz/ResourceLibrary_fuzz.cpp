// Machine model libraries as data: the PE resource directory and the component streams in it. Any
// bytes are read or refused with a reason, never read past the input, looped over or allowed to
// claim more memory than the input can describe.
#include "fuzz/support/FuzzSupport.h"
#include "platform/win/ComponentStream.h"
#include "platform/win/PEResources.h"

#include <cstdlib>

namespace {

void ReadStream(const uint8_t* data, size_t size) {
    win::TStreamObject root;
    std::string error;
    if (!win::ReadComponentStream(data, size, root, &error)) {
        if (error.empty()) std::abort();
        return;
    }
    // What was read can be written and read again.
    const auto bytes = win::WriteComponentStream(root);
    win::TStreamObject again;
    if (!win::ReadComponentStream(bytes.data(), bytes.size(), again, &error)) std::abort();
    (void)win::ComponentStreamToText(root);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    win::TResourceLibrary lib;
    std::string error;
    if (lib.Load(std::vector<uint8_t>(Data, Data + Size), &error)) {
        for (const auto& e : lib.Entries())
            if (e.Type.Matches(win::RT_RCDATA)) ReadStream(e.Data.data(), e.Data.size());
    } else if (error.empty()) {
        std::abort();
    }
    ReadStream(Data, Size);
    return 0;
}
