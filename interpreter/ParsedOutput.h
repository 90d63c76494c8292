// TParsedOutput: the pre-parse collector: keeps a compact copy of every finished block of a whole
// program run, with the program's extents, feed range, tool changes, M codes and a billet estimate.
#pragma once

#include "interpreter/BasicOutput.h"

#include <cstdint>
#include <memory>
#include <vector>

// One collected block.
class TParsedObj {
public:
    int32_t S = 0, M = 0, T = 0, G = 0, H = 0; // G -101 carries the G of the block before
    double F = 0;
    double X = 0, Y = 0, Z = 0; // G0-G3: with the G92 offset, an unset axis from the last position
    double I = 0, J = 0, K = 0; // G0-G3: with the G92 offset
    double R = 0;
    double CurrentX = 0, CurrentY = 0, CurrentZ = 0; // the last known position after the block
    double A = 0, V = 0, angle = 0;
    double ArcAngle = 0, Arcradius = 0;
    int32_t Plane = 17;
    bool Contour = false, Skip = false;
    int32_t LineNumber = 0;
};

inline constexpr double ParsedMaxStart = -99999; // a maximum not yet seen
inline constexpr double ParsedMinStart = 99999;  // a minimum not yet seen

// Extents cover every end point of G0 to G3 and, for arcs, the points where the arc crosses an axis
// direction of its plane. The billet estimate spans each axis from the program's origin to its far
// extents (a program centred on the origin counts both sides); Z is the depth below the top.
class TParsedList {
public:
    TParsedList();
    ~TParsedList();
    TParsedList(const TParsedList&) = delete;
    TParsedList& operator=(const TParsedList&) = delete;

    void Reset();
    void ClearParseList();
    void ClearToolArray();
    void ClearMCodeArray();
    void AddItem(std::unique_ptr<TParsedObj> ParsedObject);
    void AddTool(int32_t ToolNum);
    void AddMCode(int32_t Mcode);
    void AddCNCDataItem(const TCNC_data& Data);

    int32_t Count() const { return static_cast<int32_t>(List.size()); }
    const TParsedObj& Items(int32_t Index) const { return *List[static_cast<size_t>(Index)]; }

    TConvert* Convertor() const { return FConvert; }
    void SetConvertor(TConvert* Value) { FConvert = Value; }

    TParsedObj* ParsedData = nullptr; // the item being added
    TConvert* FConvert = nullptr;     // not owned; source of the G92 offsets
    int32_t LastTool = NotGivenWord;
    double LastX = NotGivenReal, LastY = NotGivenReal, LastZ = NotGivenReal;
    int32_t LastG = NotGivenWord;
    std::vector<std::unique_ptr<TParsedObj>> List;
    double MaxX = ParsedMaxStart, MaxY = ParsedMaxStart, MaxZ = ParsedMaxStart, MaxF = ParsedMaxStart;
    double MinX = ParsedMinStart, MinY = ParsedMinStart, MinZ = ParsedMinStart, MinF = ParsedMinStart;
    double BilletX = 0, BilletY = 0, BilletZ = 0;
    std::vector<int32_t> ToolArray;  // the tool of every tool change (M6), repeats included
    std::vector<int32_t> MCodeArray; // every M word, repeats included

private:
    void TakeExtent(double X, double Y, double Z);
    void TakeArcExtents(const TParsedObj& Item, double StartX, double StartY, double StartZ);
    void EstimateBillet();
};

// Collects blocks; it does not dispatch them into T, M, S, F and G operations.
class TParsedOutput : public TBasicOutput {
public:
    TParsedOutput();
    ~TParsedOutput() override;

    bool Initialise() override;
    void Execute() override;
    void Do_It(TCNC_data Data) override;
    void PostNextBlock() override;

    int32_t GetLineCount();
    void SetLineCount(int32_t Count) { FLineCount = Count; }
    int32_t LineCount() { return GetLineCount(); }

    int32_t FLineCount = 0;
    std::unique_ptr<TParsedList> ParseList;
};
