// The keyboard editor's key-layout file: any text gives keys whose pictures, captions and functions
// agree, and a layout that once saved and read back saves and reads back the same.
#include "fuzz/support/FuzzSupport.h"
#include "tools/padloom/KeyLayout.h"

#include <string>

namespace {

void CheckKeys(const TKeyLayout& keys) {
    for (const TKeyData& key : keys) {
        if (key.Control) {
            // The range check comes first because the next line hands Picture to
            // GetControlFunctionName.
            cvfuzz::Check(key.Picture >= 0 && key.Picture < kFunctionCount);
            cvfuzz::Check(key.KeyText == GetControlFunctionName(key.Picture) && key.Caption == key.KeyText);
        } else {
            cvfuzz::Check(key.Picture == -1);
            cvfuzz::Check(key.Caption.empty() == key.KeyText.empty());
            // A key without text passes here whatever its Modifier, since the line above already
            // requires its caption to be empty: a modifier prefix may not stand alone as a
            // caption.
            cvfuzz::Check(key.KeyText.empty() || key.Caption == ModifierPrefix(key.Modifier) + key.KeyText);
            cvfuzz::Check(key.KeyText.find(',') == std::string::npos);
        }
        cvfuzz::Check(key.Modifier == kModNone || key.Modifier == kModShift || key.Modifier == kModAlt ||
                      key.Modifier == kModCtrl);
    }
}

// A failed save aborts here, while a bad read shows only in the layout returned.
TKeyLayout SavedAndRead(const TKeyLayout& keys, const std::string& file) {
    std::string error;
    cvfuzz::Check(SaveKeyLayout(file, keys, error));
    TKeyLayout again;
    LoadKeyLayout(file, again);
    return again;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const std::string input = cvfuzz::WriteScratchFile("input.keys", Data, Size).string();
    TKeyLayout keys;
    LoadKeyLayout(input, keys);
    CheckKeys(keys);
    const std::string saved = input + ".saved.keys";
    const TKeyLayout once = SavedAndRead(keys, saved);
    CheckKeys(once);
    // The second save may overwrite the file because once is already in memory. The first layout
    // is not compared with once, so the first save may normalise what odd text gave; only the
    // second round must change nothing.
    cvfuzz::Check(SavedAndRead(once, saved) == once);
    return 0;
}
