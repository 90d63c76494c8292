/*
 * Checks the settings password at three levels: the digest made from a text, the comparison of a
 * typed text with the password in force, and the dialog that asks for it. Until Store sets a
 * password the default one holds, so the checks made before and after that call in one test differ
 * on purpose.
 */
#include "core/NewPassword.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "core/tests/support/FileSupport.h"
#include "core/tests/support/PasswordSupport.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

namespace fs = std::filesystem;

namespace {

using SettingsPassword = cvtest::ProgramFolderTest;

// Three groups of four and one of three give 18 characters with the hyphens, whatever the length
// of the text.
TEST_F(SettingsPassword, DigestHasTheStoredFormAndIgnoresLetterCase) {
    const std::regex form("[0-9A-Z]{4}-[0-9A-Z]{4}-[0-9A-Z]{4}-[0-9A-Z]{3}");
    for (const char* text : {"a", "cutvane", "a much longer pass phrase with blanks", "\xC3\x84rger"})
        EXPECT_TRUE(std::regex_match(TNewPassword::GetFlashCode(text), form)) << text;
    EXPECT_EQ(TNewPassword::GetFlashCode("CutVane"), TNewPassword::GetFlashCode("cutvane"));
    // The bytes are UTF-8 for a capital and a small A umlaut, so folding only ASCII letters would
    // give two digests here.
    EXPECT_EQ(TNewPassword::GetFlashCode("\xC3\x84RGER"), TNewPassword::GetFlashCode("\xC3\xA4rger"));
    // A trailing blank counts: the text is not trimmed before the digest is made.
    EXPECT_NE(TNewPassword::GetFlashCode("cutvane"), TNewPassword::GetFlashCode("cutvane "));
}

TEST_F(SettingsPassword, MissingAccessKeyMeansTheDefaultPassword) {
    // README names the default password; the shipped INI carries its digest.
    EXPECT_EQ(TNewPassword::GetFlashCode("cutvane"), TNewPassword::DefaultDigest());
    vcl::TMemIniFile shipped((cvtest::ShippedDataDir() / "Cutvane6.ini").string());
    EXPECT_EQ(shipped.ReadString("Default Settings", "Access", ""), TNewPassword::DefaultDigest());

    EXPECT_TRUE(TNewPassword::checkpassword("CUTVANE"));
    EXPECT_FALSE(TNewPassword::checkpassword(""));
    // A stored password replaces the default instead of joining it, so "cutvane" is refused from
    // here on.
    Store("Secret");
    EXPECT_FALSE(TNewPassword::checkpassword("cutvane"));
    EXPECT_TRUE(TNewPassword::checkpassword("secret"));
    EXPECT_TRUE(TNewPassword::checkpassword("SECRET"));
}

TEST_F(SettingsPassword, AskingGivesOkNoOrCancel) {
    Store("secret");
    const struct {
        std::optional<std::string> typed;
        int32_t result;
    } cases[] = {{"Secret", vcl::mrOk}, {"wrong", vcl::mrNo}, {std::nullopt, vcl::mrCancel}};
    for (const auto& c : cases) {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Input("Enter Password:", c.typed);
        EXPECT_EQ(AskSettingsPassword(), c.result) << c.typed.value_or("(cancelled)");
        // One dialog per call: a wrong password ends with mrNo and is not asked for again.
        ASSERT_EQ(dialogs.Shown().size(), 1u);
        EXPECT_EQ(dialogs.Shown()[0].Caption, "Password");
    }
}

} // namespace
