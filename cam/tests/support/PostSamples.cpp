/*
 * Drives a post-processor through one fixed program, so that the output of different dialects can
 * be compared. PostDialects gives the choices, DialectName turns a choice into a short label, and
 * PostSampleProgram takes the same string to select the post file. Settings come first, then the
 * header, the moves of two tools and the footer.
 */
#include "PostSamples.h"

#include "cam/PostProcForm.h"
#include "cam/PostProcSupport.h"
#include "platform/rtl/Strings.h"

namespace camtest {

std::tm LocalTime(int day, int month, int year, int hour, int minute, int second) {
    std::tm t{};
    t.tm_mday = day;
    t.tm_mon = month - 1;
    // tm counts months from 0 and years from 1900, so December 2026 is stored as 11 and 126.
    t.tm_year = year - 1900;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

std::vector<std::string> PostDialects() {
    return {"", "MORVANE_MILL.ppl", "LINENUMBERS_RADIUS.ppl", "FOURAXIS_QUADRANT.ppl"};
}

std::string DialectName(const std::string& dialect) {
    if (dialect.empty()) return "builtin";
    return vcl::LowerCase(dialect.substr(0, dialect.find('.')));
}

void PostSampleProgram(TPostProc& post, const std::string& dialect) {
    post.SetPostFile(dialect.empty() ? std::string() : postproc::ProgramFolder() + dialect);
    // A fixed clock keeps the time of the run out of the output.
    post.FClock = [] { return LocalTime(19, 12, 2026, 8, 30, 15); };
    post.FAppName = "DXF Wizard";
    post.FSourceFile = "plate.dxf";
    for (int i = 0; i < 3; ++i) {
        post.SetBillet(i, i == 0 ? 120 : (i == 1 ? 80 : 12));
        post.SetShift(i, i == 0 ? 5 : (i == 1 ? 2.5 : 0));
    }
    post.SetSafe(2, 3);
    post.AddComment("Sample program");
    post.FSpeed = 12000;
    post.SetFeed(600);
    post.Header();
    post.SetTool(1);
    post.AddComment("Outline");
    // Positions are listed in the order of the axes in the set, so MakePositions(3) with z means Z
    // = 3.
    const TAxisSet xy = AxesOf({0, 1}), z = AxesOf({2}), xz = AxesOf({0, 2});
    post.RapidMove(xy, MakePositions(10, 10));
    post.RapidMove(z, MakePositions(3));
    post.RapidMove(xy, MakePositions(10, 10));
    post.SetFeed(150);
    post.FeedMove(z, MakePositions(-2));
    post.SetFeed(600);
    post.FeedMove(xy, MakePositions(60, 10));
    post.FeedMove(xy, MakePositions(60, 40));
    // The arguments are end, centre and normal: a quarter turn of radius 10 from (60,40).
    post.ArcMove(xy, MakePositions(50, 50), MakePositions(50, 40),
                 MakePositions(0, 0, 1)); // counter-clockwise
    post.ArcMove(xy, MakePositions(40, 60), MakePositions(50, 60), MakePositions(0, 0, -1)); // clockwise
    post.FeedMove(xy, MakePositions(10, 60));
    post.SetFeed(450);
    post.FeedMove(xy, MakePositions(10, 10));
    post.RapidMove(z, MakePositions(3));
    post.FSpeed = 8000;
    post.SetTool(2);
    post.AddComment("Ball end across X-Z");
    post.RapidMove(xy, MakePositions(20, 30));
    post.RapidMove(z, MakePositions(0));
    // A half circle of radius 5 from X 20 to X 30, with its normal along Y.
    post.ArcMove(xz, MakePositions(30, 0), MakePositions(25, 0), MakePositions(0, -1, 0));
    post.FeedMove(xy, MakePositions(35, 30));
    post.RapidMove(z, MakePositions(3));
    post.Footer();
}

} // namespace camtest
