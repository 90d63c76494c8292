#include "core/DInifiles.h"

TDIniFile::TDIniFile(std::string FileName, int32_t MaxLine)
    : vcl::TIniFile(std::move(FileName)), FMaxLine(MaxLine > 0 ? MaxLine : 1) {}

void TDIniFile::ReadStrings(std::string_view Section, std::string_view Ident, std::string& Value,
                            int32_t Index, const std::string& Default) {
    if (Index < 0) return;
    std::string raw = ReadString(Section, Ident, "");
    if (raw.size() > static_cast<size_t>(FMaxLine)) raw.resize(static_cast<size_t>(FMaxLine));
    size_t start = 0;
    for (int32_t field = 0;; ++field) {
        const size_t comma = raw.find(',', start);
        if (field == Index) {
            // A missing key has no fields at all.
            if (raw.empty() && !ValueExists(Section, Ident)) break;
            Value = raw.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            return;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    Value = Default;
}
