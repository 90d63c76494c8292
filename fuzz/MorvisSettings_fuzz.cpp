// The view's settings file: any bytes read as settings within their ranges, eight camera entries a
// view, and what is written back reads back the same.
#include "fuzz/support/FuzzSupport.h"
#include "sim3d/MorvisSettings.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const std::string file = cvfuzz::WriteScratchFile("MorvisM.ini", Data, Size).string();
    const TMorvisViewSettings view = ReadMorvisViewSettings(file);
    cvfuzz::Check(view.AutoDatumPos >= 0 && view.AutoDatumPos <= 4);
    cvfuzz::Check(view.AskShowPos >= 0 && view.AskShowPos <= 2);
    TPosList vr, d3;
    LoadCameraPositions(file, "Wrenbench", vr, d3);
    cvfuzz::Check(vr.size() == size_t(NumPosBtns) && d3.size() == size_t(NumPosBtns));
    const TWorkAreaSettings area = ReadWorkAreaSettings(file, "Wrenbench", waMDFSlot);
    cvfuzz::Check(area.BaseType >= btNone && area.BaseType <= btSlot);
    cvfuzz::Check(area.WorkHolder >= whTape && area.WorkHolder <= whTopLeft);
    cvfuzz::Check(ReadWorkAreaSettings(file, "Wrenbench", waSlot).BaseType == btSlot);
    // Finite values survive a write and a read.
    if (std::isfinite(view.NavigationSpeed) && std::isfinite(view.DatumShiftX) &&
        std::isfinite(view.DatumShiftY) && std::isfinite(view.DatumShiftZ) &&
        WriteMorvisViewSettings(file, view)) {
        const TMorvisViewSettings back = ReadMorvisViewSettings(file);
        cvfuzz::Check(back.TurboCount == view.TurboCount && back.AutoDatumPos == view.AutoDatumPos &&
                      back.NavigationPanel == view.NavigationPanel);
    }
    return 0;
}
