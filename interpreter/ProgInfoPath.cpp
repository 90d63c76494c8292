/*
 * Walks a parsed program and turns its motion blocks into line segments in machine coordinates,
 * checking each against the machine's travel. Rebuild drives the walk: it keeps the last position
 * in program coordinates, LinearCheck and CheckArcInRange judge a move, and AddSegment or
 * ArcVertices store it. DatumPos links the two systems and changes during the walk when a tool
 * change brings in a tool offset. UpdateOffsets must run before Rebuild whenever the work offset
 * changes, since Rebuild starts from the datum saved there. The walk ends at the first block that
 * gives a warning.
 */
#include "interpreter/ProgInfoPath.h"

#include "core/GeneralUtils.h"
#include "core/MoveValidator.h"
#include "core/OffsetData.h"
#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsets.h"
#include "interpreter/ParsedOutput.h"
#include "platform/rtl/NumberText.h"

#include <cmath>
#include <numbers>

namespace {

using P3 = std::array<double, 3>;

const std::string kHyphens(65, '-');

// An exact comparison is right here, because NotGivenReal is a marker that is assigned, not a
// computed value.
bool NotGiven(double V) {
    return V == NotGivenReal;
}

// The plane's two axes: G17 X and Y, G18 X and Z, G19 Y and Z.
std::pair<int, int> PlaneAxes(int32_t Plane) {
    switch (Plane) {
    case fnc_PlaneSelectXZ:
        return {0, 2};
    case fnc_PlaneSelectYZ:
        return {1, 2};
    default:
        return {0, 1};
    }
}

bool KnownPlane(int32_t Plane) {
    return Plane == fnc_PlaneSelectXY || Plane == fnc_PlaneSelectXZ || Plane == fnc_PlaneSelectYZ;
}

} // namespace

TProgInfoPath::TProgInfoPath() = default;

// Defined where TMoveValidator is a complete type, which deleting it through the smart pointer
// requires.
TProgInfoPath::~TProgInfoPath() = default;

// Made on first use and kept. The machine data is handed over on each call, so a changed
// MachineData pointer takes effect without a new validator.
TMoveValidator* TProgInfoPath::Validator() {
    if (!FValidator) FValidator = std::make_unique<TMoveValidator>(MachineData);
    FValidator->SetMachData(MachineData);
    return FValidator.get();
}

void TProgInfoPath::UpdateOffsets() {
    // The datum is the work offset of the set in use: the virtual one on a simulated machine.
    const TWorkOffsetData* offset = OffsetData != nullptr ? OffsetData->CurrentData() : nullptr;
    DatumPos = offset != nullptr ? std::array<float, 3>{static_cast<float>(offset->OffsetX()),
                                                        static_cast<float>(offset->OffsetY()),
                                                        static_cast<float>(offset->OffsetZ())}
                                 : std::array<float, 3>{};
    // Kept apart because ApplyToolOffset overwrites DatumPos[2]; Rebuild copies it back so that
    // each walk starts without a tool offset.
    FBaseDatum = DatumPos;
}

// Z is worked out afresh from the work offset, so offsets of successive tools do not add up. With
// a work offset of -50, a tool of 10 gives -40 and a following tool of 25 gives -25. A number
// outside 1 to Count leaves the work offset alone.
void TProgInfoPath::ApplyToolOffset(int32_t ToolNumber) {
    const TWorkOffsetData* offset = OffsetData != nullptr ? OffsetData->CurrentData() : nullptr;
    double z = offset != nullptr ? offset->OffsetZ() : 0;
    if (ToolData != nullptr && ToolNumber >= 1 && ToolNumber <= ToolData->Count())
        z += ToolData->GetItemData(ToolNumber)->ZOffset();
    DatumPos[2] = static_cast<float>(z);
}

std::string TProgInfoPath::Num(double V) const {
    return FloatToStrU(V, Units);
}

P3 TProgInfoPath::ToMachine(const P3& P) const {
    return {P[0] + DatumPos[0], P[1] + DatumPos[1], P[2] + DatumPos[2]};
}

