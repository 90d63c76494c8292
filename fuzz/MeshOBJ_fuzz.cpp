// The Wavefront OBJ reader of the scene library: any text is either refused with a reason or gives a
// mesh whose face indices all name vertices that exist and whose numbers are finite.
#include "fuzz/support/MeshFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::RunMeshReader(&gls::ReadOBJ, Data, Size);
    return 0;
}
