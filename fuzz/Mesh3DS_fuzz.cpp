// The 3D Studio reader of the scene library: any bytes are either refused with a reason or give a
// mesh whose face indices all name vertices that exist and whose numbers are finite.
#include "fuzz/support/MeshFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::RunMeshReader(&gls::Read3DS, Data, Size);
    return 0;
}
