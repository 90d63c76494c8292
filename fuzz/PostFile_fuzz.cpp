// Post-processor files (".ppl") as a user or an installer puts them in the posts folder: whatever the
// file holds, the post-processor ends up with a dialect (the file's or the built-in one) and posts a
// small program with it without crashing, throwing or running away.
#include "cam/ArcInterpolator.h"
#include "cam/PostProcForm.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const std::string file = cvfuzz::WriteScratchFile("fuzz.ppl", Data, Size).string();
    TPostProc post;
    post.SetPostFile(file);
    cvfuzz::Check(post.FNumAxes >= 1 && post.FNumAxes <= TPostProc::MaxAxes);
    cvfuzz::Check(post.AxisFormat.size() >= static_cast<size_t>(post.FNumAxes));
    cvfuzz::Check(post.FAxesLetters.size() == post.AxisFormat.size() &&
                  post.FLastPositions.size() == post.AxisFormat.size());
    post.FAppName = "Fuzz";
    post.FSourceFile = "fuzz.dxf";
    post.FSpeed = 10000;
    post.SetFeed(500);
    post.Header();
    post.SetTool(3);
    post.AddComment("fuzz");
    const TAxisSet xy = AxesOf({0, 1}), z = AxesOf({2}), xyz = AxesOf({0, 1, 2});
    post.RapidMove(xyz, MakePositions(1, 2, 3));
    post.FeedMove(z, MakePositions(-1));
    post.FeedMove(xy, MakePositions(5, 2));
    post.ArcMove(xy, MakePositions(5.4, 2.4), MakePositions(5, 2.4), MakePositions(0, 0, 1));
    post.ArcMove(AxesOf({0, 2}), MakePositions(5.8, -1), MakePositions(5.6, -1), MakePositions(0, 1, 0));
    post.SetFeed(250);
    post.FeedMove(xy, MakePositions(1, 2));
    post.Footer();
    // Every line came from a template or a move; an expanded arc is at most the interpolation budget.
    cvfuzz::Check(post.CNCProg.Count() <= 3 * MaxArcPoints + 4 * post.FNumAxes + 100000);
    return 0;
}
