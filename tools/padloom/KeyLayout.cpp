/*
 * Names the keys and control functions of a key layout and moves the layout between memory and an
 * INI file. Ordinary keys are stored under "buttons" by key index, control functions under
 * "Control" by function name with the key index as value. LoadKeyLayout reads the ordinary keys
 * first and then lays the functions over them; SaveKeyLayout writes each key to one of the two
 * sections. The function names therefore serve as file idents, as captions and as the text by
 * which FunctionsOnSeveralKeys finds duplicates. Their order gives the function number, which is
 * also the picture index.
 */
#include "tools/padloom/KeyLayout.h"

#include "core/DInifiles.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/win/FileAccess.h"

#include <filesystem>

#include <map>

namespace {

constexpr const char* kButtons = "buttons";
constexpr const char* kControl = "Control";
// The loader asks for the functions' section in lower case; sections match in any case.
constexpr const char* kControlRead = "control";
// The key-layout tools read at most this much of a value.
constexpr int32_t kMaxLine = 1024;

// Renaming an entry stops existing layout files from matching it, and moving one changes its
// number and so its picture.
const char* const kFunctionNames[kFunctionCount] = {"CycleStart",
                                                    "CycleStop",
                                                    "CyclePause",
                                                    "CycleRewind",
                                                    "JogMode",
                                                    "Cont or Inc Mode",
                                                    "Auto",
                                                    "Trvs",
                                                    "JogX+",
                                                    "JogX-",
                                                    "JogY+",
                                                    "JogY-",
                                                    "JogZ+",
                                                    "JogZ-",
                                                    "Spindle CW",
                                                    "Spindle CCW",
                                                    "Spindle Stop",
                                                    "Coolant Off",
                                                    "Coolant On",
                                                    "HomeX",
                                                    "HomeY",
                                                    "HomeZ",
                                                    "HomeAll",
                                                    "HomeMode",
                                                    "Tool Library",
                                                    "Tooling",
                                                    "Material Offsets",
                                                    "Load CNC",
                                                    "Units",
                                                    "File Menu",
                                                    "Turbo",
                                                    "BlockSkip",
                                                    "SingleBlock",
                                                    "2D Output",
                                                    "3D Output",
                                                    "Compiled Output",
                                                    "PostProcess Output",
                                                    "VR Output",
                                                    "Machine Output",
                                                    "FeedUp",
                                                    "FeedDown",
                                                    "SpeedUp",
                                                    "SpeedDown",
                                                    "Co_ords",
                                                    "Z Offset",
                                                    "Set X Offset",
                                                    "Set Y Offset",
                                                    "Set Z Offset",
                                                    "MDIMode",
                                                    "Mcode"};

// The named keys that are neither digits, letters, numeric-pad keys nor function keys.
const std::map<int32_t, const char*>& NamedKeys() {
    // Windows virtual-key codes. Codes that GetKeyName works out from a range are not listed, so a
    // lookup here is its last step.
    static const std::map<int32_t, const char*> names = {
        {8, "BACKSPACE key"},   {9, "TAB key"},           {12, "CLEAR key"},      {13, "ENTER key"},
        {20, "CAPS LOCK key"},  {27, "ESC key"},          {32, "SPACE BAR"},      {33, "PAGE UP key"},
        {34, "PAGE DOWN key"},  {35, "END key"},          {36, "HOME key"},       {37, "LEFT ARROW key"},
        {38, "UP ARROW key"},   {39, "RIGHT ARROW key"},  {40, "DOWN ARROW key"}, {41, "SELECT key"},
        {43, "EXECUTE key"},    {44, "PRINT SCREEN key"}, {45, "INS key"},        {46, "DEL key"},
        {47, "HELP key"},       {91, "Start Key"},        {106, "Multiply key"},  {107, "Add key"},
        {108, "Separator key"}, {109, "Subtract key"},    {110, "Decimal key"},   {111, "Divide key"},
        {144, "NUM LOCK key"},  {145, "SCROLL LOCK key"}};
    return names;
}

// The modifier as the file writes it: "0" Shift, "1" Alt, "2" Ctrl, "" none.
std::string ModifierText(uint8_t modifier) {
    switch (modifier) {
    case kModShift:
        return "0";
    case kModAlt:
        return "1";
    case kModCtrl:
        return "2";
    default:
        return "";
    }
}

// The inverse of ModifierText; the two must change together. Any other text, an empty one
// included, means no modifier.
uint8_t ModifierOfText(const std::string& text) {
    if (text == "0") return kModShift;
    if (text == "1") return kModAlt;
    if (text == "2") return kModCtrl;
    return kModNone;
}

} // namespace

