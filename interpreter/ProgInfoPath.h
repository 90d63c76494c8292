// TProgInfoPath: the walk of the program-information window over a pre-scanned block list: every move
// checked against the machine's travel from the work datum, the coloured line segments that draw the
// path, and the log of the moves that leave the working envelope. No window is needed.
#pragma once

#include "core/data_types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMoveValidator;
class TParsedList;
class TRead_Machinedata_file;
class TToolOffsets;
class TWorkOffsets;

enum TPathKind : uint8_t { pkRapid, pkLinear, pkCircular, pkToolChange, pkWarning };

// One straight piece of the drawn path in machine co-ordinates; Wide pieces are drawn 3 pixels wide.
struct TPathSegment {
    std::array<float, 3> A{}, B{};
    TPathKind Kind = pkRapid;
    bool Wide = false;
};

class TProgInfoPath {
public:
    // From this many items on, arcs are drawn as straight lines from start to end.
    static constexpr int32_t ArcsAsLinesFrom = 10000;

    TProgInfoPath();
    ~TProgInfoPath();
    TProgInfoPath(const TProgInfoPath&) = delete;
    TProgInfoPath& operator=(const TProgInfoPath&) = delete;

    // Not owned; the owner replaces them before every rebuild.
    const TParsedList* ParsedData = nullptr;
    TToolOffsets* ToolData = nullptr;
    TWorkOffsets* OffsetData = nullptr;
    TRead_Machinedata_file* MachineData = nullptr;
    TUnits Units = Metric;
    // Tool changes (M6) move the datum's Z by the new tool's length offset.
    bool UseToolOffsets = true;

    // The work datum in machine co-ordinates.
    std::array<float, 3> DatumPos{};
    std::vector<TPathSegment> Segments;
    std::vector<std::string> WarningLog;
    bool ErrorWinVisible = false;
    bool ArcsHintVisible = false;
    bool DoneWarning = false;
    // How far the last checked move leaves the travel per axis (9e9: within).
    double XExceeds = NotGivenReal, YExceeds = NotGivenReal, ZExceeds = NotGivenReal;

    // The datum := the current work offset (the values of the active real or virtual set).
    void UpdateOffsets();
    void ApplyToolOffset(int32_t ToolNumber);
    // Walks the list again: segments, checks and log together.
    void Rebuild();

    void ClearLog();
    void AddWarning(const std::string& Line1, const std::string& Line2);
    void AxisWarning(const std::string& Description, double XL, double YL, double ZL, double XC, double YC,
                     double ZC, double XExceeds, double YExceeds, double ZExceeds);
    // Start, end and centre in machine co-ordinates.
    bool CheckArcInRange(const std::array<double, 3>& Start, const std::array<double, 3>& End,
                         const std::array<double, 3>& Centre, int32_t WhichPlane, int32_t ArcGCode,
                         int32_t LineNumber);
    // Appends the arc's chords (program co-ordinates; the datum is added), one per millimetre of arc
    // and at least one; a positive ArcAngle runs clockwise, 0 is a full circle.
    void ArcVertices(const std::array<double, 3>& Start, int32_t WhichPlane, double I, double J, double K,
                     double ArcAngle, TPathKind Kind, bool Wide);
    static std::array<double, 3> CircularInterp(const std::array<double, 3>& Centre, int32_t WhichPlane,
                                                double Angle, double Radius);

private:
    void AddSegment(const std::array<double, 3>& A, const std::array<double, 3>& B, TPathKind Kind,
                    bool Wide);
    std::array<double, 3> ToMachine(const std::array<double, 3>& P) const;
    bool LinearCheck(const std::array<double, 3>& Last, const std::array<double, 3>& Current);
    std::string Num(double V) const;

    TMoveValidator* Validator();
    std::unique_ptr<TMoveValidator> FValidator;
    std::array<float, 3> FBaseDatum{};
};
