/*
 * Keeps the state of a PCB job and turns it into a program. Loading artwork replaces the reader,
 * Circuit and the drill groups; Calculate derives ToolPath, the further passes and the isolation
 * warning from them. ToolPathDirty links the two halves: loading and the setters raise it,
 * Calculate lowers it, and CreateProgram calculates first when it is up. MakeJob hands the state
 * over as a TPcbJob, which TPcbProgram writes out.
 */
#include "cam/PcbWizard.h"
#include "platform/scene/Tessellator.h"

#include <algorithm>
#include <cmath>

TPcbWizard::TPcbWizard() : GerberData(std::make_unique<TGerberReader>()) {}

void TPcbWizard::AddDrill(double X, double Y, double Diam) {
    // Diameters are compared exactly, so holes share a group only when their values are identical.
    for (auto& g : DrillGroupList)
        if (g.DrillDiameter == Diam) {
            g.Holes.push_back({X, Y, false});
            return;
        }
    ToolsDirty = true;
    // Tool numbers start at 2 and wrap within 1 .. 16: the first group gets 1 % 16 + 1 = 2, the
    // 15th gets 16, the 16th gets 1.
    const int32_t k = static_cast<int32_t>(DrillGroupList.size()) + 1;
    DrillGroupList.push_back({Diam, true, k % 16 + 1, {{X, Y, false}}});
}

void TPcbWizard::ReadCopper() {
    DrillGroupList.clear();
    GerberData->DrawCircuit(
        Circuit, [this](double x, double y, double d) { AddDrill(x, y, d); }, nullptr, 0);
}

bool TPcbWizard::LoadGerber(const std::string& FileName) {
    // A fresh reader: a file that fails leaves the reader and board of the last good file.
    auto reader = std::make_unique<TGerberReader>();
    reader->SetUnits(GerberData->Units());
    std::string reason;
    reader->OnErrorNotify = [&](void*, const std::string& m, const std::string& d) {
        // Only the first message is kept; later ones do not overwrite it.
        if (reason.empty()) reason = m + d;
    };
    if (!reader->ReadFile(FileName)) {
        LastError = reason;
        return false;
    }
    // The callback refers to the local reason, so it must go before the reader outlives this
    // function.
    reader->OnErrorNotify = nullptr;
    GerberData = std::move(reader);
    LastError.clear();
    GerberFile = FileName;
    ToolPathDirty = true;
    ToolPath.Clear();
    for (auto& p : IsolationToolPaths)
        p.Clear();
    // The old mirror shifts came from the extents of the previous board, so the new one starts on
    // the component side with both at 0.
    SetSide(false, false);
    ReadCopper();
    return true;
}

std::string TPcbWizard::LoadDrillFile(const std::string& FileName) {
    if (!GerberData->ReadDrillFile(FileName)) return "Open failed - Not a valid drill file";
    // Cleared only after a successful read, so a drill file that cannot be read leaves the present
    // groups alone; a mismatch found below empties them.
    DrillGroupList.clear();
    bool mismatch = false;
    for (const TDrillPos& d : GerberData->DrillList) {
        if (d.XPos > 1000 || d.YPos > 1000) mismatch = true;
        AddDrill(d.XPos, d.YPos, d.Diam);
    }
    if (mismatch) {
        DrillGroupList.clear();
        return "Error - The drill file does not match the Gerber file";
    }
    return "";
}

void TPcbWizard::AutoDrill() {
    // Drops the present groups, those from a drill file included, and collects the holes from the
    // artwork again.
    ReadCopper();
}

void TPcbWizard::AutoSize() {
    if (!GerberData->ExtentsOK) GerberData->GetExtents(Circuit);
    const TExtents& e = GerberData->Extents;
    // The blank spans 0 .. max + 5, or min .. max + 5 when the copper reaches below 0.
    auto axis = [](double mn, double mx, double& size, double& centre) {
        // Copper from 10 to 70 gives size 75 and centre 37.5; from -10 to 70 it gives size 85 and
        // centre 75 - 42.5 = 32.5. SetSide reads these sizes, so the mirror shifts follow a new
        // blank only when it is called afterwards.
        size = mn > 0 ? mx + 5 : mx + 5 - mn;
        centre = mn > 0 ? size / 2 : mx + 5 - size / 2;
    };
    axis(e.XMin, e.XMax, BilletX, BilletCentreX);
    axis(e.YMin, e.YMax, BilletY, BilletCentreY);
    BilletZ = 1.6;
}

void TPcbWizard::SetSide(bool Solder, bool Vertically) {
    SolderSide = Solder;
    SolderSideY = Solder && Vertically;
    MirrorShiftX = MirrorShiftY = 0;
    if (!SolderSide) return;
    if (!GerberData->ExtentsOK) GerberData->GetExtents(Circuit);
    const TExtents& e = GerberData->Extents;
    // The shift is the sum of the blank's two edges, so mirroring swaps them: with XMin = -10 and
    // BilletX = 85 it is 65, which takes -10 to 75 and 75 to -10.
    MirrorShiftX = e.XMin > 0 ? BilletX : 2 * e.XMin + BilletX;
    MirrorShiftY = e.YMin > 0 ? BilletY : 2 * e.YMin + BilletY;
    if (SolderSideY)
        MirrorShiftX = 0;
    else
        MirrorShiftY = 0;
}

double TPcbWizard::PassOffset(int32_t n) const {
    const double D = CutterDiameter;
    // A full width like the CutterDiameter of the first pass, hence the factor 2. With D = 0.25
    // and PassPercent = 8, passes 1 and 2 give 0.65 and 1.05, so each lies 0.2 further out per
    // side; n = 0 would give D itself.
    return 2 * (PassPercent * 0.1 * D * n + D / 2);
}

