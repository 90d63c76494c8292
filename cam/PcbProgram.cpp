/*
 * Builds an NC program as text lines in CNCStrings from the values of a TPcbJob. CreateCNC starts
 * with an empty list, writes header and set-up, then runs milling, spot drilling and drilling in
 * that order as the job's flags ask. CNCUseTool comes before the moves of each section, and
 * LastCNCTool carries the loaded tool from one section to the next. Positions pass through TurnedX
 * and TurnedY, which mirror them for a turned board. The lines rely on modal codes such as G1 and
 * F, so their order matters.
 */
#include "cam/PcbProgram.h"

#include "cam/PostProcSupport.h"
#include "core/GeneralUtils.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

struct TSortItem {
    size_t Index;
    double MagicNumber;
};

std::string UnitText(TUnits u) {
    return u == TUnits::Inch ? "\"" : "mm";
}

// The board is turned about one axis, so x is mirrored only when the solder side is not turned in
// Y. With a shift of 100, x = 10 becomes 90; on the component side it stays 10.
double TurnedX(const TPcbJob& j, double x) {
    return j.SolderSide && !j.SolderSideY ? j.MirrorShiftX - x : x;
}
double TurnedY(const TPcbJob& j, double y) {
    return j.SolderSide && j.SolderSideY ? j.MirrorShiftY - y : y;
}

// The holes of a group column by column: by x (mirrored on the solder side), then y.
std::vector<size_t> SortedHoles(const TPcbJob& j, const TPcbDrillGroup& g) {
    std::vector<TSortItem> items;
    for (size_t i = 0; i < g.Holes.size(); ++i) {
        const TPcbHole& h = g.Holes[i];
        // One key stands for both coordinates: with BilletY = 100 the holes (10, 50), (10, 20) and
        // (11, 0) get 1050, 1020 and 1100, so 1 mm in x weighs as much as the whole blank height
        // in y. The minus sign puts larger x first on the solder side.
        items.push_back({i, (j.SolderSide ? -h.X : h.X) * j.BilletY + h.Y});
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const TSortItem& a, const TSortItem& b) { return a.MagicNumber < b.MagicNumber; });
    std::vector<size_t> out;
    for (const auto& it : items)
        out.push_back(it.Index);
    return out;
}

} // namespace

std::string TPcbProgram::ToolDef(int32_t Tool, double DiameterMm, TUnits Units) {
    char buf[96];
    const double d = Units == TUnits::Inch ? DiameterMm / 25.4 : DiameterMm;
    std::snprintf(buf, sizeof buf, "[TOOLDEF T%02d%02d D%.4f", Tool, Tool, d);
    return buf;
}

std::string TPcbProgram::GetSpeed(const TPcbJob& Job, int32_t Tool) const {
    std::string s = "20000";
    for (const auto& t : Job.ToolList)
        if (t.ToolNumber == Tool) s = std::to_string(t.SpeedValue);
    return s;
}

// Takes the first entry for the tool, while GetDrillFeed goes on to the last. This matters when a
// tool is listed twice, as when the cutter is also the pilot drill: milling uses the first feed,
// drilling the second.
std::string TPcbProgram::GetFeed(const TPcbJob& Job, int32_t Tool) const {
    for (const auto& t : Job.ToolList)
        if (t.ToolNumber == Tool) return FloatToStrU(t.FeedValue, Job.Units);
    return "600";
}

std::string TPcbProgram::GetDrillFeed(const TPcbJob& Job, int32_t Tool) const {
    std::string s = "600";
    for (const auto& t : Job.ToolList)
        if (t.ToolNumber == Tool) s = FloatToStrU(t.FeedValue, Job.Units);
    return s;
}

void TPcbProgram::CNCUseTool(const TPcbJob& Job, int32_t Tool) {
    if (Tool != LastCNCTool) {
        // Going home is written in incremental mode; the G90 in the tool line returns to absolute
        // mode, without which later positions would be read as distances.
        CNCStrings.push_back("G91 G28 X0 Y0 Z0");
        CNCStrings.push_back("M05");
        CNCStrings.push_back("G90 M6 T" + std::to_string(Tool));
    }
    CNCStrings.push_back("M03 S" + GetSpeed(Job, Tool));
    LastCNCTool = Tool;
}

