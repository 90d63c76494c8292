// The 0M control's keypad: the kinds of key, the key record TKeyRecValue, the table of the 33 keys'
// codes (ButtonMap) with their hints (BLHints), the keypad's places and the 0M's key codes and colours.
// Names the 21i also uses live in namespace fanucom.
#pragma once

#include <array>
#include <cstdint>

namespace fanucom {

// The preset axis (same order as the 21i's X, Y, Z, all, none).
enum TFlashAxis : int32_t { fU, fV, fW, fBoth, fNone };

enum TInputDis : int32_t {
    idAdrs,    // address key with up to four letters
    idNumAdrs, // digit key with one address letter
    idCtrl,    // control key
    idAdrsNum  // symbol key
};

inline constexpr int32_t NicelySpacedButtonsRows = 7, NicelySpacedButtonsCols = 5, The_buttonsCount = 33,
                         NicelySpacedButtonsLeft = 8, NicelySpacedButtonsTop = 35, ButtonSize = 32,
                         ButtonColSpace = 36, ButtonRowSpace = 35, ButtonsGap = 15;

inline constexpr int32_t FanucBut_ALTER = 146, FanucBut_INSERT = 147, FanucBut_POS = 148, FanucBut_PROG = 149,
                         FanucBut_OFFSET = 150, FanucBut_INPUT = 151, FanucBut_DIAGNOS = 152,
                         FanucBut_ALARM = 153, FanucBut_GRAPH = 154, FanucBut_START = 155, FanucButHelp = 235;

inline constexpr int32_t BkGndColor = 0, TextColor = 65280;

struct TButtonMapRow {
    std::array<int32_t, 4> Codes;
    TInputDis Kind;
};
extern const std::array<TButtonMapRow, The_buttonsCount> ButtonMap;
extern const std::array<const char*, The_buttonsCount> BLHints;

// The place of key Index on the keypad (left, top).
struct TKeyPlace {
    int32_t Left, Top;
};
TKeyPlace KeyPlace(int32_t Index);

} // namespace fanucom

// One keypad key, built from its row of ButtonMap.
class TKeyRecValue {
public:
    explicit TKeyRecValue(int32_t AIndex);

    int32_t Numb = -1;
    std::array<int32_t, 4> Adrs{-1, -1, -1, -1};
    int32_t DownKey = -1;
    int32_t Cntrl = -1;
    int32_t NumAdrs = 0;
    std::array<int32_t, 4> RecValue{};
    fanucom::TInputDis KeyType = fanucom::idCtrl;
    int32_t Index = 0;

    // True when the key produces Code in any of its uses (letters, digit, control code, symbols).
    bool HasCode(int32_t Code) const;
};