void TProgInfoPath::AddSegment(const P3& A, const P3& B, TPathKind Kind, bool Wide) {
    const P3 a = ToMachine(A), b = ToMachine(B);
    TPathSegment s;
    s.A = {static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2])};
    s.B = {static_cast<float>(b[0]), static_cast<float>(b[1]), static_cast<float>(b[2])};
    // A segment out of limits loses its own kind, so its colour says only that it exceeds them.
    s.Kind = Wide ? pkWarning : Kind;
    s.Wide = Wide;
    Segments.push_back(s);
}

bool TProgInfoPath::LinearCheck(const P3& Last, const P3& Current) {
    const P3 a = ToMachine(Last), b = ToMachine(Current);
    // Cleared for each move, so that a warning cannot show an excess left from an earlier one.
    // Callers read these members right after a false result.
    XExceeds = YExceeds = ZExceeds = NotGivenReal;
    if (MachineData == nullptr) return true;
    return Validator()->LinearInRange(XExceeds, YExceeds, a[0], a[1], a[2], b[0], b[1], b[2], ZExceeds);
}

void TProgInfoPath::ClearLog() {
    ErrorWinVisible = false;
    WarningLog.clear();
}

// Empty lines are skipped; pass a single space to get a blank line in the log.
void TProgInfoPath::AddWarning(const std::string& Line1, const std::string& Line2) {
    DoneWarning = true;
    for (const std::string* line : {&Line1, &Line2})
        if (!line->empty()) WarningLog.push_back(*line);
}

void TProgInfoPath::AxisWarning(const std::string& Description, double XL, double YL, double ZL, double XC,
                                double YC, double ZC, double XEx, double YEx, double ZEx) {
    DoneWarning = true;
    WarningLog.push_back(Description);
    WarningLog.push_back(kHyphens);
    const struct {
        const char* axis;
        double from, to, exceeds;
    } axes[] = {{"X", XL, XC, XEx}, {"Y", YL, YC, YEx}, {"Z", ZL, ZC, ZEx}};
    for (const auto& a : axes) {
        // Only axes with an excess are listed. When none has one, as for an unknown arc plane, the
        // log gets just the description and a rule.
        if (NotGiven(a.exceeds)) continue;
        WarningLog.push_back(std::string("The ") + a.axis + " axis move from: " + a.axis + Num(a.from) +
                             " to: " + a.axis + Num(a.to));
        WarningLog.push_back("Exceeds machine limits by: " + Num(a.exceeds));
        WarningLog.push_back(kHyphens);
    }
}

bool TProgInfoPath::CheckArcInRange(const P3& Start, const P3& End, const P3& Centre, int32_t WhichPlane,
                                    int32_t ArcGCode, int32_t LineNumber) {
    // The points arrive in machine coordinates for the validator. The messages quote program
    // coordinates, so the datum is taken off again: machine X 120 with the datum at 100 is
    // reported as X 20.
    const P3 s{Start[0] - DatumPos[0], Start[1] - DatumPos[1], Start[2] - DatumPos[2]};
    const P3 e{End[0] - DatumPos[0], End[1] - DatumPos[1], End[2] - DatumPos[2]};
    const std::string line = std::to_string(LineNumber);
    if (!KnownPlane(WhichPlane)) {
        // An arc whose plane cannot be checked is reported rather than passed over.
        AxisWarning("G" + std::to_string(WhichPlane) + " Arc plane is not G17, G18 or G19. Line: " + line,
                    s[0], s[1], s[2], e[0], e[1], e[2], NotGivenReal, NotGivenReal, NotGivenReal);
        return false;
    }
    if (MachineData == nullptr) return true;
    const auto [a, b] = PlaneAxes(WhichPlane);
    double ex1 = NotGivenReal, ex2 = NotGivenReal;
    if (Validator()->ArcInRange(ArcGCode, WhichPlane, Start[a], Start[b], End[a], End[b], Centre[a],
                                Centre[b], ex1, ex2))
        return true;
    // The validator reports two excesses in plane order. They are put back under their own axes,
    // so for G18 the second one lands on Z and Y stays unset.
    std::array<double, 3> ex{NotGivenReal, NotGivenReal, NotGivenReal};
    ex[a] = ex1;
    ex[b] = ex2;
    static const char* kNames[] = {
        "G17 (XY) Arc exceeds limits. Line: ", "G18 (XZ) Arc exceeds limits. Line: ",
        "G19 (YZ) Arc exceeds limits. Line: "};
    // Indexing works because the plane codes are consecutive, and the KnownPlane check above keeps
    // the index between 0 and 2.
    AxisWarning(kNames[WhichPlane - fnc_PlaneSelectXY] + line, s[0], s[1], s[2], e[0], e[1], e[2], ex[0],
                ex[1], ex[2]);
    return false;
}

