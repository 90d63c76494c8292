// The JPEG texture decoder of the scene library: any bytes are either refused with a reason or give a
// picture whose pixel buffer matches its size.
#include "fuzz/support/FuzzSupport.h"
#include "platform/scene/Material.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    std::vector<uint8_t> bytes(Data, Data + Size);
    gls::TGLImage image;
    std::string error;
    if (!gls::DecodeJPEG(bytes.data(), bytes.size(), image, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (image.Pixels.size() != size_t(image.Width) * image.Height * 4) std::abort();
    return 0;
}
