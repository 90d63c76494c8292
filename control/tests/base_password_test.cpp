/*
 * Checks the password gate in front of the machine parameters and the settings editor behind it.
 * Scripted dialogs supply what the user types, and the tests compare the returned code, the
 * remembered acceptance and the way the editor opens. CheckPassword asks on each call unless the
 * machine is under inspection, while CheckPasswordOnce relies on the last accepted answer.
 */
#include "control/base.h"

#include "control/tests/support/CoreTesting.h"
#include "core/Read_Machinedata_file.h"
#include "platform/app/Dialogs.h"
#include "platform/testing/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using cvtest::CoreRig;

namespace {

constexpr const char* kRefused = "Password Incorrect !\rYou may not change any parameters";

// The shipped INI beside the program carries the digest of the default password "cutvane".
TEST(BasePassword, AnswersOneSevenOrTwoAndSaysWhenRefused) {
    CoreRig rig;
    TBaseForm& core = *rig.Core;
    // An empty optional stands for a cancelled dialog. The cases share one rig and the accepted
    // one comes first, so the later ones also show that a remembered acceptance is cleared. The
    // accepted entry is in mixed case, so case does not count.
    const struct {
        std::optional<std::string> typed;
        int32_t result;
    } cases[] = {{"CutVane", 1}, {"nope", 7}, {std::nullopt, 2}};
    for (const auto& c : cases) {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Input("Enter Password:", c.typed);
        if (c.result != 1) dialogs.Message(kRefused);
        EXPECT_EQ(core.CheckPassword(), c.result);
        EXPECT_EQ(core.PasswordAlreadyEntered, c.result == 1);
    }
}

TEST(BasePassword, UnderInspectionAsksNothing) {
    CoreRig rig;
    rig.Core->MachData->Machine_Capability.Under_Inspection = true;
    cvtest::ScriptedDialogs dialogs; // any dialog fails the test
    EXPECT_EQ(rig.Core->CheckPassword(), 1);
    EXPECT_EQ(rig.Core->CheckPasswordOnce(), 1);
}

TEST(BasePassword, OnceAsksAgainOnlyAfterARefusal) {
    CoreRig rig;
    TBaseForm& core = *rig.Core;
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Input("Enter Password:", "cutvane");
        EXPECT_EQ(core.CheckPasswordOnce(), 1);
        EXPECT_EQ(core.CheckPasswordOnce(), 1); // not asked again
    }
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Input("Enter Password:", "wrong").Message(kRefused);
        // CheckPassword asks although an answer was accepted before, and the refusal withdraws
        // that acceptance, so the next CheckPasswordOnce has to ask again.
        EXPECT_EQ(core.CheckPassword(), 7);
    }
    cvtest::ScriptedDialogs dialogs;
    dialogs.Input("Enter Password:", "cutvane");
    EXPECT_EQ(core.CheckPasswordOnce(), 1);
}

TEST(BasePassword, SetupOpensTheEditorUnlockedReadOnlyOrNotAtAll) {
    CoreRig rig;
    std::vector<bool> opened; // Locked of each showing
    // The hook is static and captures a local vector by reference, so it must be cleared before
    // this test returns.
    TRead_Machinedata_file::SettingsEditor = [&](TRead_Machinedata_file& data, bool locked) {
        opened.push_back(locked);
        data.Machine_Capability.Under_Inspection = true; // the reload after the editor reads it back
    };
    const struct {
        std::optional<std::string> typed;
        std::vector<bool> opened;
    } cases[] = {{"cutvane", {false}}, {"wrong", {true}}, {std::nullopt, {}}};
    for (const auto& c : cases) {
        opened.clear();
        cvtest::ScriptedDialogs dialogs;
        dialogs.Input("Enter Password:", c.typed);
        // Cancelling brings up the same refusal as a wrong entry, but only the wrong entry still
        // opens the editor, locked.
        if (c.opened != std::vector<bool>{false}) dialogs.Message(kRefused);
        rig.Core->SetupClick(nullptr);
        EXPECT_EQ(opened, c.opened);
        // Every showing ends with a reload from the file, which is not under inspection.
        if (!c.opened.empty()) {
            EXPECT_FALSE(rig.Core->MachData->Machine_Capability.Under_Inspection);
        }
    }
    TRead_Machinedata_file::SettingsEditor = nullptr;
}

} // namespace
