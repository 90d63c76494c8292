/*
 * Posts a drawing's ticked cuts as one NC program. SetUp fills the post-processor from the
 * settings; PostDrawing then takes the cuts in list order, tidies their path lists, passes speed,
 * feed and tool to the post-processor and lets the path generator output the moves. The first
 * refused move ends the loop, and the program is saved only when every posted cut succeeded.
 */
#include "cam/DrawingPost.h"

namespace {

gls::TIntegerList ToList(const std::vector<int32_t>& ids) {
    gls::TIntegerList out;
    for (int32_t id : ids)
        out.Add(id);
    return out;
}

void SetUp(TPostProc& Post, const TDrawingPostSettings& s) {
    Post.SetPostFile(s.PostFile);
    Post.SetUpdateEvery(10);
    Post.Show();
    Post.FInchMode = !s.Metric;
    // Metric words step by 0.001 mm; inch words need a fourth decimal, a step of 0.0001 inch or
    // 0.00254 mm.
    for (size_t axis = 0; axis < 3 && axis < Post.AxisFormat.size(); ++axis)
        Post.AxisFormat[axis] = s.Metric ? "%1.3f" : "%1.4f";
    Post.FAppName = "DXF Wizard";
    Post.SetBillet(0, s.Billet.Width);
    Post.SetBillet(1, s.Billet.Depth);
    Post.SetBillet(2, s.Billet.Height);
    Post.SetShift(0, s.Origin.X);
    Post.SetShift(1, s.Origin.Y);
    Post.SetShift(2, 0);
    Post.AddComment("**** Morvane DXF Importer  ****");
    Post.FSourceFile = s.SourceFile;
    Post.SetSafe(2, s.Retract);
}

} // namespace

bool PostDrawing(TPostProc& Post, TPathGenerator& PathGen, const TCutTypeList& Cuts,
                 const TDrawingPostSettings& Settings, std::string& Error) {
    Error.clear();
    SetUp(Post, Settings);
    PathGen.FConvertToArcs = Settings.ConvertToArcs;
    bool first = true, ok = true;
    for (int32_t i = 0; i < Cuts.Count() && ok; ++i) {
        TCutTypeObj& cut = *Cuts.GetItem(i);
        if (!cut.FSelected) continue;
        // Raster paths keep their stored order; the others are cleaned and sorted.
        if (cut.FCutType != ctRasterClear) {
            gls::TIntegerList work = ToList(cut.FResultList);
            PathGen.CleanupPolylines(work);
            PathGen.SortStartPoints(work, 0, 0);
            PathGen.SortEntityList(work);
            // The sorted list replaces the cut's own, even though Cuts is const, so a later post
            // starts from it.
            cut.FResultList.assign(work.begin(), work.end());
        }
        Post.FSpeed = cut.GetSpeed();
        Post.SetFeed(cut.GetFeed());
        // The header waits until the first ticked cut has set speed and feed.
        if (first) Post.Header();
        first = false;
        Post.SetTool(cut.FToolNo);
        Post.AddComment(cut.FDescription.empty() ? cut.GetName() : cut.FDescription);
        Post.SetPlungePercent(cut.GetStepDownPercent());
        ok = PathGen.PostToolPath(Post, ToList(cut.FResultList), cut.GetToolRadius(), cut.GetStepDown(),
                                  cut.FDepthCut);
    }
    if (ok) {
        Post.FeedMove(AxesOf({2}), MakePositions(Settings.Retract));
        Post.Footer();
    }
    Post.Close();
    if (!ok) {
        Error = "The program could not be posted: a move was refused (an arc whose start is not known or "
                "too many points). Nothing was written.";
        return false;
    }
    if (!Post.CNCProg.SaveToFile(Settings.OutputFile)) {
        Error = "Cannot write to: " + Settings.OutputFile + "\n" + Post.CNCProg.LastError();
        return false;
    }
    return true;
}
