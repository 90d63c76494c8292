// TEditorFormat: an editor window's colour formatting, numbering, padding and line-end settings and
// the keys that keep them in the format file (".NCF", section "EditForm") and in the main INI.
#pragma once

#include "core/data_types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace vcl {
class TCustomIniFile;
class TMemIniFile;
} // namespace vcl

// The twelve token letters, indexed 1 to 12 as every colour table is.
inline constexpr std::array<const char*, 13> TokenLetters = {"",  "G", "M", "T", "F", "S", "X",
                                                             "Y", "Z", "I", "J", "(", "["};

// Style codes of the files: 0 regular, 1 bold, 2 italic, 3 bold and italic.
int32_t StyleCode(TFontStyles Style);
// False (and Style unchanged) for any other code.
bool StyleFromCode(int32_t Code, TFontStyles& Style);

// The INI that holds a format file's keys. When the format file is the main INI, its keys are read
// and written in the copy NetUtil holds in memory, so that no later write of the main INI loses them;
// any other file is read into memory here and written back whole, through a temporary file.
class TFormatIni {
public:
    explicit TFormatIni(const std::string& FileName);
    ~TFormatIni();
    TFormatIni(const TFormatIni&) = delete;
    TFormatIni& operator=(const TFormatIni&) = delete;

    vcl::TCustomIniFile& Ini() { return *FIni; }
    // Writes the keys to disk; false when that fails.
    bool Update();

private:
    std::unique_ptr<vcl::TMemIniFile> FOwn;
    vcl::TCustomIniFile* FIni = nullptr;
};

// The main INI's own path (the default format file); empty without NetUtil.
std::string MainIniFileName();

struct TEditorFormat {
    TCharData CharData;
    int32_t BackgroundColour = 0xFFFFFF;
    bool allow_formatting = true;
    std::string padding, padding_store;
    std::string LineEnd_Store = ";";
    std::string numberS_store = "N";
    int32_t numberstart = 0;
    int32_t numberInc = 1;
    int32_t NumberSize = 0;
    // The editor font as the files keep it.
    std::string FontName;
    int32_t FontSize = 8;
    TFontStyles FontStyle;

    TEditorFormat();
    // set_colours: the background and the three keys of every letter; an unknown style code leaves
    // that letter's style as it was.
    void ReadColours(vcl::TCustomIniFile& Ini);
    // GetFormat without the formatting of the text: the colours, then the numbering, padding and
    // line-end keys with their defaults.
    void Read(vcl::TCustomIniFile& Ini);
    // SetFormat: every key, the colours last.
    void Write(vcl::TCustomIniFile& Ini) const;
    // save_col_data.
    void WriteColours(vcl::TCustomIniFile& Ini) const;
    // The font keys of a format file, when it holds them.
    void ReadFont(vcl::TCustomIniFile& Ini);

    // The background colour dialog's 16 custom colours, keys "ColorA" to "ColorP" (hexadecimal
    // TColor values; white when missing).
    static std::array<uint32_t, 16> ReadCustomColours(vcl::TCustomIniFile& Ini);
    static void WriteCustomColours(vcl::TCustomIniFile& Ini, const std::array<uint32_t, 16>& Colours);
};

inline constexpr const char* EditFormSection = "EditForm";