namespace {

// The separate areas of a copper polygon: the exterior loops of its outline (counter-clockwise, the
// holes running clockwise), leaving out copper that lies wholly within a hole to be drilled (a
// track's end inside its pad's hole): the drill takes it.
size_t CopperAreas(const gls::TGLMultiPolygon& Copper, const std::vector<TPcbDrillGroup>& Drills) {
    const auto drilledAway = [&](const gls::TPointLoop& loop) {
        for (const TPcbDrillGroup& g : Drills)
            for (const TPcbHole& h : g.Holes) {
                // The small margin lets nodes that lie on the hole's edge count as inside in spite
                // of rounding.
                const double r = g.DrillDiameter / 2 + 1e-4;
                if (std::all_of(loop.begin(), loop.end(),
                                [&](const auto& p) { return std::hypot(p.X - h.X, p.Y - h.Y) <= r; }))
                    return true;
            }
        return false;
    };
    const auto& loops = Copper.GetOutline();
    return static_cast<size_t>(std::count_if(loops.begin(), loops.end(), [&](const gls::TPointLoop& loop) {
        return gls::SignedAreaXY(loop) > 0 && !drilledAway(loop);
    }));
}

} // namespace

void TPcbWizard::Calculate() {
    IsolationWarning = false;
    GerberData->DrawCircuit(ToolPath, nullptr, nullptr, CutterDiameter);
    if (AdditionalPasses)
        for (int32_t n = 1; n <= std::clamp(NumberOfPasses, 1, 15); ++n)
            GerberData->DrawCircuit(IsolationToolPaths[static_cast<size_t>(n - 1)], nullptr, nullptr,
                                    PassOffset(n));
    // The cutter merged copper areas that are apart: their gap is narrower than the cutter. Only the
    // separate areas count: a pad's hole that the cutter's path closes isolates nothing less.
    IsolationWarning = CopperAreas(ToolPath, DrillGroupList) < CopperAreas(Circuit, DrillGroupList);
    ToolPathDirty = false;
    ToolsDirty = true;
}

void TPcbWizard::BuildToolList() {
    ToolList.clear();
    auto add = [&](int32_t tool) { ToolList.push_back({tool, 600, FMaxSpeed}); };
    add(CutterTool);
    // The pilot is added without a check for duplicates, so a cutter and pilot with the same
    // number get a row each; the group drills are listed once per number.
    if (PilotOnly) {
        add(PilotTool);
    } else {
        for (const auto& g : DrillGroupList)
            if (std::none_of(ToolList.begin(), ToolList.end(),
                             [&](const TToolSpeedsFeeds& t) { return t.ToolNumber == g.DrillToolNo; }))
                add(g.DrillToolNo);
    }
    ToolsDirty = false;
}

TPcbJob TPcbWizard::MakeJob() const {
    // The retract height, the output flags, the cutting direction and the time are not set here
    // and keep the TPcbJob defaults until the caller fills them in.
    TPcbJob j;
    j.GerberFile = GerberFile;
    j.Units = FUnits;
    j.IsolationWarning = IsolationWarning;
    j.SolderSide = SolderSide;
    j.SolderSideY = SolderSideY;
    j.MirrorShiftX = MirrorShiftX;
    j.MirrorShiftY = MirrorShiftY;
    j.CutDepth = CutDepth;
    j.CutterDiameter = CutterDiameter;
    j.DrillDepth = DrillDepth;
    j.CutterTool = CutterTool;
    j.PilotTool = PilotTool;
    j.PilotOnly = PilotOnly;
    j.BilletX = BilletX;
    j.BilletY = BilletY;
    j.BilletZ = BilletZ;
    j.AdditionalPasses = AdditionalPasses;
    j.ToolPath = &ToolPath;
    if (AdditionalPasses)
        for (int32_t n = 1; n <= std::clamp(NumberOfPasses, 1, 15); ++n)
            j.Passes.push_back(&IsolationToolPaths[static_cast<size_t>(n - 1)]);
    j.DrillGroupList = DrillGroupList;
    j.ToolList = ToolList;
    return j;
}

void TPcbWizard::SetCutterDiameter(double Diameter) {
    if (Diameter == CutterDiameter) return;
    CutterDiameter = Diameter;
    ToolPathDirty = true;
}

void TPcbWizard::SetPasses(bool Additional, int32_t Passes, int32_t Percent) {
    Passes = std::clamp(Passes, 1, 15);
    Percent = std::clamp(Percent, 1, 9);
    // Compared after clamping, so asking for 20 passes when 15 are set changes nothing. Switching
    // the passes off does not make the first path stale; switching them on does, as they may never
    // have been built.
    if (Additional && (!AdditionalPasses || Passes != NumberOfPasses || Percent != PassPercent))
        ToolPathDirty = true;
    AdditionalPasses = Additional;
    NumberOfPasses = Passes;
    PassPercent = Percent;
}

std::vector<std::string> TPcbWizard::CreateProgram(TPcbJob Job) {
    if (ToolPathDirty) {
        Calculate();
        const TPcbJob fresh = MakeJob();
        // Only what Calculate changes is taken over, so the caller's other settings in Job
        // survive.
        Job.ToolPath = fresh.ToolPath;
        Job.Passes = fresh.Passes;
        Job.IsolationWarning = fresh.IsolationWarning;
    }
    TPcbProgram p;
    p.CreateCNC(Job);
    return p.CNCStrings;
}
