/*
 * Collects the finished blocks of a program run and measures the program while it stores them.
 * Do_It hands each block to the list and then asks for the next one, so a run carries on until the
 * end-of-file block or a stop. The list keeps the last G, tool and position from one block to the
 * next, and uses them to fill in what a block leaves out. Blocks must therefore arrive in program
 * order, and Execute resets the list before a run begins.
 */
#include "interpreter/ParsedOutput.h"

#include "core/convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// Room reserved up front to spare reallocations; it is not a limit, as the list grows beyond it.
constexpr std::size_t kListCapacity = 500;

// The range test relies on the motion codes being consecutive, from rapid traverse to the
// counter-clockwise arc.
bool IsMotion(int32_t G) {
    return G >= fnc_fastTraverse && G <= fnc_counterClockwise;
}

// An angle brought into [0, 2π).
double Normalised(double angle) {
    // fmod keeps the sign of its dividend, so a negative remainder needs one full turn added: -π/2
    // becomes 3π/2.
    constexpr double full = 2 * std::numbers::pi;
    angle = std::fmod(angle, full);
    return angle < 0 ? angle + full : angle;
}

} // namespace

// ---- TParsedList -------------------------------------------------------------------------------

TParsedList::TParsedList() {
    List.reserve(kListCapacity);
    Reset();
}

TParsedList::~TParsedList() = default;

void TParsedList::Reset() {
    // Maxima start low and minima start high, so the first real value replaces both.
    // EstimateBillet also compares with ParsedMaxStart to tell whether an axis was ever seen.
    MaxX = MaxY = MaxZ = MaxF = ParsedMaxStart;
    MinX = MinY = MinZ = MinF = ParsedMinStart;
    BilletX = BilletY = BilletZ = 0;
    LastTool = NotGivenWord;
    LastG = NotGivenWord;
    LastX = LastY = LastZ = NotGivenReal;
    ParsedData = nullptr;
    ClearParseList();
    ClearToolArray();
    ClearMCodeArray();
}

void TParsedList::ClearParseList() {
    List.clear();
}

void TParsedList::ClearToolArray() {
    ToolArray.clear();
}

void TParsedList::ClearMCodeArray() {
    MCodeArray.clear();
}

void TParsedList::AddItem(std::unique_ptr<TParsedObj> ParsedObject) {
    List.push_back(std::move(ParsedObject));
}

void TParsedList::AddTool(int32_t ToolNum) {
    ToolArray.push_back(ToolNum);
}

void TParsedList::AddMCode(int32_t Mcode) {
    MCodeArray.push_back(Mcode);
}

void TParsedList::AddCNCDataItem(const TCNC_data& Data) {
    auto item = std::make_unique<TParsedObj>();
    // Stays valid once the item has moved into the list: the list owns the block through a
    // pointer, so its address does not change when the vector grows.
    ParsedData = item.get();
    TParsedObj& p = *item;
    p.S = Data.S;
    p.M = Data.M;
    p.T = Data.T;
    // The closing block takes over the G before it and leaves LastG alone. The later tests on
    // Data.G still see EndOfFile.
    if (Data.G == EndOfFile) {
        p.G = LastG;
    } else {
        p.G = Data.G;
        LastG = Data.G;
    }
    p.H = Data.H;
    p.F = Data.F;
    p.X = Data.X;
    p.Y = Data.Y;
    p.Z = Data.Z;
    p.I = Data.I;
    p.J = Data.J;
    p.K = Data.K;
    p.A = Data.A;
    p.ArcAngle = static_cast<double>(Data.arcAngle);
    p.Arcradius = static_cast<double>(Data.arcRadius);
    p.V = Data.V;
    p.R = Data.R;
    p.angle = Data.angle;
    p.Contour = Data.Contour;
    p.Plane = Data.Plane;
    p.Skip = Data.Skip;
    p.LineNumber = Data.LineNumber;

    // A TOOLDEF directive's T names the tool it defines, not a tool to change to.
    if (Data.T != NotGivenWord && Data.G != ToolDef) LastTool = Data.T;
    // LastTool is updated first, so T5 M6 in one block records tool 5. A T word alone adds nothing
    // until an M6 follows, and an M6 before any T is known adds no tool.
    if (Data.M == 6 && LastTool != NotGivenWord) AddTool(LastTool);
    if (Data.M != NotGivenWord) AddMCode(Data.M);

    if (IsMotion(p.G)) {
        // The offsets go on before missing axes are filled in, because LastX, LastY and LastZ
        // already contain them. Filling first would add the offset twice.
        if (FConvert != nullptr) {
            auto shift = [](double& value, double offset) {
                if (value != NotGivenReal) value += offset;
            };
            shift(p.X, FConvert->G92XOffset);
            shift(p.I, FConvert->G92XOffset);
            shift(p.Y, FConvert->G92YOffset);
            shift(p.J, FConvert->G92YOffset);
            shift(p.Z, FConvert->G92ZOffset);
            shift(p.K, FConvert->G92ZOffset);
        }
        TakeExtent(p.X, p.Y, p.Z);
        // The arc needs the position before this block, which the lines below overwrite.
        const double startX = LastX, startY = LastY, startZ = LastZ;
        if (p.X == NotGivenReal && LastX != NotGivenReal) p.X = LastX;
        if (p.Y == NotGivenReal && LastY != NotGivenReal) p.Y = LastY;
        if (p.Z == NotGivenReal && LastZ != NotGivenReal) p.Z = LastZ;
        // Tests Data.G rather than p.G, so a closing block that inherited an arc code does not
        // sweep an arc of its own.
        if (Data.G == fnc_clockwise || Data.G == fnc_counterClockwise)
            TakeArcExtents(p, startX, startY, startZ);
        LastX = p.X;
        LastY = p.Y;
        LastZ = p.Z;
    }
    // A block without motion repeats the last position here, while its own X, Y and Z stay as
    // given.
    p.CurrentX = LastX;
    p.CurrentY = LastY;
    p.CurrentZ = LastZ;

    if (p.F > MaxF && p.F != NotGivenReal) MaxF = p.F;
    if (p.F < MinF) MinF = p.F;
    if (Data.G == BilletDef) {
        BilletX = Data.X;
        BilletY = Data.Y;
        BilletZ = Data.Z;
    }
    // Both conditions can come up in one run; a later call only fills in sizes that are still 0.
    if (Data.LineNumber == -1 || Data.M == fnc_endofprogram) EstimateBillet();
    AddItem(std::move(item));
}