// Eight keys make a column, counted from the bottom up: index 0 is in row 7, index 7 in row 0, and
// index 8 starts the next column at row 7.
int32_t KeyRow(int32_t Index) {
    return 7 - Index % 8;
}

int32_t KeyColumn(int32_t Index) {
    const int32_t c = Index / 8;
    // Columns 6 to 12 run in the opposite direction and are mirrored about 9: index 48 gives 6,
    // which becomes 12, and 12 becomes 6. Other columns keep their number.
    return c >= 6 && c <= 12 ? 18 - c : c;
}

// Digits and letters are their own character codes, so 65 gives "A key". The numeric pad and the
// function keys are counted from the start of their range: 96 is "Numeric 0 key", 112 is "F1 key"
// and 135 is "F24 key". An unknown code gives an empty string.
std::string GetKeyName(int32_t Code) {
    if (Code >= '0' && Code <= '9') return std::string(1, static_cast<char>(Code)) + " key";
    if (Code >= 'A' && Code <= 'Z') return std::string(1, static_cast<char>(Code)) + " key";
    if (Code >= 96 && Code <= 105) return "Numeric " + std::to_string(Code - 96) + " key";
    if (Code >= 112 && Code <= 135) return "F" + std::to_string(Code - 111) + " key";
    const auto it = NamedKeys().find(Code);
    return it == NamedKeys().end() ? std::string() : it->second;
}

std::string GetControlFunctionName(int32_t Number) {
    return Number >= 0 && Number < kFunctionCount ? kFunctionNames[Number] : "";
}

// Used for the caption only. The file stores the modifier as a field of its own, so the prefix
// must not get into KeyText.
std::string ModifierPrefix(uint8_t Modifier) {
    switch (Modifier) {
    case kModShift:
        return "SHIFT- ";
    case kModAlt:
        return "ALT- ";
    case kModCtrl:
        return "CTRL- ";
    default:
        return "";
    }
}

void ClearKey(TKeyData& Key) {
    // Assigning a new value resets every field, including any added to the type later.
    Key = TKeyData();
}

// Works in two passes over the same file. The order matters: the first clears Control on each key,
// and the second sets it on those that carry a function.
void LoadKeyLayout(const std::string& FileName, TKeyLayout& Keys) {
    TDIniFile ini(FileName, kMaxLine);
    for (int32_t i = 0; i < kKeyCount; ++i) {
        const std::string ident = std::to_string(i);
        std::string code, modifier, text;
        // Three fields of one value, in the order SaveKeyLayout writes them: key code, modifier,
        // text.
        ini.ReadStrings(kButtons, ident, code, 0, "0");
        ini.ReadStrings(kButtons, ident, modifier, 1, "");
        ini.ReadStrings(kButtons, ident, text, 2, "");
        TKeyData& key = Keys[i];
        key.Modifier = ModifierOfText(modifier);
        // Only the low eight bits are kept, so 321 becomes 65. Text that is not a number gives 0.
        key.KeyCode = static_cast<uint8_t>(vcl::StrToIntDef(code, 0) & 0xFF);
        key.Control = false;
        // A key without its own text is shown by the name of its code.
        if (text.empty()) text = GetKeyName(key.KeyCode);
        if (!text.empty()) {
            key.Caption = ModifierPrefix(key.Modifier) + text;
            key.KeyText = text;
        }
    }
    for (int32_t j = 0; j < kFunctionCount; ++j) {
        const std::string name = kFunctionNames[j];
        // A function that the file does not mention is left off the keys.
        if (!ini.ValueExists(kControlRead, name)) continue;
        const int32_t index = vcl::StrToIntDef(ini.ReadString(kControlRead, name, ""), 0);
        // Checked before use as an index; an entry that points outside the layout is ignored.
        if (index < 0 || index >= kKeyCount) continue;
        TKeyData& key = Keys[index];
        key.Control = true;
        // KeyText gets the table's spelling, which SaveKeyLayout later writes as the ident. If two
        // functions name the same key, the one with the higher number stays.
        key.KeyText = name;
        key.Caption = name;
        key.Picture = j;
    }
}

