/*
 * Pins the numbers and names of the machine commands, and the ordinals of requests and
 * notifications. The ordinals are checked while compiling, the command table while running. The
 * table is tested in both directions, from name to number and back, and against the constants
 * themselves, so that a moved, missing or doubled entry is noticed. The last test covers the
 * copying of an axis position.
 */
#include "core/MachineCmdTypes.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// Ordinals travel between panels and links in requests and notifications.
static_assert(rModeChange == 0 && rMCodeExecute == 15 && rJogStop == 24 && rTCodeExecute == 37 &&
              rNone == 38 && TRequestTypeCount == rNone + 1);
// Unlike the request list, this one does not end with its none entry: cAirPressureChange follows
// at 38, so the count has to be taken from there.
static_assert(cModeChange == 0 && cCurrentTool == 17 && cGoneIdle == 31 && cNone == 37 &&
              cAirPressureChange == 38 && TChangeTypeCount == cAirPressureChange + 1);
static_assert(limZMinus == 5 && stLowAirPressure == 2);
// Both ends belong to the range, which makes 1060 - 999 + 1 = 62 commands. MANUALENTRY lies
// outside it and has no name in the table.
static_assert(FIRSTOPSCMD == 999 && LASTOPSCMD == 1060 && MANUALENTRY == 9999);

TEST(MachineCmdTypes, GetOpsCmdFromNameMatchesWholeNamesCaseSensitively) {
    // Unknown text gives 0, which is no command because the numbers start at 999. Spaces are not
    // trimmed, and part of a name does not match.
    const struct {
        const char* name;
        int32_t command;
    } cases[] = {
        {"CYCLSTART", 1021},
        {"FIRSTOPSCMD", 999},
        {"LASTOPSCMD", 1060},
        {"MDIMODE", 1000},
        {"JOGYPLUS", 1040},
        {"TOOLLIB", 1047},
        {"WINDOW", 1059},
        {"OUTPUT2D", 1058},
        {"cyclstart", 0},
        {"CyclStart", 0},
        {"", 0},
        {"CYCLSTART ", 0},
        {" CYCLSTART", 0},
        {"CYCL", 0},
        {"CYCLSTARTX", 0},
        {"MANUALENTRY", 0},
        {"1021", 0},
        {"CYCL\0START", 0},
    };
    // The names are plain C strings, so the row with a NUL inside arrives as CYCL. The check after
    // the loop passes a length of 10 to get the NUL through.
    for (const auto& c : cases)
        EXPECT_EQ(GetOpsCmdFromName(c.name), c.command) << '"' << c.name << '"';
    // An embedded NUL is part of the text, not its end.
    EXPECT_EQ(GetOpsCmdFromName(std::string("CYCLSTART\0", 10)), 0);
}

TEST(MachineCmdTypes, EveryCommandNumberHasItsOwnName) {
    for (int32_t cmd = FIRSTOPSCMD; cmd <= LASTOPSCMD; ++cmd) {
        // The table is indexed by the command number itself and not by its distance from the first
        // one. The assertion stops the test before a null pointer is made into a string.
        ASSERT_NE(OpsCmdName[cmd], nullptr) << cmd;
        const std::string name = OpsCmdName[cmd];
        EXPECT_FALSE(name.empty()) << cmd;
        // A duplicate would hand the later number to the earlier one.
        EXPECT_EQ(GetOpsCmdFromName(name), cmd) << name;
        EXPECT_EQ(GetOpsCmdName(cmd), name);
    }
}