void TParsedList::TakeExtent(double X, double Y, double Z) {
    const std::array<double, 3> value{X, Y, Z};
    const std::array<double*, 3> maxima{&MaxX, &MaxY, &MaxZ};
    const std::array<double*, 3> minima{&MinX, &MinY, &MinZ};
    for (std::size_t a = 0; a < 3; ++a) {
        if (value[a] > *maxima[a] && value[a] != NotGivenReal) *maxima[a] = value[a];
        if (value[a] < *minima[a]) *minima[a] = value[a];
    }
}

// The arc runs from the start about its centre through the signed sweep (positive clockwise in the
// plane's first-second axis frame); every axis direction it passes is an extreme of the path.
void TParsedList::TakeArcExtents(const TParsedObj& Item, double StartX, double StartY, double StartZ) {
    // The sweep starts at the angle of the start point, and each of the four axis directions it
    // reaches gives one extreme. Example in G17: start (10, 0), centre (0, 0), ArcAngle 90. The
    // sweep is -π/2, direction 0 is reached after 0 and gives X 10, and direction 3π/2 is reached
    // after π/2 and gives Y -10. The other two lie further off and are skipped.
    std::size_t first = 0, second = 1; // G17: X and Y
    if (Item.Plane == fnc_PlaneSelectXZ) second = 2;
    if (Item.Plane == fnc_PlaneSelectYZ) first = 1, second = 2;
    const std::array<double, 3> start{StartX, StartY, StartZ};
    const std::array<double, 3> centre{Item.I, Item.J, Item.K};
    const double s1 = start[first], s2 = start[second], c1 = centre[first], c2 = centre[second];
    if (s1 == NotGivenReal || s2 == NotGivenReal || c1 == NotGivenReal || c2 == NotGivenReal) return;
    const double sweep = -Item.ArcAngle * std::numbers::pi / 180; // counter-clockwise positive
    if (!std::isfinite(sweep) || sweep == 0) return;
    const double radius = std::hypot(s1 - c1, s2 - c2);
    const double startAngle = std::atan2(s2 - c2, s1 - c1);
    constexpr double tolerance = 1e-9;

    for (int quarter = 0; quarter < 4; ++quarter) {
        const double direction = quarter * std::numbers::pi / 2;
        const double travelled =
            sweep > 0 ? Normalised(direction - startAngle) : Normalised(startAngle - direction);
        // The tolerance keeps a direction that lies exactly at the arc's end from being lost to
        // rounding.
        if (travelled > std::fabs(sweep) + tolerance) continue;
        std::array<double, 3> point{NotGivenReal, NotGivenReal, NotGivenReal};
        if (quarter % 2 == 0)
            point[first] = c1 + (quarter == 0 ? radius : -radius);
        else
            point[second] = c2 + (quarter == 1 ? radius : -radius);
        TakeExtent(point[0], point[1], point[2]);
    }
}

// Only a size still at 0 is estimated, so a non-zero one from a billet definition wins. X from -20
// to 30 gives 50, and X from 10 to 50 also gives 50, because the span reaches back to the origin.
void TParsedList::EstimateBillet() {
    auto span = [](double max, double min) { return std::max(max, 0.0) - std::min(min, 0.0); };
    if (BilletX == 0 && MaxX != ParsedMaxStart) BilletX = span(MaxX, MinX);
    if (BilletY == 0 && MaxY != ParsedMaxStart) BilletY = span(MaxY, MinY);
    if (BilletZ == 0 && MaxZ != ParsedMaxStart) BilletZ = std::fabs(MinZ);
}

// ---- TParsedOutput -----------------------------------------------------------------------------

TParsedOutput::TParsedOutput() : ParseList(std::make_unique<TParsedList>()) {}

TParsedOutput::~TParsedOutput() = default;

bool TParsedOutput::Initialise() {
    const bool result = TBasicOutput::Initialise();
    // The list only borrows the converter. While it has none, coordinates are stored without G92
    // offsets.
    ParseList->FConvert = FConvert;
    return result;
}

void TParsedOutput::Execute() {
    // Clears what the previous run left before the base class starts the new one; the converter
    // pointer survives the reset.
    ParseList->Reset();
    stopped = false;
    TBasicOutput::Execute();
}

void TParsedOutput::Do_It(TCNC_data Data) {
    ParseList->AddCNCDataItem(Data);
    // The end-of-file block is stored like the others but asks for no successor, which ends the
    // run.
    if (Data.G != EndOfFile && !stopped) PostNextBlock();
}

void TParsedOutput::PostNextBlock() {
    ReportBlockDone(oParsed);
}

int32_t TParsedOutput::GetLineCount() {
    // Taken afresh from the list at each call, so a number set through SetLineCount is replaced
    // here.
    FLineCount = ParseList ? ParseList->Count() : 0;
    return FLineCount;
}