// Both permission checks come before the INI object is made, so a refused save leaves the file as
// it was. On failure Error holds the reason.
bool SaveKeyLayout(const std::string& FileName, const TKeyLayout& Keys, std::string& Error) {
    // A folder or file the user keeps read-only is not written, even by a program running as root.
    std::error_code ec;
    // A bare file name has no parent path; making it absolute first gives the folder check a real
    // folder.
    const std::filesystem::path target = std::filesystem::absolute(FileName, ec);
    const std::string folder = target.parent_path().string();
    if (!win::UserMayCreateIn(folder)) {
        Error = "the folder " + folder + " cannot be written";
        return false;
    }
    // A file that does not exist yet is no obstacle, as the folder check has already covered
    // creating it.
    if (std::filesystem::exists(target, ec) && !win::UserMayWrite(target.string())) {
        Error = "the file is read-only";
        return false;
    }
    vcl::TMemIniFile ini(FileName);
    // Entries of the old file are dropped; otherwise a function taken off its key would still be
    // found at the next load.
    ini.Clear();
    int32_t counter = 0;
    for (int32_t i = 0; i < kKeyCount; ++i) {
        // Falls below zero at index 0 and then at every eighth key, which puts an empty "Column"
        // entry before each group. The loader does not read these; index 48 gets "Column12"
        // through the mirroring in KeyColumn.
        if (--counter < 0) {
            counter = 7;
            ini.WriteString(kButtons, "Column" + std::to_string(KeyColumn(i)), "");
        }
        const TKeyData& key = Keys[i];
        // The function name is the ident, so the section has room for one key per function.
        // FunctionsOnSeveralKeys finds the layouts that need more.
        if (key.Control)
            ini.WriteString(kControl, key.KeyText, std::to_string(i));
        else {
            // Code 65 with Ctrl and the text "A key" gives "65,2,A key". Without a modifier the
            // middle field stays empty but keeps its comma, so the text remains the third field.
            std::string value =
                std::to_string(key.KeyCode) + "," + ModifierText(key.Modifier) + "," + key.KeyText;
            // The loader reads no more of a value than this; what it would cut off is not written, so
            // the file reads back as it was saved.
            value.resize(CharacterPrefix(value, kMaxLine));
            ini.WriteString(kButtons, std::to_string(i), value);
        }
    }
    // Until this call the changes are only in memory; its result decides whether the save
    // succeeded.
    if (ini.UpdateFile()) return true;
    Error = ini.LastError();
    return false;
}

// Goes through all keys once per function, so the result is in function order with key indexes
// ascending. A function on keys 3 and 20 gives one entry with {3, 20}; one used once or not at all
// gives none.
std::vector<TFunctionOnKeys> FunctionsOnSeveralKeys(const TKeyLayout& Keys) {
    std::vector<TFunctionOnKeys> found;
    for (int32_t j = 0; j < kFunctionCount; ++j) {
        TFunctionOnKeys entry{kFunctionNames[j], {}};
        for (int32_t i = 0; i < kKeyCount; ++i)
            if (Keys[i].Control && vcl::SameText(Keys[i].KeyText, entry.Name)) entry.Keys.push_back(i);
        if (entry.Keys.size() > 1) found.push_back(std::move(entry));
    }
    return found;
}
