// The debug windows of the router and FIFO Mint drivers: the memos, their limit, the capture and the
// command line that reaches the controller.
#include "controllers/ControllerNexor.h"
#include "controllers/LowLevelNew.h"
#include "controllers/LowLevelNewDebug.h"
#include "controllers/NexorDebug.h"
#include "peers/controller/ControllerModel.h"
#include "peers/router/RouterSim.h"
#include "platform/app/Waits.h"
#include "platform/win/PseudoTerminal.h"
#include "platform/win/SerialPort.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <chrono>

namespace {

// Looks through all widgets and not just the top-level ones, because the form sits inside a
// separate frame. A null result is also used below to show that a window is gone.
template <class T> T* FindWindow(const char* name) {
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == name)
            if (auto* t = dynamic_cast<T*>(w)) return t;
    return nullptr;
}

// Polls the condition for up to five seconds while Qt events are still handled. It is evaluated
// once more at the end, so a condition met just at the limit still counts.
bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end)
        QTest::qWait(5);
    return done();
}

TEST(NexorDebug, TheRouterWindowLogsWhileDebuggingAndSendsItsCommandLine) {
    vcl::SetWaitScale(1.0);
    win::TPseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    ASSERT_TRUE(win::MapComPort(2, pty.SlaveName()));
    peers::ControllerModel model;
    peers::RouterSim sim(model);
    sim.Start(pty);
    TControllerNexor drv;
    // The window is opened before Initialise, so the commands sent while connecting are already in
    // its log.
    drv.ShowDebugScreen(true);
    auto* form = FindWindow<TNexorDebugForm>("NexorDebugForm");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Frame()->windowTitle(), "NexorDebugForm");
    ASSERT_TRUE(drv.Initialise(2, 9600, 2, false));
    // An empty queue alone is not enough: the last command may have left it and still be in
    // progress. Both have to be finished before the memos are compared.
    ASSERT_TRUE(WaitFor([&] { return drv.CommandFIFO.empty() && !drv.SendingCommand; }));
    EXPECT_EQ(form->SentMemo->toPlainText(), "xz?\nmode0\nlathe\no\nS200");
    EXPECT_TRUE(form->ReceiveMemo->toPlainText().startsWith("xz?x0y0z0"));

    form->CommandLine->setText("M08");
    // The Return key sends the line. It reaches the simulator through the driver, so the test has
    // to wait for it.
    QTest::keyClick(form->CommandLine, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return sim.MLines().size() == 1; }));
    EXPECT_EQ(sim.MLines()[0], "M08");
    form->CaptureButton->click();
    EXPECT_EQ(form->Capture->toPlainText(), form->ReceiveMemo->toPlainText());
    QDir().mkpath(CV_ARTIFACT_DIR);
    EXPECT_TRUE(form->Frame()->grab().save(QString(CV_ARTIFACT_DIR) + "/nexordebug.png"));

    form->SentMemo->clear();
    // MaxLines lines still fit. The next one empties the memo and is not kept itself, so the log
    // starts again from nothing.
    for (int i = 0; i < TNexorDebugForm::MaxLines; ++i)
        form->AddSent("line");
    EXPECT_EQ(form->SentMemo->blockCount(), TNexorDebugForm::MaxLines);
    form->AddSent("one more");
    EXPECT_TRUE(form->SentMemo->toPlainText().isEmpty());

    drv.ShowDebugScreen(false);
    EXPECT_EQ(FindWindow<TNexorDebugForm>("NexorDebugForm"), nullptr);
    sim.Stop();
}

TEST(NexorDebug, TheFifoWindowIsThereForTheDriversLifeAndLogsEveryFrame) {
    {
        // Building the driver opens the window without a call to ShowDebugScreen, and the end of
        // this block destroys both.
        TControllerLowLevelNew drv;
        auto* form = FindWindow<TLowLevelNewDebugForm>("LowLevelNewDebugForm");
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->Frame()->windowTitle(), "LowLevelNewDebugForm");
        // The driver was never initialised, so its frames stay in the queue and can be counted:
        // one from the jog and one from the command line below.
        drv.LinearJog(1, 20);
        EXPECT_EQ(form->SentMemo->toPlainText(), "SENDING0");
        form->CommandLine->setText("VN6");
        form->SendButton->click();
        ASSERT_EQ(drv.CommandFIFO.size(), 2u);
        // The user types only VN6; the control characters around it are added on the way to the
        // queue.
        EXPECT_EQ(drv.CommandFIFO.back(), "\x04VN6\x05");
        QDir().mkpath(CV_ARTIFACT_DIR);
        EXPECT_TRUE(form->Frame()->grab().save(QString(CV_ARTIFACT_DIR) + "/lowlevelnewdebug.png"));
        drv.CommandFIFO.clear(); // nothing to drop on the way out
    }
    EXPECT_EQ(FindWindow<TLowLevelNewDebugForm>("LowLevelNewDebugForm"), nullptr);
}

} // namespace
