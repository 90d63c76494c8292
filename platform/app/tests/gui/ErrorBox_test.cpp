/*
 * Checks that vcl::Guarded turns an exception thrown inside a button's handler into one error
 * message, and that a body which throws nothing adds no message.
 */
#include "platform/app/ErrorBox.h"

#include "platform/testing/ScriptedDialogs.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(ErrorBox, AnExceptionLeavingAHandlerIsShownAndTheProgramGoesOn) {
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("no reader for part.3ds");
    QPushButton button;
    int after = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        vcl::Guarded([] { throw std::runtime_error("no reader for part.3ds"); });
        // Reached only if Guarded swallows the exception and returns normally.
        ++after;
    });
    button.click();
    EXPECT_EQ(after, 1);
    const auto shown = dialogs.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Type, vcl::mtError);
    EXPECT_EQ(shown[0].Text, "no reader for part.3ds");
    vcl::Guarded([] {}); // nothing to show
    EXPECT_EQ(dialogs.Shown().size(), 1u);
}

} // namespace