void TPcbProgram::CNCAddToolPath(const TPcbJob& Job, const gls::TGLMultiPolygonBase& Path) {
    const auto F = [&](double v) { return FloatToStrU(v, Job.Units); };
    const gls::TPolygonList& loops = Path.GetOutline();
    std::vector<TSortItem> order;
    // Sorts by the first node after turning, low y first: with BilletX = 100 a loop starting at
    // (80, 10) gets 1080 and is cut before one at (5, 11) with 1105. Empty loops are left out
    // because point(0) needs a node.
    for (size_t i = 0; i < loops.size(); ++i)
        if (!loops[i].empty())
            order.push_back({i, TurnedY(Job, loops[i][0].Y) * Job.BilletX + TurnedX(Job, loops[i][0].X)});
    std::stable_sort(order.begin(), order.end(),
                     [](const TSortItem& a, const TSortItem& b) { return a.MagicNumber < b.MagicNumber; });
    // Mirroring one axis reverses the sense of a loop, so the solder side reads the nodes the
    // other way round to keep the cutting direction asked for.
    const bool forward = Job.CutCCW != Job.SolderSide;
    const std::string& R = Job.RetractString;
    for (const TSortItem& it : order) {
        const auto& loop = loops[it.Index];
        auto point = [&](size_t k) {
            return "X" + F(TurnedX(Job, loop[k].X)) + "Y" + F(TurnedY(Job, loop[k].Y));
        };
        CNCStrings.push_back("G0Z" + R);
        CNCStrings.push_back("G0" + point(0));
        // The plunge also puts G1 in force for the bare X-Y lines below, which would otherwise run
        // as rapid moves.
        CNCStrings.push_back("G1Z" + F(-Job.CutDepth));
        // Both ways start and end at node 0 to close the loop: four nodes run 0 1 2 3 0 forwards
        // and 0 3 2 1 0 backwards.
        if (forward) {
            for (size_t k = 0; k < loop.size(); ++k)
                CNCStrings.push_back(point(k));
            CNCStrings.push_back(point(0));
        } else {
            CNCStrings.push_back(point(0));
            for (size_t k = loop.size(); k-- > 0;)
                CNCStrings.push_back(point(k));
        }
    }
}

// Goes down to the cutting depth at the hole centres. The tool is not selected here: CNCUseTool
// must have been called with CutterTool before, as CreateCNC does.
void TPcbProgram::CNCAddSpotDrills(const TPcbJob& Job) {
    const auto F = [&](double v) { return FloatToStrU(v, Job.Units); };
    const std::string& R = Job.RetractString;
    for (const TPcbDrillGroup& g : Job.DrillGroupList) {
        CNCStrings.push_back("(Spot Drilling:");
        const auto order = SortedHoles(Job, g);
        CNCStrings.push_back("G0X0Y0Z" + R);
        CNCStrings.push_back("G1Z" + R + "F" + GetDrillFeed(Job, Job.CutterTool));
        for (size_t i : order) {
            const TPcbHole& h = g.Holes[i];
            CNCStrings.push_back("G1Z" + R);
            CNCStrings.push_back("G0X" + F(TurnedX(Job, h.X)) + "Y" + F(TurnedY(Job, h.Y)));
            CNCStrings.push_back("G1Z" + F(-Job.CutDepth));
        }
        CNCStrings.push_back("G1Z" + R);
    }
}

void TPcbProgram::CNCAddDrills(const TPcbJob& Job) {
    const auto F = [&](double v) { return FloatToStrU(v, Job.Units); };
    const std::string& R = Job.RetractString;
    for (size_t gi = 0; gi < Job.DrillGroupList.size(); ++gi) {
        const TPcbDrillGroup& g = Job.DrillGroupList[gi];
        if (!g.Checked) continue;
        const auto order = SortedHoles(Job, g);
        CNCStrings.push_back("(Drill group: " + std::to_string(gi));
        // With PilotOnly the checked groups share one tool, so CNCUseTool writes a tool change for
        // the first of them at most.
        const int32_t tool = Job.PilotOnly ? Job.PilotTool : g.DrillToolNo;
        CNCUseTool(Job, tool);
        CNCStrings.push_back("G0X0Y0Z" + R);
        CNCStrings.push_back("G1Z" + R + "F" + GetDrillFeed(Job, tool));
        for (size_t i : order) {
            const TPcbHole& h = g.Holes[i];
            if (h.Disabled) {
                CNCStrings.push_back("(Ghost Drill at: X" + F(h.X) + "Y" + F(h.Y));
                continue;
            }
            CNCStrings.push_back("G1Z" + R);
            CNCStrings.push_back("G0X" + F(TurnedX(Job, h.X)) + "Y" + F(TurnedY(Job, h.Y)));
            CNCStrings.push_back("G1Z-" + F(Job.DrillDepth));
        }
        CNCStrings.push_back("G1Z" + R);
    }
}

