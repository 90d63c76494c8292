// The NC program of a PCB job: header with the job's facts, tool definitions and blank, isolation
// milling of every outline loop of the cutter paths, spot drilling and drilling of the hole groups.
#pragma once

#include "core/data_types.h"
#include "platform/scene/MultiPolygon.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct TPcbHole {
    double X = 0, Y = 0;   // as placed, mm
    bool Disabled = false; // switched off in the view: a ghost in the drilling
};

struct TPcbDrillGroup {
    double DrillDiameter = 0; // mm
    bool Checked = true;
    int32_t DrillToolNo = 2;
    std::vector<TPcbHole> Holes;
};

struct TToolSpeedsFeeds {
    int32_t ToolNumber = 1;
    double FeedValue = 600; // mm/min
    int32_t SpeedValue = 20000;
};

// Everything the wizard's pages hold that goes into the program.
struct TPcbJob {
    std::string GerberFile;
    TUnits Units = TUnits::Metric;
    bool IsolationWarning = false;
    bool SolderSide = false, SolderSideY = false;
    double MirrorShiftX = 0, MirrorShiftY = 0;
    double CutDepth = 0.3, CutterDiameter = 0.25, DrillDepth = 2;
    int32_t CutterTool = 1, PilotTool = 1;
    bool PilotOnly = true;
    double BilletX = 100, BilletY = 100, BilletZ = 1.6;
    std::string RetractString = "3";
    bool OutputCutterPath = true, SpotDrill = true, OutputDrilling = false, AdditionalPasses = false,
         CutCCW = false;
    const gls::TGLMultiPolygonBase* ToolPath = nullptr;  // its outline is the first pass
    std::vector<const gls::TGLMultiPolygonBase*> Passes; // the chosen further passes
    std::vector<TPcbDrillGroup> DrillGroupList;
    std::vector<TToolSpeedsFeeds> ToolList;
    std::tm When{};
};

class TPcbProgram {
public:
    std::vector<std::string> CNCStrings;
    int32_t LastCNCTool = 0;

    // Writes the program of the job into CNCStrings.
    void CreateCNC(const TPcbJob& Job);
    std::string GetSpeed(const TPcbJob& Job, int32_t Tool) const;
    std::string GetFeed(const TPcbJob& Job, int32_t Tool) const;
    std::string GetDrillFeed(const TPcbJob& Job, int32_t Tool) const;
    // "[TOOLDEF T0101 D0.2500": the diameter in the program's units.
    static std::string ToolDef(int32_t Tool, double DiameterMm, TUnits Units);

private:
    void CNCUseTool(const TPcbJob& Job, int32_t Tool);
    void CNCAddToolPath(const TPcbJob& Job, const gls::TGLMultiPolygonBase& Path);
    void CNCAddSpotDrills(const TPcbJob& Job);
    void CNCAddDrills(const TPcbJob& Job);
};
