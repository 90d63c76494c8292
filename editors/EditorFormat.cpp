/*
 * Moves an editor's format settings between a TEditorFormat and the keys of one INI section. A
 * TFormatIni picks the store for a file name, either the one NetUtil holds for the main INI or one
 * of its own. A caller passes its Ini() to the read or write methods and then calls Update() to
 * put written keys on disk. Read takes in the colours but not the font, which needs ReadFont,
 * while Write stores both. The colour tables use indexes 1 to 12, so slot 0 stays unused.
 */
#include "editors/EditorFormat.h"

#include "core/NetUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"

#include <cstdio>

// Bold adds 1 and italic adds 2, so bold italic gives 3; other style flags are dropped.
int32_t StyleCode(TFontStyles Style) {
    return (Style[fsBold] ? 1 : 0) + (Style[fsItalic] ? 2 : 0);
}

bool StyleFromCode(int32_t Code, TFontStyles& Style) {
    // The range is tested before reset(), which is what leaves Style untouched on a bad code.
    if (Code < 0 || Code > 3) return false;
    Style.reset();
    Style[fsBold] = (Code & 1) != 0;
    Style[fsItalic] = (Code & 2) != 0;
    return true;
}

std::string MainIniFileName() {
    return NetUtil != nullptr ? NetUtil->get_EXE_INI() : std::string();
}

TFormatIni::TFormatIni(const std::string& FileName) {
    // Until its first save the store may still carry the name of the INI beside the program.
    const bool main = NetUtil != nullptr && NetUtil->MainIni && !FileName.empty() &&
                      (FileName == MainIniFileName() || FileName == NetUtil->MainIni->FileName());
    if (main) {
        // Borrowed from NetUtil, not owned. FOwn stays null, and Update() tells the two cases
        // apart by that.
        FIni = NetUtil->MainIni.get();
    } else {
        FOwn = std::make_unique<vcl::TMemIniFile>(FileName);
        FIni = FOwn.get();
    }
}

TFormatIni::~TFormatIni() = default;

bool TFormatIni::Update() {
    if (FOwn) return FOwn->UpdateFile();
    // The settings module writes its store to the main INI (and warns once when it cannot).
    NetUtil->UpdateMemINI();
    return NetUtil->CanWriteToIni;
}

namespace {

// Key(1, " Colour") gives "Token G Colour"; the blank before the last word has to come with what.
std::string Key(int letter, const char* what) {
    return std::string("Token ") + TokenLetters[static_cast<size_t>(letter)] + what;
}

} // namespace

TEditorFormat::TEditorFormat() {
    for (int i = 1; i <= 12; ++i) {
        CharData.colours[i] = 0;
        CharData.backcolours[i] = 0xFFFFFF;
    }
}

void TEditorFormat::ReadColours(vcl::TCustomIniFile& Ini) {
    BackgroundColour = Ini.ReadInteger(EditFormSection, "background colour", 16777215);
    for (int i = 1; i <= 12; ++i) {
        CharData.colours[i] = Ini.ReadInteger(EditFormSection, Key(i, " Colour"), 0);
        CharData.backcolours[i] = Ini.ReadInteger(EditFormSection, Key(i, " BackColour"), 16777215);
        // A missing key reads as 0 and so sets the regular style; a code such as 7 keeps the style
        // already there.
        StyleFromCode(Ini.ReadInteger(EditFormSection, Key(i, " Style"), 0), CharData.Styles[i]);
    }
}

void TEditorFormat::Read(vcl::TCustomIniFile& Ini) {
    ReadColours(Ini);
    padding.clear();
    numberstart = Ini.ReadInteger(EditFormSection, "numberstart", 0);
    padding_store = Ini.ReadString(EditFormSection, "padding", "SPACE");
    // The word SPACE stands in the file for a single blank; Write makes the opposite change.
    if (padding_store == "SPACE") padding_store = " ";
    LineEnd_Store = Ini.ReadString(EditFormSection, "LineEnd", ";");
    numberS_store = Ini.ReadString(EditFormSection, "NumberString", "N");
    numberInc = Ini.ReadInteger(EditFormSection, "numberInc", 1);
    NumberSize = Ini.ReadInteger(EditFormSection, "NumberSize", 0);
    allow_formatting = Ini.ReadBool(EditFormSection, "formatting", true);
    padding = padding_store;
}

void TEditorFormat::Write(vcl::TCustomIniFile& Ini) const {
    Ini.WriteString(EditFormSection, "padding", padding_store == " " ? std::string("SPACE") : padding_store);
    Ini.WriteString(EditFormSection, "LineEnd", LineEnd_Store);
    Ini.WriteString(EditFormSection, "NumberString", numberS_store);
    Ini.WriteInteger(EditFormSection, "numberstart", numberstart);
    Ini.WriteInteger(EditFormSection, "numberInc", numberInc);
    Ini.WriteInteger(EditFormSection, "NumberSize", NumberSize);
    Ini.WriteBool(EditFormSection, "formatting", allow_formatting);
    Ini.WriteInteger(EditFormSection, "Font size", FontSize);
    Ini.WriteString(EditFormSection, "Font name", FontName);
    WriteColours(Ini);
}

void TEditorFormat::WriteColours(vcl::TCustomIniFile& Ini) const {
    Ini.WriteInteger(EditFormSection, "background colour", BackgroundColour);
    for (int i = 1; i <= 12; ++i) {
        Ini.WriteInteger(EditFormSection, Key(i, " Colour"), CharData.colours[i]);
        Ini.WriteInteger(EditFormSection, Key(i, " BackColour"), CharData.backcolours[i]);
        Ini.WriteInteger(EditFormSection, Key(i, " Style"), StyleCode(CharData.Styles[i]));
    }
}

void TEditorFormat::ReadFont(vcl::TCustomIniFile& Ini) {
    // The present values serve as defaults, so a file without font keys changes nothing.
    FontSize = Ini.ReadInteger(EditFormSection, "Font size", FontSize);
    FontName = Ini.ReadString(EditFormSection, "Font name", FontName);
}

std::array<uint32_t, 16> TEditorFormat::ReadCustomColours(vcl::TCustomIniFile& Ini) {
    std::array<uint32_t, 16> colours{};
    for (size_t i = 0; i < colours.size(); ++i) {
        const std::string key = std::string("Color") + static_cast<char>('A' + i);
        const std::string text = Ini.ReadString(EditFormSection, key, "FFFFFF");
        unsigned value = 0xFFFFFF;
        // Text that does not start with a hexadecimal number counts as white. The mask below keeps
        // 24 bits: "1FF0000" becomes FF0000.
        if (std::sscanf(text.c_str(), "%x", &value) != 1) value = 0xFFFFFF;
        colours[i] = value & 0xFFFFFF;
    }
    return colours;
}

void TEditorFormat::WriteCustomColours(vcl::TCustomIniFile& Ini, const std::array<uint32_t, 16>& Colours) {
    for (size_t i = 0; i < Colours.size(); ++i) {
        char text[16];
        // Six digits with leading zeros, so 255 is stored as "0000FF".
        std::snprintf(text, sizeof text, "%06X", Colours[i] & 0xFFFFFF);
        Ini.WriteString(EditFormSection, std::string("Color") + static_cast<char>('A' + i), text);
    }
}
