/*
 * Describes the 0M's keypad as data: the codes, the legend and the place of each key, tied
 * together by the key number. TKeyRecValue unpacks one ButtonMap row into separate fields; the
 * window's GetButtonKey picks the code of a press from them, and HasCode finds the key that
 * answers a keyboard code. Table order, hint order and the counting in KeyPlace must agree, so a
 * key that moves in one has to move in the others.
 */
#include "fanuc/FanucOMTypes.h"

#include <algorithm>

namespace fanucom {

// The kind says how a row's four codes are read. idCtrl uses the first alone; idNumAdrs holds a
// digit, then a letter, as 55 (7) and 79 (O) in row 1; idAdrs holds up to four letters in cycling
// order; idAdrsNum holds three cycled codes, then the one given after an address. -1 fills unused
// places.
const std::array<TButtonMapRow, The_buttonsCount> ButtonMap = {{
    {{27, -1, -1, -1}, idCtrl},        {{55, 79, -1, -1}, idNumAdrs}, {{56, 78, -1, -1}, idNumAdrs},
    {{57, 71, -1, -1}, idNumAdrs},     {{146, -1, -1, -1}, idCtrl},   {{52, 88, -1, -1}, idNumAdrs},
    {{53, 89, -1, -1}, idNumAdrs},     {{54, 90, -1, -1}, idNumAdrs}, {{147, -1, -1, -1}, idCtrl},
    {{37, -1, -1, -1}, idCtrl},        {{49, 72, -1, -1}, idNumAdrs}, {{50, 70, -1, -1}, idNumAdrs},
    {{51, 82, -1, -1}, idNumAdrs},     {{46, -1, -1, -1}, idCtrl},    {{39, -1, -1, -1}, idCtrl},
    {{45, 77, -1, -1}, idNumAdrs},     {{48, 83, -1, -1}, idNumAdrs}, {{46, 84, -1, -1}, idNumAdrs},
    {{186, 191, 188, 222}, idAdrsNum}, {{67, 65, 66, 68}, idAdrs},    {{75, 74, 73, -1}, idAdrs},
    {{76, 81, 80, -1}, idAdrs},        {{8, -1, -1, -1}, idCtrl},     {{33, -1, -1, -1}, idCtrl},
    {{148, -1, -1, -1}, idCtrl},       {{149, -1, -1, -1}, idCtrl},   {{150, -1, -1, -1}, idCtrl},
    {{151, -1, -1, -1}, idCtrl},       {{34, -1, -1, -1}, idCtrl},    {{152, -1, -1, -1}, idCtrl},
    {{235, -1, -1, -1}, idCtrl},       {{154, -1, -1, -1}, idCtrl},   {{155, -1, -1, -1}, idCtrl},
}};

const std::array<const char*, The_buttonsCount> BLHints = {"Reset",
                                                           "7, O",
                                                           "8, N",
                                                           "9, G",
                                                           "Alter",
                                                           "4, X",
                                                           "5, Y",
                                                           "6, Z",
                                                           "Insert",
                                                           "Cursor Up",
                                                           "1, H",
                                                           "2, F",
                                                           "3, R",
                                                           "Delete",
                                                           "Cursor Down",
                                                           "-, M",
                                                           "\xC3\x98, S",
                                                           "., T",
                                                           "End Of Block, /, \xC2\xB8, #",
                                                           "D, 4th, B",
                                                           "K, J, I",
                                                           "L, Q, P",
                                                           "Cancel",
                                                           "Page Up",
                                                           "Position",
                                                           "Program",
                                                           "Offset Menus",
                                                           "Input",
                                                           "Page Down",
                                                           "Diagnose, Parameters",
                                                           "Operator Alarm (Help)",
                                                           "Auxilary Graphics",
                                                           "Ouput, Start"};

TKeyPlace KeyPlace(int32_t Index) {
    // 7 rows of 5 places, rows 1 and 4 without their first place, numbered in row order.
    int32_t n = 0;
    for (int32_t row = 0; row < NicelySpacedButtonsRows; ++row)
        for (int32_t col = 0; col < NicelySpacedButtonsCols; ++col) {
            if (col == 0 && (row == 1 || row == 4)) continue;
            // Only places that hold a key are counted, so the skipped ones shift nothing: row 0
            // takes 0 to 4, row 1 takes 5 to 8, and index 5 lands in row 1, column 1.
            if (n++ != Index) continue;
            // The first and last columns stand apart from the middle three: columns 1 to 3 move
            // right by one gap, column 4 by two.
            const int32_t gap = col == 0 ? 0 : col == 4 ? 2 * ButtonsGap : ButtonsGap;
            const int32_t top = ButtonRowSpace * row + (row <= 4 ? NicelySpacedButtonsTop : 50);
            return {NicelySpacedButtonsLeft + ButtonColSpace * col + gap, top};
        }
    return {0, 0};
}

} // namespace fanucom

TKeyRecValue::TKeyRecValue(int32_t AIndex) : Index(AIndex) {
    using namespace fanucom;
    // An index outside the table is clamped to the first or last row, though Index keeps the
    // number given.
    const TButtonMapRow& row = ButtonMap[static_cast<size_t>(std::clamp(AIndex, 0, The_buttonsCount - 1))];
    RecValue = row.Codes;
    KeyType = row.Kind;
    switch (KeyType) {
    case idAdrs:
        Adrs = row.Codes;
        // The letters end at the first -1: 75, 74, 73, -1 counts 3, and a full row such as key
        // 19's counts 4.
        NumAdrs = static_cast<int32_t>(std::find(Adrs.begin(), Adrs.end(), -1) - Adrs.begin());
        break;
    case idNumAdrs:
        Numb = row.Codes[0];
        Adrs[0] = row.Codes[1];
        NumAdrs = 1;
        break;
    case idCtrl:
        Cntrl = row.Codes[0];
        break;
    case idAdrsNum:
        // The fourth code goes to Numb and its place here becomes -1, so the cycle of three never
        // reaches it.
        Adrs = {row.Codes[0], row.Codes[1], row.Codes[2], -1};
        NumAdrs = 3;
        Numb = row.Codes[3];
        break;
    }
}

bool TKeyRecValue::HasCode(int32_t Code) const {
    // -1 stands for an unused code, so a negative number must not match a key.
    if (Code < 0) return false;
    if (Code == Numb || Code == Cntrl) return true;
    return std::find(Adrs.begin(), Adrs.begin() + NumAdrs, Code) != Adrs.begin() + NumAdrs;
}
