// The 21i control's enumerations and key numbers: display pages, soft-key menus, position and system
// displays, status requests, preset axes, jog increments and the MDI keypad's keys.
#pragma once

#include <cstddef>
#include <cstdint>

enum TMainType : int32_t { mdOffset, mdPos, mdProg, mdWShift, mdHelp, mdGraph, mdSystem };

enum TModeType : int32_t {
    M_PRGDIR,
    M_Search,
    M_File,
    M_CEXT,
    M_ExtendChr,
    M_Pos,
    M_PosAbs,
    M_Preset,
    M_Offsets,
    M_PresetAll,
    M_WSHIFT,
    M_OffsetMeasure,
    m_ProgCheck,
    M_CheckType,
    M_Help,
    M_System
};

enum TPosDisplay : int32_t { pdAbs, pdRel, pdAll, pdNone };
enum TSysDisplay : int32_t { sdParam, sdDiag, sdPMC };

enum TStatDisplay : int32_t {
    sdEdit,
    sdMem,
    sdMdi,
    sdJog,
    sdRef,
    sdStrt,
    sdStop,
    sdHold,
    sdInc,
    sdMtn,
    sdDwl,
    sdEmg,
    sdReset,
    sdFin,
    sdAlm,
    sdBat,
    sdClear,
    sdClear1,
    sdClear2,
    sdClear3,
    sdClear4,
    sdClear5
};

enum TFlashAxis : int32_t { fX, fY, fZ, fAll, fNone };
enum TIncType : int32_t { itLOW, itMEDL, itMED, itMEDH, itHIGH };

inline constexpr int32_t MAXFANUCOFFSETS = 8;

// Keypad key numbers (0-43).
enum : int32_t {
    FanucBut_O = 0,
    FanucBut_N,
    FanucBut_G,
    FanucBut_7,
    FanucBut_8,
    FanucBut_9,
    FanucBut_X,
    FanucBut_Y,
    FanucBut_Z,
    FanucBut_4,
    FanucBut_5,
    FanucBut_6,
    FanucBut_M,
    FanucBut_S,
    FanucBut_T,
    FanucBut_1,
    FanucBut_2,
    FanucBut_3,
    FanucBut_F,
    FanucBut_H,
    FanucBut_EOB,
    FanucBut_NEG,
    FanucBut_0,
    FanucBut_DOT,
    FanucBut_POS,
    FanucBut_PROG,
    FanucBut_OFFSET,
    FanucBut_SHIFT,
    FanucBut_CAN,
    FanucBut_INPUT,
    FanucBut_SYSTEM,
    FanucBut_MESSAGE,
    FanucBut_DELETE = 35,
    FanucButPageUp,
    FanucButPageDown,
    FanucButCursorLeft,
    FanucButCursorRight,
    FanucButCursorUp,
    FanucButCursorDown,
    FanucButHelp,
    FanucButReset
};

// Key codes (not key numbers) of the keys without a virtual key.
inline constexpr int32_t FanucBut_GRAPH = 232, FanucBut_ALTER = 233, FanucBut_INSERT = 234,
                         FanucBut_MEASUR = 235;

inline constexpr int32_t FanucKeyCount = 44;

// The captions of the soft keys 1-5 of one menu.
struct TMenuCaptions {
    TModeType Menu;
    const char* Captions[5];
};

// The captions a table gives Menu, nullptr when it has none.
template <std::size_t N>
const char* const* FindMenuCaptions(const TMenuCaptions (&Table)[N], TModeType Menu) {
    for (const TMenuCaptions& entry : Table)
        if (entry.Menu == Menu) return entry.Captions;
    return nullptr;
}
