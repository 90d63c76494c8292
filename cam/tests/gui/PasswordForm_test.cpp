// "Enter password ...": the digests kept as settings, the case-free check, Escape, and a wrong try
// ending the dialog.
#include "cam/PasswordForm.h"
#include "core/NetUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/TestRoot.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Types Text into the box once the dialog is up, then runs Then.
void WhenUp(TPasswordForm& form, const QString& Text, std::function<void()> Then) {
    // A timer of 0 ms fires once the event loop runs, which is inside exec() after the dialog is
    // shown. So this must be called before exec(), and the form must outlive the call.
    QTimer::singleShot(0, [&form, Text, Then] {
        ASSERT_TRUE(form.isVisible());
        form.Password->setText(Text);
        Then();
    });
}

// Sends the key straight to the widget and returns when it has been handled, so neither focus nor
// a window manager is involved.
void Press(QWidget* w, int Key) {
    QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

} // namespace

TEST(PasswordForm, TheDefaultsAreDigestsOfTheirPasswordsInAnyCase) {
    EXPECT_EQ(TPasswordForm::OwnDigest(), TPasswordForm::Digest("jyxo"));
    EXPECT_EQ(TPasswordForm::AdvancedDigest(), TPasswordForm::Digest("WIRTL"));
    EXPECT_NE(TPasswordForm::Digest("WIRTL"), TPasswordForm::Digest("JYXO"));
    EXPECT_EQ(TPasswordForm::Digest("WIRTL").size(), 64u); // SHA-256, hex
    // The check compares digests, so the same text must give the same digest each time; a random
    // salt would break it.
    EXPECT_EQ(TPasswordForm::Digest("1+2"), TPasswordForm::Digest("1+2"));
}

// Enter and the OK button are each tried with a right and a wrong text. A wrong text is not asked
// for again: one try closes the dialog.
TEST(PasswordForm, TheRightTextInAnyCaseEndsWithOkAndAWrongOneWithCancelAtOnce) {
    struct Case {
        const char* Typed;
        bool ByEnter;
        int Result;
    } cases[] = {{"wirtl", true, QDialog::Accepted},
                 {"WiRtL", false, QDialog::Accepted},
                 {"wirt", true, QDialog::Rejected},
                 {"", false, QDialog::Rejected}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        TPasswordForm form;
        form.expected = TPasswordForm::AdvancedDigest();
        WhenUp(form, c.Typed, [&] {
            cvtest::SaveScreenshot(form, "password_form");
            if (c.ByEnter)
                Press(form.Password, Qt::Key_Return);
            else
                form.OKButton->click();
        });
        EXPECT_EQ(form.exec(), c.Result);
        EXPECT_EQ(form.done, c.Result == QDialog::Accepted);
    }
}

TEST(PasswordForm, EscapeEmptiesTheBoxAndTheDialogStays) {
    TPasswordForm form;
    form.expected = TPasswordForm::AdvancedDigest();
    WhenUp(form, "oops", [&] {
        // Escape closes a QDialog by default; here the box takes the key first, so it is emptied
        // and the dialog stays open.
        Press(form.Password, Qt::Key_Escape);
        EXPECT_TRUE(form.Password->text().isEmpty());
        EXPECT_TRUE(form.isVisible());
        form.Password->setText("wirtl");
        // Qt::Key_Enter is the key on the number pad, Qt::Key_Return the main one; both confirm.
        Press(form.Password, Qt::Key_Enter);
    });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    // Showing again starts with an empty box.
    WhenUp(form, "", [&] {
        EXPECT_TRUE(form.pass.empty());
        form.CancelButton->click();
    });
    EXPECT_EQ(form.exec(), QDialog::Rejected);
}

TEST(PasswordForm, AStoredDigestReplacesTheDefault) {
    TNetUtilStart start;
    start.ProgramName = "Cutvane6";
    start.CurrentDir = cvtest::MakeTempDir("password").string();
    auto settings = std::make_unique<TNetUtil>(start);
    // Must be set before the digest is asked for, since the stored value is read through this
    // global.
    NetUtil = settings.get();
    NetUtil->MainIni->WriteString("Laser", "Advanced Digest", TPasswordForm::Digest("new one"));
    TPasswordForm form;
    form.expected = TPasswordForm::AdvancedDigest();
    // The default password no longer works once another digest is stored.
    WhenUp(form, "WIRTL", [&] { form.OKButton->click(); });
    EXPECT_EQ(form.exec(), QDialog::Rejected);
    WhenUp(form, "New One", [&] { form.OKButton->click(); });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(form.expected, TPasswordForm::Digest("NEW ONE"));
    // Cleared while the settings object still exists, so the global does not point to a destroyed
    // one in later tests.
    NetUtil = nullptr;
}
