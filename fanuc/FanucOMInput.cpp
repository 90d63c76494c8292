#include "fanuc/FanucOMInput.h"

#include "core/DOpenPicDlg.h"
#include "fanuc/FanucMemory.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/NumberText.h"

bool TFanucOMInput::LoadFile(std::string& FileName) {
    if (vcl::FileExists(theScreen->FFileName)) OpenDialog->FileName = "*.fnc";
    const bool loaded = TFanuc21Input::LoadFile(FileName);
    if (loaded && OnOpened) OnOpened(this);
    return loaded;
}

std::string TFanucOMInput::GetLineNumber(int32_t Number) {
    const vcl::TStringList& lines = MDIMode ? theScreen->MDIProg : theScreen->MainProg;
    if (Number < 0 || Number >= lines.Count()) return std::string();
    return lines[Number];
}

int32_t TFanucOMInput::ProgramNumber() {
    vcl::TStringList tokens;
    ParseLine(GetLineNumber(0), tokens);
    if (tokens.Count() == 0) return 0;
    const std::string& first = tokens[0];
    const size_t o = first.find('O');
    // In "O0123" the text from index 1 gives 123; text that is no number gives 0.
    return o == std::string::npos ? 0 : vcl::StrToIntDef(first.substr(o + 1), 0);
}
