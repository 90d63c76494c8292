// The kind of a utility's program file from its first bytes (MZ, NE and PE headers).
#include "control/Config_Menu_Tools.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const TExeType type = ExeTypeOfHeader(Data, Size);
    cvfuzz::Check(type >= etUnknown && type <= etWin32Bit);
    cvfuzz::Check(Size >= 2 && Data[0] == 'M' && Data[1] == 'Z' ? type != etUnknown : type == etUnknown);
    return 0;
}
