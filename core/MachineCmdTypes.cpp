/*
 * Translates control-panel command numbers to names and back through one table, whose alignment
 * with the numbers is checked when the code is built.
 */
#include "core/MachineCmdTypes.h"

#include <string_view>

// A short table would leave null entries at its end.
static_assert(std::string_view(OpsCmdName[FIRSTOPSCMD]) == "FIRSTOPSCMD");
static_assert(std::string_view(OpsCmdName[CYCLSTART]) == "CYCLSTART");
// A name left out after CYCLSTART shifts WINDOW off 1059 and stops the build.
static_assert(std::string_view(OpsCmdName[WINDOW]) == "WINDOW");
static_assert(std::string_view(OpsCmdName[LASTOPSCMD]) == "LASTOPSCMD");

void CopyPosFromTo(const TXYZPos& FromPos, TXYZPos& ToPos) {
    ToPos = FromPos;
}

int32_t GetOpsCmdFromName(const std::string& OpsCommand) {
    for (int32_t cmd = FIRSTOPSCMD; cmd <= LASTOPSCMD; ++cmd)
        if (OpsCommand == OpsCmdName[cmd]) return cmd;
    // 0 lies below FIRSTOPSCMD (999), so it cannot be a command.
    return 0;
}

std::string GetOpsCmdName(int32_t Command) {
    if (Command < FIRSTOPSCMD || Command > LASTOPSCMD) return {};
    return OpsCmdName[Command];
}
