// The machine keyboard's key layout without a window: the 112 keys, where each stands, the PC key
// and control-function names, and the ".keys" file that holds a layout.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kKeyCount = 112;
inline constexpr int32_t kKeyRows = 8;
inline constexpr int32_t kKeyColumns = 14;
inline constexpr int32_t kFunctionCount = 50;

// Modifier flags of a key in memory.
inline constexpr uint8_t kModNone = 0;
inline constexpr uint8_t kModShift = 1;
inline constexpr uint8_t kModAlt = 2;
inline constexpr uint8_t kModCtrl = 4;

// What one key does: a PC key with its modifier, or a control function (Control set, KeyText the
// function's name, Picture its number), or nothing.
struct TKeyData {
    uint8_t KeyCode = 0;
    uint8_t Modifier = kModNone;
    std::string KeyText;
    bool Control = false;
    int32_t Picture = -1; // the control function's picture, -1 for none
    std::string Caption;  // what the key shows (also its hint)
    bool operator==(const TKeyData&) const = default;
};

using TKeyLayout = std::array<TKeyData, kKeyCount>;

// Grid place of a key: rows run upwards within each column of eight keys; columns 6 to 12 run
// backwards.
int32_t KeyRow(int32_t Index);
int32_t KeyColumn(int32_t Index);

// The PC key's name by virtual-key code, "" for a code that is not offered.
std::string GetKeyName(int32_t Code);
// The control function's name by number 0 to 49, "" outside.
std::string GetControlFunctionName(int32_t Number);
// The caption prefix of a modifier flag ("SHIFT- ", "ALT- ", "CTRL- " or "").
std::string ModifierPrefix(uint8_t Modifier);

// Caption, key text and picture removed, control flag cleared, key code 0, modifier none.
void ClearKey(TKeyData& Key);

// Reads a layout file into the keys (which the caller has cleared). Unreadable entries are skipped one
// by one; a function naming a key that does not exist is left out.
void LoadKeyLayout(const std::string& FileName, TKeyLayout& Keys);
// Writes the whole layout through a temporary file renamed over the old one, so that a failed save
// leaves the old file as it was. False with the reason in Error when it cannot be written.
bool SaveKeyLayout(const std::string& FileName, const TKeyLayout& Keys, std::string& Error);

// A control function that more than one key performs (the file keeps one key per function: the last).
struct TFunctionOnKeys {
    std::string Name;
    std::vector<int32_t> Keys;
};
std::vector<TFunctionOnKeys> FunctionsOnSeveralKeys(const TKeyLayout& Keys);
