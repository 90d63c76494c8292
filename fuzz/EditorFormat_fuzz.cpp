// An editor format file (".NCF") read as the editor window reads it: every key of "EditForm" and the
// background dialog's custom colours. No file may crash the reader, give a style outside the four
// the files can hold, or a custom colour outside the colour range; written back and read again it
// gives the same settings.
#include "editors/EditorFormat.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/rtl/IniFiles.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const std::filesystem::path path = cvfuzz::WriteScratchFile("FORMAT.NCF", Data, Size);
    TEditorFormat format;
    vcl::TMemIniFile ini(path.string());
    format.Read(ini);
    format.ReadFont(ini);
    for (int i = 1; i <= 12; ++i)
        cvfuzz::Check(StyleCode(format.CharData.Styles[i]) >= 0 && StyleCode(format.CharData.Styles[i]) <= 3);
    for (uint32_t colour : TEditorFormat::ReadCustomColours(ini))
        cvfuzz::Check(colour <= 0xFFFFFF);

    // Written into a fresh file and read back, the settings come back as they were.
    vcl::TMemIniFile out((path.parent_path() / "AGAIN.NCF").string());
    format.Write(out);
    TEditorFormat again;
    again.Read(out);
    cvfuzz::Check(again.LineEnd_Store == format.LineEnd_Store || format.LineEnd_Store.empty());
    cvfuzz::Check(again.numberInc == format.numberInc && again.NumberSize == format.NumberSize);
    cvfuzz::Check(again.allow_formatting == format.allow_formatting);
    for (int i = 1; i <= 12; ++i) {
        cvfuzz::Check(again.CharData.colours[i] == format.CharData.colours[i]);
        cvfuzz::Check(StyleCode(again.CharData.Styles[i]) == StyleCode(format.CharData.Styles[i]));
    }
    return 0;
}
