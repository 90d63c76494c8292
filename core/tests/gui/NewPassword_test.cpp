/*
 * Drives the password dialog through its own widgets and compares three results: the modal result,
 * what checkpassword accepts, and the text of the file named by Ini(). The fixture first stores a
 * known password beside an unrelated line, so a test can tell a changed digest from a damaged
 * file. Where a failure is expected, its message is scripted before OK is clicked.
 */
#include "core/NewPassword.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

#include "core/tests/support/FileSupport.h"
#include "core/tests/support/PasswordSupport.h"
#include "core/tests/support/Screenshot.h"
#include "platform/app/Dialogs.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

namespace fs = std::filesystem;

namespace {

class ChangePassword : public cvtest::ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        // Stored with a capital, while the tests type "OLD" or "old", so they also depend on
        // letter case being ignored.
        Store("Old", "Active Machine=WRENBENCH\n");
    }
    // Fills the three fields and presses OK; answers the dialog's modal result.
    int Change(const char* oldText, const char* newText, const char* confirm) {
        dialog.SetAsking(false);
        dialog.OldPassword->setText(oldText);
        dialog.NewPassEdit->setText(newText);
        dialog.ConfirmPassword->setText(confirm);
        // click() does nothing on a disabled button, and result() would then answer a leftover
        // value.
        EXPECT_TRUE(dialog.OKButton->isEnabled());
        dialog.OKButton->click();
        return dialog.result();
    }

    TNewPassword dialog;
};

TEST_F(ChangePassword, NewDigestIsStoredAndCapitalsCountAsSmallLetters) {
    dialog.SetAsking(false);
    dialog.show();
    cvtest::SaveScreenshot(dialog, "NewPassword_change");
    EXPECT_FALSE(dialog.OKButton->isEnabled());
    EXPECT_EQ(Change("OLD", "NewOne", "NewOne"), vcl::mrOk);
    EXPECT_TRUE(TNewPassword::checkpassword("newone"));
    EXPECT_TRUE(TNewPassword::checkpassword("NEWONE"));
    EXPECT_FALSE(TNewPassword::checkpassword("old"));
    // The rest of the file is kept.
    EXPECT_NE(cvtest::FileText(Ini()).find("Active Machine=WRENBENCH"), std::string::npos);
}

TEST_F(ChangePassword, FailuresSaySoAndKeepTheOldDigest) {
    // The whole text is compared, so a failed change may not touch any other line either.
    const std::string before = cvtest::FileText(Ini());
    const struct {
        const char *oldText, *newText, *confirm, *message;
    } cases[] = {
        {"old", "one", "two", "Confirm password incorrect"},
        {"wrong", "one", "one", "Old password incorrect"},
    };
    // Each case has one mistake: the first gives the right old password, the second a matching
    // confirmation.
    for (const auto& c : cases) {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message(c.message);
        EXPECT_EQ(Change(c.oldText, c.newText, c.confirm), vcl::mrNo) << c.message;
        EXPECT_EQ(cvtest::FileText(Ini()), before);
    }
}

TEST_F(ChangePassword, UnwritableProgramFolderIsNotReportedAsChanged) {
    // Both locks matter: a read-only file can still be replaced in a writable folder, and an
    // existing file can still be overwritten in a read-only one. The folder keeps its execute bit
    // so that the file can be read for the last check.
    fs::permissions(Ini(), fs::perms::owner_read);
    fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("could not be saved");
    EXPECT_EQ(Change("old", "one", "one"), vcl::mrNo);
    EXPECT_TRUE(TNewPassword::checkpassword("old"));
}

TEST_F(ChangePassword, AskingModeShowsOnlyThePasswordRow) {
    dialog.SetAsking(true);
    // Children of a window that is not shown are never visible, so without this the panel check
    // would prove nothing.
    dialog.show();
    cvtest::SaveScreenshot(dialog, "NewPassword_asking");
    EXPECT_EQ(dialog.windowTitle(), "Password");
    EXPECT_EQ(dialog.Label1->text(), "Enter Password:");
    EXPECT_FALSE(dialog.pnlNewPassword->isVisible());
    EXPECT_EQ(dialog.height(), 150);
    EXPECT_FALSE(dialog.OKButton->isEnabled());
    dialog.OldPassword->setText("x");
    EXPECT_TRUE(dialog.OKButton->isEnabled());
    EXPECT_EQ(dialog.OldPassword->echoMode(), QLineEdit::Password);
}

} // namespace