P3 TProgInfoPath::CircularInterp(const P3& Centre, int32_t WhichPlane, double Angle, double Radius) {
    const auto [a, b] = PlaneAxes(WhichPlane);
    const double rad = Angle * std::numbers::pi / 180.0;
    P3 p = Centre;
    // Rounded to single precision, the precision in which segments are stored.
    p[a] = static_cast<float>(Centre[a] + Radius * std::cos(rad));
    p[b] = static_cast<float>(Centre[b] + Radius * std::sin(rad));
    return p;
}

// I, J and K are the centre itself in program coordinates, not distances from the start. For G17,
// a start at (10, 0), centre (0, 0) and angle 90 give radius 10, length 15.7, so 16 chords of
// 5.625 degrees, ending at 270 degrees, which is (0, -10).
void TProgInfoPath::ArcVertices(const P3& Start, int32_t WhichPlane, double I, double J, double K,
                                double ArcAngle, TPathKind Kind, bool Wide) {
    // A zero angle stands for a full circle, which also covers an arc block without an angle
    // before any other has given one.
    if (ArcAngle == 0) ArcAngle = 360;
    if (!KnownPlane(WhichPlane)) WhichPlane = fnc_PlaneSelectXY;
    const auto [a, b] = PlaneAxes(WhichPlane);
    P3 centre{I, J, K};
    // The axis across the plane is not part of the centre: the arc lies at the start's height.
    for (int axis = 0; axis < 3; ++axis)
        if (axis != a && axis != b) centre[static_cast<size_t>(axis)] = Start[static_cast<size_t>(axis)];
    const double da = Start[a] - centre[a], db = Start[b] - centre[b];
    double startAngle = std::atan2(db, da) * 180.0 / std::numbers::pi;
    if (startAngle < 0) startAngle += 360;
    const double radius = std::hypot(da, db);
    const double arcLength = radius * 2 * std::numbers::pi * ArcAngle / 360.0;
    // One chord per millimetre, and at least one, so a short arc still shows.
    const int64_t n = std::max<int64_t>(1, std::llabs(vcl::Round(arcLength)));
    const double increment = ArcAngle / static_cast<double>(n);
    P3 previous = CircularInterp(centre, WhichPlane, startAngle, radius);
    // The radius comes from Start, so only rounding can separate the two points. The extra segment
    // closes such a gap and keeps the path connected.
    if (std::hypot(previous[0] - Start[0], previous[1] - Start[1], previous[2] - Start[2]) > 1e-6)
        AddSegment(Start, previous, Kind, Wide);
    for (int64_t i = 1; i <= n; ++i) {
        // A positive angle runs down from the start angle, which is clockwise in G17, and a
        // negative one runs up. Each angle is taken from the start and not from the previous one,
        // so rounding does not build up over many chords.
        double angle = std::fmod(startAngle - static_cast<double>(i) * increment, 360.0);
        if (angle < 0) angle += 360;
        const P3 p = CircularInterp(centre, WhichPlane, angle, radius);
        AddSegment(previous, p, Kind, Wide);
        previous = p;
    }
}

