// Checks moves against the machine's travel and brings spindle speeds and feeds into its range.
// Positions are machine co-ordinates in millimetres. A failed check raises nothing: it returns false
// and gives, per axis, how far the move leaves the travel (9e9: the axis stays inside).
#pragma once

#include <cstdint>

#include "core/Vectors.h"

class TRead_Machinedata_file;

class TMoveValidator {
public:
    // Binds the definition (not owned) and takes its active travel limits.
    explicit TMoveValidator(TRead_Machinedata_file* machineData);

    // The travel of X, Y and Z as last taken from the definition. Every check takes the definition's
    // active limits again first, so a switch to the other limit set applies to the next move.
    Vector minusLimit;
    Vector plusLimit;

    TRead_Machinedata_file* MachData() const { return InternalmachData; }
    void SetMachData(TRead_Machinedata_file* machineData) { InternalmachData = machineData; }

    // Both ends of a straight move inside the travel, within 0.05 mm. The start is checked first and
    // the end only when the start passes; the excesses describe the point that failed. A start axis
    // that is not known (9e9) is not checked.
    bool LinearInRange(double& XExceeds, double& YExceeds, double startX, double startY, double startZ,
                       double endX, double endY, double endZ, double& ZExceeds);
    // Every point of the arc inside the travel of the plane's two axes (G17: X, Y; G18: X, Z; G19: Y, Z),
    // without tolerance. Direction is 2 (clockwise) or 3; XExceeds is the plane's first axis.
    bool ArcInRange(int32_t Direction, int32_t WhichPlane, double startX, double startY, double endX,
                    double endY, double centreX, double centreY, double& XExceeds, double& YExceeds);
    // The speed brought into the spindle range (a word not given, -1000, gives the minimum).
    int32_t SpeedInRange(int32_t Speed) const;
    // The feed capped by the maximum rate of every axis that moves, then raised to the minimum rate.
    double FeedInRange(double Feed, double startX, double startY, double startZ, double endX, double endY,
                       double endZ) const;
    // Bounding box of an XY arc from its end points and centre; the radius is the end point's distance
    // and a clockwise arc is measured counter-clockwise from its end.
    static void ArcExtents(double startX, double startY, double endX, double endY, double centreX,
                           double centreY, bool directionCW, double& minX, double& minY, double& maxX,
                           double& maxY);
    // Bounding box of an arc running counter-clockwise from startAngle to endAngle (degrees).
    static void DegreeArcExtents(double& minX, double& minY, double& maxY, double& maxX, double endAngle,
                                 double startAngle, double radius, double centreY, double centreX);

    // An angle lies on the counter-clockwise arc from startAngle to endAngle (start = end: a full turn).
    static bool DegreeAngleInRange(double angle, double startAngle, double endAngle);
    static bool InRealRange(double value, double first, double last) {
        return first <= value && value <= last;
    }
    static double Degrees_Radians(double degrees) { return ::Degrees_Radians(degrees); }
    static double MinReal(double a, double b) { return a < b ? a : b; }
    static double MaxReal(double a, double b) { return a > b ? a : b; }
    static void MinMaxReal(double a, double b, double& smaller, double& larger);
    static void SwapReals(double& a, double& b);

private:
    void TakeLimits();

    TRead_Machinedata_file* InternalmachData = nullptr;
};
