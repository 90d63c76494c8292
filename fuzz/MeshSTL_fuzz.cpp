// The STL reader of the scene library, binary and ASCII: any bytes are either refused with a reason or
// give triangles of finite numbers, never a read past the input.
#include "fuzz/support/MeshFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::RunMeshReader(&gls::ReadSTL, Data, Size);
    return 0;
}