void TProgInfoPath::Rebuild() {
    ClearLog();
    DoneWarning = false;
    Segments.clear();
    // The previous walk may have left a tool offset in Z.
    DatumPos = FBaseDatum;
    ArcsHintVisible = false;
    if (ParsedData == nullptr || ParsedData->Count() <= 1) return;
    // From ArcsAsLinesFrom items on, arcs are drawn as one line from start to end. They are still
    // checked as arcs, so the warnings do not depend on the program's size.
    const bool doArcs = ParsedData->Count() < ArcsAsLinesFrom;
    ArcsHintVisible = !doArcs;
    // A first estimate of one segment an item; arcs cut into chords make the vector grow beyond
    // it.
    Segments.reserve(static_cast<size_t>(ParsedData->Count()));

    P3 last{}, current{};
    double lastArcAngle = 0;
    for (const auto& itemPtr : ParsedData->List) {
        const TParsedObj& item = *itemPtr;
        // Done before the motion test, so a tool change in a block without movement still shifts
        // the blocks after it.
        if (item.M == 6 && UseToolOffsets) ApplyToolOffset(item.T);
        // Motion only: the pseudo codes (billet, messages, end of program) carry no path.
        const bool motion = (item.G >= fnc_fastTraverse && item.G <= fnc_counterClockwise) || item.G == 28;
        if (!motion || item.LineNumber < 0) continue;
        const TPathKind kind = item.G == fnc_linear                                        ? pkLinear
                               : item.G == fnc_clockwise || item.G == fnc_counterClockwise ? pkCircular
                                                                                           : pkRapid;
        const P3 given{item.X, item.Y, item.Z};
        // A word left out keeps the axis where the last drawn move ended.
        for (size_t a = 0; a < 3; ++a)
            current[a] = NotGiven(given[a]) ? last[a] : given[a];
        const double arcAngle = NotGiven(item.ArcAngle) ? lastArcAngle : item.ArcAngle;
        const bool arc = kind == pkCircular;
        const bool centreGiven =
            !(NotGiven(item.I) && NotGiven(item.J) && NotGiven(item.K) && NotGiven(item.R));
        const std::string code = "G" + std::to_string(item.G);
        const std::string line = std::to_string(item.LineNumber);

        if (arc && centreGiven) {
            // The straight line between the end points is checked first. Only if that passes is
            // the arc itself checked, so a block is not reported twice for the same move.
            bool ok = LinearCheck(last, current);
            if (!ok)
                AxisWarning(code + " Circular move exceeds limits. Line: " + line, last[0], last[1], last[2],
                            current[0], current[1], current[2], XExceeds, YExceeds, ZExceeds);
            else
                ok = CheckArcInRange(ToMachine(last), ToMachine(current), ToMachine({item.I, item.J, item.K}),
                                     item.Plane, item.G, item.LineNumber);
            if (doArcs)
                ArcVertices(last, item.Plane, item.I, item.J, item.K, arcAngle, kind, !ok);
            else
                AddSegment(last, current, kind, !ok);
        } else {
            // Straight moves, reference returns and arcs without centre data are drawn as lines.
            const bool ok = LinearCheck(last, current);
            AddSegment(last, current, kind, !ok);
            if (!ok)
                AxisWarning(code + " Linear move exceeds limits. Line: " + line, last[0], last[1], last[2],
                            current[0], current[1], current[2], XExceeds, YExceeds, ZExceeds);
        }
        // Skipped when the move to the intermediate point has already failed, as the walk stops at
        // this block anyway.
        if (item.G == 28 && !DoneWarning) {
            // On from the intermediate point to the machine's zero point.
            const P3 zero{-DatumPos[0], -DatumPos[1], -DatumPos[2]};
            const bool ok = LinearCheck(current, zero);
            AddSegment(current, zero, pkRapid, !ok);
            if (!ok)
                AxisWarning(code + " Linear move exceeds limits. Line: " + line, current[0], current[1],
                            current[2], zero[0], zero[1], zero[2], XExceeds, YExceeds, ZExceeds);
            // Assigned only after the warning, which quotes the intermediate point as the start of
            // the move.
            current = zero;
        }
        if (item.M == 6 && MachineData != nullptr && !DoneWarning) {
            const auto& tc = MachineData->Tool_Change;
            // The change position is in machine coordinates, and AddSegment adds the datum again.
            // With the change at X 300 and the datum at 100, 200 is stored as the program position
            // and drawn at 300.
            const P3 change{tc.X - DatumPos[0], tc.Y - DatumPos[1], tc.Z - DatumPos[2]};
            AddSegment(current, change, pkToolChange, false);
            current = change;
        }
        // Reached only by motion blocks, so others leave the position and the arc angle as they
        // were.
        last = current;
        lastArcAngle = arcAngle;
        // The rest of the program is neither drawn nor checked, so the log holds the first
        // offending block and this advice. The offending move is already in Segments.
        if (DoneWarning) {
            AddWarning(" ", "Adjust work offsets so that program is within machine working envelope");
            ErrorWinVisible = true;
            break;
        }
    }
}
