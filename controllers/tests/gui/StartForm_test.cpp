/*
 * Checks the two dialogs shown when a machine cannot be reached, one for an ethernet connection
 * and one for a serial one. The first is shown without blocking, so it can be inspected and saved
 * as a picture; the second is run modally and closed by a scripted answer.
 */
#include "controllers/StartForm.h"
#include "platform/testing/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>

namespace {

TEST(StartForm, ConnectionProblemDialogsListTheirChecksAndCloseWithOk) {
    TStartFormTrio trio;
    EXPECT_EQ(trio.windowTitle(), "Machine Connection Problem");
    EXPECT_EQ(trio.Caption->text(), "Could not connect to Machine !");
    EXPECT_NE(trio.Text().find("Check that the ethernet port is correctly configured using the configuration "
                               "software."),
              std::string::npos);
    EXPECT_TRUE(trio.OKBtn->isDefault());
    EXPECT_TRUE(trio.windowFlags() & Qt::WindowStaysOnTopHint);
    trio.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trio));
    QDir().mkpath(CV_ARTIFACT_DIR);
    EXPECT_TRUE(trio.grab().save(QString(CV_ARTIFACT_DIR) + "/startformtrio.png"));
    trio.hide();

    TStartForm serial;
    EXPECT_NE(serial.Text().find("3. Other software is using the RS232 serial port (eg Roland Modela)"),
              std::string::npos);
    cvtest::ScriptedDialogs dialogs;
    // ShowModal would wait for a user, so the answer is queued first. It is matched by a part of
    // the dialog's text.
    dialogs.Message("RS232 or USB cable", vcl::mrOk);
    EXPECT_EQ(serial.ShowModal(), vcl::mrOk);
}

} // namespace
