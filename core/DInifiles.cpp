/*
 * Reads comma-separated key values one field at a time and counts the keys of a section, on top of
 * the base INI class. A raw value is fetched whole, cut to the character limit set at
 * construction, then scanned from comma to comma up to the wanted field.
 */
#include "core/DInifiles.h"

#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"

size_t CharacterPrefix(const std::string& Text, size_t Count) {
    size_t characters = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted. For "aéb" with
        // Count 2 the second byte of "é" is skipped and the result is 3, the offset of "b".
        if ((static_cast<unsigned char>(Text[i]) & 0xC0) == 0x80) continue;
        if (characters == Count) return i;
        ++characters;
    }
    return Text.size();
}

// A limit of zero or less becomes 1, so the later cast to size_t cannot wrap to a huge number.
TDIniFile::TDIniFile(std::string FileName, int32_t MaxLine)
    : vcl::TIniFile(std::move(FileName)), FMaxLine(MaxLine > 0 ? MaxLine : 1) {}

void TDIniFile::ReadStrings(std::string_view Section, std::string_view Ident, std::string& Value,
                            int32_t Index, const std::string& Default) {
    if (Index < 0) return;
    std::string raw = ReadString(Section, Ident, "");
    raw.resize(CharacterPrefix(raw, static_cast<size_t>(FMaxLine)));
    size_t start = 0;
    for (int32_t field = 0;; ++field) {
        const size_t comma = raw.find(',', start);
        // For "88,85" and Index 1 the second pass starts at offset 3, finds no comma and takes
        // "85". An empty field between two commas still counts as a field and yields "".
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

int32_t TDIniFile::CountIntegerKeys(std::string_view Section) {
    vcl::TStringList keys;
    ReadSection(Section, keys);
    int32_t count = 0;
    for (int i = 0; i < keys.Count(); ++i) {
        // -1 is the "not a number" answer of the conversion, so a key of that name is none.
        const int32_t n = vcl::StrToIntDef(keys[i], -1);
        if (n != -1) ++count;
    }
    return count;
}

int32_t TDIniFile::CountKeys(std::string_view Section, bool Erase) {
    vcl::TStringList keys;
    ReadSection(Section, keys);
    if (Erase && keys.Count() == 0) EraseSection(Section);
    return keys.Count();
}
