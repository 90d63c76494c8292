/*
 * Posts a sample program with the progress window attached and checks its label during and after
 * posting, then that the window closes by itself.
 */
#include "cam/PostProcWindow.h"

#include "../support/PostSamples.h"

#include "core/tests/support/Screenshot.h"
#include "platform/app/Application.h"
#include "platform/app/Waits.h"

#include <QLabel>

#include <gtest/gtest.h>

TEST(PostProcWindow, ShowsTheLineCountWhilePostingAndClosesItself) {
    TPostProc post;
    TPostProcWindow window(post);
    EXPECT_EQ(window.windowTitle().toStdString(), "Post Processor");
    EXPECT_TRUE(window.windowFlags() & Qt::Tool);
    EXPECT_TRUE(window.StatusLabel()->font().bold());
    post.SetUpdateEvery(10);
    std::vector<std::string> seen;
    bool posted = false;
    // The posting runs in this handler, so the label text read at its end is the progress shown
    // before the final block count.
    post.FOnShowingNow = [&](void* sender) {
        EXPECT_EQ(sender, &post);
        camtest::PostSampleProgram(post, "");
        seen.push_back(window.StatusLabel()->text().toStdString());
        posted = true;
    };
    post.Show();
    EXPECT_TRUE(window.isVisible());
    // The handler may run only after Show() has returned, so events are pumped for up to 100
    // rounds.
    for (int i = 0; i < 100 && !posted; ++i)
        vcl::Delay(20);
    ASSERT_TRUE(posted);
    EXPECT_FALSE(seen.front().empty()) << "progress while posting";
    const std::string done = std::to_string(post.CNCProg.Count()) + " blocks";
    EXPECT_EQ(window.StatusLabel()->text().toStdString(), done);
    EXPECT_TRUE(cvtest::SaveScreenshot(window, "PostProcWindow"));
    for (int i = 0; i < 200 && window.isVisible(); ++i)
        vcl::Delay(20);
    EXPECT_FALSE(window.isVisible()) << "closed 800 ms after posting";
    EXPECT_FALSE(post.Visible());
}
