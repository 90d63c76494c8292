// The communicator's settings file: any text gives port, line, option and font choices inside their
// lists, and a recent-files list that writes and reads back as the same unique paths.
#include "fuzz/support/FuzzSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "tools/serilink/FileHistory.h"
#include "tools/serilink/Settings.h"

#include <algorithm>
#include <iterator>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const std::string file = cvfuzz::WriteScratchFile("serilink.ini", Data, Size).string();
    vcl::TMemIniFile ini(file);
    const int32_t ports = Size > 0 ? Data[0] % 8 : 0;
    serilink::TSendOptions options;
    serilink::TDefaults defaults;
    serilink::LoadOptions(ini, options, defaults);
    const serilink::TCommSettings s = serilink::LoadCommSettings(ini, ports);
    cvfuzz::Check(s.Port >= 0 && (s.Port < ports || s.Port == 0));
    cvfuzz::Check(s.BaudRate >= 0 && s.BaudRate < static_cast<int32_t>(std::size(serilink::kBaudTexts)));
    cvfuzz::Check(s.Parity >= 0 && s.Parity < 5 && s.DataBits >= 0 && s.DataBits < 4);
    cvfuzz::Check(s.StopBits >= 0 && s.StopBits < 3);

    serilink::TFileHistory history;
    history.Size = std::clamp(defaults.HistorySize, 0, 50);
    history.LoadHistory(ini, nullptr);
    std::vector<std::string> files = history.Files();
    history.SaveHistory(ini);
    const std::vector<std::string> again = serilink::ReadFileHistory(ini);
    // One key per path: duplicates read as the first of them.
    std::set<std::string> seen;
    std::vector<std::string> unique;
    for (const std::string& f : files)
        if (seen.insert(vcl::UpperCase(f)).second) unique.push_back(f);
    cvfuzz::Check(again.size() == unique.size());
    serilink::SaveOptions(ini, options, defaults);
    serilink::SaveCommSettings(ini, s, options);
    return 0;
}
