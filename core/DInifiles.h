// TDIniFile: the INI file with list-valued keys ("88,85"), read field by field.
#pragma once

#include "platform/rtl/IniFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The bytes of the first Count characters of UTF-8 text, so that a cut never splits a character: the
// cut ReadStrings makes of a raw value longer than MaxLine.
size_t CharacterPrefix(const std::string& Text, size_t Count);

class TDIniFile : public vcl::TIniFile {
public:
    // MaxLine: the longest raw value read, in characters; longer values are cut there, never inside
    // a character (2048 by default, 1024 in the key-layout tools).
    explicit TDIniFile(std::string FileName, int32_t MaxLine = 2048);

    // Field Index (0-based, not trimmed) of the key's comma-separated value; Default when the value
    // has fewer fields. A negative index leaves Value unchanged.
    void ReadStrings(std::string_view Section, std::string_view Ident, std::string& Value, int32_t Index,
                     const std::string& Default);

    // The keys of the section whose names are whole numbers ("-1" counts as no number).
    int32_t CountIntegerKeys(std::string_view Section);
    // The keys of the section; with Erase set a section without keys is erased.
    int32_t CountKeys(std::string_view Section, bool Erase);

    int32_t MaxLine() const { return FMaxLine; }

private:
    int32_t FMaxLine;
};
