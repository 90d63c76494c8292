// What the PCB manufacture wizard decides without its window: the artwork and drill file loaded into
// a fresh reader (the old board kept when a read fails), drill groups by diameter, the default blank,
// the turned board, the cutter paths and their further passes, the speed and feed list, and the job
// the program is written from.
#pragma once

#include "cam/GerberRead.h"
#include "cam/PcbProgram.h"

#include <array>
#include <memory>
#include <string>

class TPcbWizard {
public:
    TPcbWizard();

    std::unique_ptr<TGerberReader> GerberData;
    std::string GerberFile;
    TUnits FUnits = TUnits::Metric;
    int32_t FMaxSpeed = 25000, FMaxFeed = 5000;
    double BilletX = 100, BilletY = 100, BilletZ = 1.6, BilletCentreX = 50, BilletCentreY = 50;
    bool SolderSide = false, SolderSideY = false;
    double MirrorShiftX = 0, MirrorShiftY = 0;
    std::vector<TPcbDrillGroup> DrillGroupList;
    std::vector<TToolSpeedsFeeds> ToolList;
    gls::TGLMultiPolygon Circuit, ToolPath;
    std::array<gls::TGLMultiPolygon, 15> IsolationToolPaths;
    bool ToolPathDirty = false, ToolsDirty = true, IsolationWarning = false;
    double CutterDiameter = 0.25, CutDepth = 0.3, DrillDepth = 2;
    int32_t CutterTool = 1, PilotTool = 1;
    bool PilotOnly = true, AdditionalPasses = false;
    int32_t NumberOfPasses = 1; // 1 .. 15
    int32_t PassPercent = 8;    // 1 .. 9: 10 % .. 90 % of the cutter diameter
    std::string LastError;      // the reader's reason when a read failed

    // False with LastError set when the file cannot be used; the board shown before stays.
    bool LoadGerber(const std::string& FileName);
    // "" when read; else the message the window shows ("Open failed - Not a valid drill file" or
    // "Error - The drill file does not match the Gerber file").
    std::string LoadDrillFile(const std::string& FileName);
    void AutoDrill();
    void AddDrill(double X, double Y, double Diam);
    void ClearDrillGroups() { DrillGroupList.clear(); }
    void AutoSize();
    // Applies the side and turn choice to the mirror shifts.
    void SetSide(bool Solder, bool Vertically);
    // Changes that make the cutter paths stale mark them for calculation again.
    void SetCutterDiameter(double Diameter);
    void SetPasses(bool Additional, int32_t Passes, int32_t Percent);
    // The offset the n-th further pass (1-based) is built with.
    double PassOffset(int32_t n) const;
    void Calculate();
    void BuildToolList();
    // The job for the program text; the paths point into this wizard.
    TPcbJob MakeJob() const;
    // The program of the job, the cutter paths calculated first when they are stale.
    std::vector<std::string> CreateProgram(TPcbJob Job);

private:
    void ReadCopper();
};