TEST(MachineCmdTypes, EachTableEntryIsItsConstantsName) {
    // The key maps store names and the core switches on numbers: a swapped pair would run the wrong
    // command.
#define CMD(c)                                                                                               \
    { c, #c }
    // CMD pairs the value of each constant with its own spelling, so the two cannot drift apart in
    // this list. An error found below therefore lies in the numbering or in the table.
    const struct {
        int32_t command;
        const char* name;
    } constants[] = {CMD(FIRSTOPSCMD), CMD(MDIMODE),     CMD(JOGMODE),    CMD(HOMEMODE),    CMD(AUTOMODE),
                     CMD(JOGXPLUS),    CMD(JOGXMINUS),   CMD(JOGZPLUS),   CMD(JOGZMINUS),   CMD(FEEDPLUS),
                     CMD(FEEDMINUS),   CMD(SPEEDPLUS),   CMD(SPEEDMINUS), CMD(INCJOGSEL),   CMD(SPINDLESTOP),
                     CMD(MANMCODE),    CMD(COOLANTON),   CMD(COOLANTOFF), CMD(HOMEX),       CMD(HOMEZ),
                     CMD(HOMEALL),     CMD(COORDSELECT), CMD(CYCLSTART),  CMD(CYCLSTOP),    CMD(CYCLPAUSE),
                     CMD(SPINDLEFWD),  CMD(SPINDLEREV),  CMD(SINGLSTEP),  CMD(BLOCKSKIPOP), CMD(RESETREWIND),
                     CMD(OPENFILE),    CMD(SAVEFILE),    CMD(OUTPUT3D),   CMD(RESETBILLET), CMD(FEEDCHANGE),
                     CMD(INC1),        CMD(INC10),       CMD(INC100),     CMD(INC1K),       CMD(INCHIGH),
                     CMD(EDITMODE),    CMD(JOGYPLUS),    CMD(JOGYMINUS),  CMD(HOMEY),       CMD(SETTOOLZ),
                     CMD(TURBOCHANGE), CMD(JOGIVPLUS),   CMD(JOGIVMINUS), CMD(TOOLLIB),     CMD(TOOLING),
                     CMD(WORKOFFS),    CMD(SETXWORK),    CMD(SETYWORK),   CMD(SETZWORK),    CMD(UNITSCHANGE),
                     CMD(REALMACH),    CMD(VRMACH),      CMD(OUTPUTPOST), CMD(OUTPUTCOMP),  CMD(OUTPUT2D),
                     CMD(WINDOW),      CMD(LASTOPSCMD)};
#undef CMD
    // The loop below runs to a fixed 62, so the list must have exactly that many entries or the
    // loop would skip some or read past the end.
    ASSERT_EQ(std::size(constants), 62u);
    for (int32_t i = 0; i < 62; ++i) {
        // The list is in numeric order, so entry i must be 999 + i. A gap or a swapped pair fails
        // from its position on.
        EXPECT_EQ(constants[i].command, FIRSTOPSCMD + i) << constants[i].name;
        EXPECT_STREQ(OpsCmdName[constants[i].command], constants[i].name);
    }
}

TEST(MachineCmdTypes, GetOpsCmdNameIsEmptyOutsideTheTable) {
    // 998 and 1061 are the nearest numbers outside the range. The extreme values would overflow in
    // a lookup that did arithmetic on the number before checking its range.
    for (int32_t cmd : {998, 1061, 0, -1, MANUALENTRY, INT32_MIN, INT32_MAX})
        EXPECT_EQ(GetOpsCmdName(cmd), "") << cmd;
    EXPECT_EQ(GetOpsCmdName(FIRSTOPSCMD), "FIRSTOPSCMD");
    EXPECT_EQ(GetOpsCmdName(LASTOPSCMD), "LASTOPSCMD");
    EXPECT_EQ(GetOpsCmdName(CYCLSTART), "CYCLSTART");
}

TEST(MachineCmdTypes, CopyPosFromToCopiesAllFourAxes) {
    // Four different values reveal swapped axes, and the 9e9 in the target reveals an axis that
    // was not copied.
    const TXYZPos from{1.5, -2.25, 3e-7, 359.0};
    TXYZPos to{9e9, 9e9, 9e9, 9e9};
    CopyPosFromTo(from, to);
    EXPECT_EQ(to, from);
}

} // namespace