void TPcbProgram::CreateCNC(const TPcbJob& Job) {
    const auto F = [&](double v) { return FloatToStrU(v, Job.Units); };
    const std::string U = UnitText(Job.Units);
    CNCStrings.clear();
    // 0 stands for no tool yet, so a second program from the same object starts with a tool change
    // too.
    LastCNCTool = 0;
    CNCStrings.push_back("(Morvane Gerber to NC Wizard ");
    CNCStrings.push_back("(---------------------------");
    CNCStrings.push_back("(Filename: " + std::filesystem::path(Job.GerberFile).filename().string());
    CNCStrings.push_back("(Date: " + postproc::DateText(Job.When));
    CNCStrings.push_back("(Time: " + postproc::TimeText(Job.When));
    if (Job.IsolationWarning)
        CNCStrings.push_back("(Possible track isolation problem - inspect board closely !");
    std::string side = "(Board Side: ";
    if (Job.SolderSide)
        side += Job.SolderSideY ? "Solder Side (Turned vertically - bottom to top in the Y axis)"
                                : "Solder Side (Turned horizontally - left to right in the X axis)";
    else
        side += "Component Side";
    CNCStrings.push_back(side);
    CNCStrings.push_back("(Track Cutting Depth: " + F(Job.CutDepth) + U);
    CNCStrings.push_back("(Track Cutting Tool: T" + std::to_string(Job.CutterTool) +
                         " Diameter: " + F(Job.CutterDiameter) + U);
    CNCStrings.push_back(ToolDef(Job.CutterTool, Job.CutterDiameter, Job.Units));
    CNCStrings.push_back("(Drilling Depth: " + F(Job.DrillDepth) + U);
    for (const TPcbDrillGroup& g : Job.DrillGroupList) {
        if (!g.Checked) continue;
        CNCStrings.push_back("(Drill T" + std::to_string(g.DrillToolNo) + " Diameter: " + F(g.DrillDiameter) +
                             U);
        CNCStrings.push_back(ToolDef(g.DrillToolNo, g.DrillDiameter, Job.Units));
    }
    CNCStrings.push_back("(---------------------------");
    CNCStrings.push_back(Job.Units == TUnits::Inch ? "G20" : "G21");
    CNCStrings.push_back("[BILLET X" + F(Job.BilletX) + " Y" + F(Job.BilletY) + " Z" + F(Job.BilletZ));
    CNCStrings.push_back("G90");
    // The retract height goes in as text without conversion, so it must already be in the
    // program's units.
    const std::string& R = Job.RetractString;
    if (Job.OutputCutterPath) {
        CNCUseTool(Job, Job.CutterTool);
        // X and Y move first, while the tool is still at its home height; the drop to the retract
        // height follows.
        CNCStrings.push_back("G0X0Y0");
        CNCStrings.push_back("Z" + R);
        // Sets the feed for the whole milling section, as CNCAddToolPath writes no F of its own.
        CNCStrings.push_back("G1Z" + R + "F" + GetFeed(Job, Job.CutterTool));
        if (Job.ToolPath) CNCAddToolPath(Job, *Job.ToolPath);
        if (Job.AdditionalPasses)
            for (const auto* pass : Job.Passes)
                if (pass) CNCAddToolPath(Job, *pass);
        CNCStrings.push_back("G1Z" + R);
    }
    if (Job.SpotDrill) {
        CNCUseTool(Job, Job.CutterTool);
        CNCAddSpotDrills(Job);
    }
    if (Job.OutputDrilling) CNCAddDrills(Job);
    CNCStrings.push_back("G91 G28 X0 Y0 Z0");
    CNCStrings.push_back("M30");
}
