/*
 * Reads the records of an EdgeCAM simulation file and turns them into running machine state.
 * CreateSimRecord picks an object by type number, and its Serialise reads the body in file order,
 * base part first, with version numbers deciding which fields exist. Records that matter to the
 * program write units, billet, tools, feeds and moves into TCNCFiler; the others are read and
 * dropped so that the next record starts at the right byte. A tool path spans several calls:
 * Serialise takes the first move and SerialiseMove one more per call, counted in TCNCFiler.
 * WriteData then hands the state out as a block.
 */
#include "interpreter/EdgeCAMSim.h"

#include "core/data_types.h"
#include "platform/rtl/NumberText.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Put into the coordinate and feed words by Reset, so that a word not set yet differs from a real
// 0.
constexpr double kNotGiven = 9e9;
// The same idea for M and G, where 0 cannot mean "none" because G 0 is the rapid move.
constexpr int32_t kNoCode = -1000;
constexpr size_t kPointSize = 24;
// 44 bytes: the version, two 2-byte codes and nine 4-byte values, matching the fields
// TMoveData::Serialise reads. Both must change together.
constexpr size_t kMoveSize = 4 + 2 + 2 + 9 * 4;

// Reads a part's version and answers whether it lies in [Low, High].
bool ReadVersion(TSimFiler& F, int32_t& Version, int32_t Low, int32_t High) {
    // A version outside the range counts as a failed read, because the layout after it is unknown
    // and the start of the next record could not be found.
    return F.Read(Version) && Version >= Low && Version <= High;
}

bool SkipPoints(TSimFiler& F, int32_t Count) {
    TSimPoint p{};
    for (int32_t i = 0; i < Count; ++i)
        if (!F.ReadPoint(p)) return false;
    return true;
}

// The stored count is in items, not points: 10 triangles with PointsPerItem 3 make 30 points to
// step over.
bool SkipCountedPoints(TSimFiler& F, size_t PointsPerItem) {
    int32_t n = 0;
    return F.ReadCount(n, kPointSize * PointsPerItem) &&
           SkipPoints(F, n * static_cast<int32_t>(PointsPerItem));
}

// A part that only needs to be stepped over.
template <class... T> bool ReadAll(TSimFiler& F, T&... Values) {
    // The fold runs from left to right and stops at the first failure, so the arguments must be
    // listed in file order and with the stored types.
    return (F.Read(Values) && ...);
}

bool ReadHolderPart(TSimFiler& F) {
    int32_t version = 0;
    std::string name;
    return ReadVersion(F, version, 1, 1) && F.ReadString(name);
}

// Leading part shared by the fixture records. Version 1 ends after the id; version 2 adds the
// assignment and its index.
bool ReadFixturePart(TSimFiler& F) {
    int32_t version = 0, id = 0, index = 0;
    uint32_t colour = 0;
    int16_t assignment = 0;
    if (!ReadVersion(F, version, 1, 2) || !ReadAll(F, colour, id)) return false;
    return version == 1 || ReadAll(F, assignment, index);
}

// Just the three feeds are kept in Turret. The two matrices and two points are read into the same
// variables because their values are dropped, but their bytes must be consumed. Version 2 adds
// swing, version 3 also the spindle.
bool ReadTurretBody(TSimFiler& F, TSimulationTurret* Turret) {
    int32_t version = 0;
    TSimMatrix m{};
    TSimPoint p{};
    int16_t axes = 0, discipline = 0;
    bool resolve = false, swing = false;
    int32_t spindle = 0;
    if (!ReadVersion(F, version, 1, 3) || !F.ReadMatrix(m) || !F.ReadMatrix(m) || !F.ReadPoint(p) ||
        !F.ReadPoint(p) ||
        !ReadAll(F, Turret->m_rFeedXY, Turret->m_rFeedZ, Turret->m_rAngularFeed, axes, discipline, resolve))
        return false;
    if (version >= 2 && !F.Read(swing)) return false;
    return version < 3 || F.Read(spindle);
}

// Records that are read only to keep the position in the file.
class TSimulationSkipped : public TSimulationBase {
public:
    using TBody = bool (*)(TSimFiler&);
    TSimulationSkipped(SIM_TYPE Type, TBody Body) : FType(Type), FBody(Body) {}
    // Reads the base version that the other record classes read too, then leaves the rest to the
    // body function, which has to consume the body exactly.
    bool Serialise(TSimFiler& F, TCNCFiler& C) override {
        return TSimulationBase::Serialise(F, C) && FBody(F);
    }
    SIM_TYPE GetType() const override { return FType; }

private:
    SIM_TYPE FType;
    TBody FBody;
};

bool ReadTarget(TSimFiler& F) {
    int32_t version = 0;
    std::string name;
    bool world = false;
    return ReadVersion(F, version, 1, 1) && SkipCountedPoints(F, 3) && F.ReadString(name) && F.Read(world);
}

// MaxX may be null when the caller has no use for the width; otherwise it is raised to the largest
// first coordinate found and must hold a start value.
bool ReadRevolvedProfiles(TSimFiler& F, double* MaxX) {
    int32_t n = 0;
    if (!F.ReadCount(n, 4)) return false;
    for (int32_t i = 0; i < n; ++i) {
        // A new profile for each round, since TProfile::Serialise appends to the points already
        // there.
        TRevolvedProfile profile;
        if (!profile.Serialise(F)) return false;
        for (const auto& p : profile.GetProfile())
            if (MaxX != nullptr) *MaxX = std::max(*MaxX, static_cast<double>(p[0]));
    }
    return true;
}

bool ReadMillHolder(TSimFiler& F) {
    int32_t version = 0;
    double maxX = 0;
    return ReadHolderPart(F) && ReadVersion(F, version, 1, 1) && ReadRevolvedProfiles(F, &maxX);
}

bool ReadTurnHolder(TSimFiler& F) {
    int32_t version = 0, n = 0;
    if (!ReadHolderPart(F) || !ReadVersion(F, version, 1, 1) || !F.ReadCount(n, 4)) return false;
    for (int32_t i = 0; i < n; ++i) {
        TExtrudedProfile profile;
        if (!profile.Serialise(F)) return false;
    }
    return true;
}

bool ReadSequence(TSimFiler& F) {
    int32_t version = 0;
    std::string name, post;
    bool compatible = false;
    return ReadVersion(F, version, 1, 1) && F.ReadString(name) && F.ReadString(post) && F.Read(compatible);
}

bool ReadIndex(TSimFiler& F) {
    int32_t version = 0;
    TSimMatrix m{};
    int16_t turret = 0, direction = 0, type = 0;
    double primary = 0, secondary = 0;
    return ReadVersion(F, version, 1, 1) && F.ReadMatrix(m) &&
           ReadAll(F, turret, direction, type, primary, secondary);
}

bool ReadSync(TSimFiler& F) {
    int32_t version = 0;
    int16_t turret = 0, next = 0;
    return ReadVersion(F, version, 1, 1) && ReadAll(F, turret, next);
}

bool ReadSTLFixture(TSimFiler& F) {
    int32_t version = 0;
    std::string name;
    // Three nested parts, the first two with a version of their own: the common fixture part, then
    // the triangles, then the name.
    return ReadFixturePart(F) && ReadVersion(F, version, 1, 1) && SkipCountedPoints(F, 3) &&
           F.ReadString(name);
}

bool ReadIntegers(TSimFiler& F) {
    int32_t n = 0, value = 0;
    if (!F.ReadCount(n, 4)) return false;
    for (int32_t i = 0; i < n; ++i)
        if (!F.Read(value)) return false;
    return true;
}

bool ReadUpdateFixture(TSimFiler& F) {
    int32_t version = 0;
    // Two counted lists of integers follow each other directly after the version.
    return ReadVersion(F, version, 1, 1) && ReadIntegers(F) && ReadIntegers(F);
}

bool ReadBoxFixture(TSimFiler& F) {
    int32_t version = 0;
    TBox box;
    return ReadFixturePart(F) && ReadVersion(F, version, 1, 1) && box.Serialise(F);
}

// Version 1: points, reference and axis; version 2: a revolved profile.
bool ReadRotatedBody(TSimFiler& F, TRevolvedProfile& Profile) {
    // Used by both the rotated fixture and the rotated stock. The caller passes an empty Profile,
    // as points are appended in either version.
    int32_t version = 0;
    if (!ReadVersion(F, version, 1, 2)) return false;
    if (version == 2) return Profile.Serialise(F);
    int32_t n = 0;
    if (!F.ReadCount(n, kPointSize)) return false;
    for (int32_t i = 0; i < n; ++i) {
        TSimPoint p{};
        if (!F.ReadPoint(p)) return false;
        Profile.AddPoint(p);
    }
    return F.ReadPoint(Profile.m_ptReference) && F.ReadPoint(Profile.m_vecAxis);
}

bool ReadRotatedFixture(TSimFiler& F) {
    TRevolvedProfile profile;
    return ReadFixturePart(F) && ReadRotatedBody(F, profile);
}

bool ReadProfileFixture(TSimFiler& F) {
    int32_t version = 0;
    TExtrudedProfile profile;
    return ReadFixturePart(F) && ReadVersion(F, version, 1, 1) && profile.Serialise(F);
}

bool ReadSpindle(TSimFiler& F) {
    int32_t version = 0, id = 0;
    TSimPoint origin{};
    double stickOut = 0, length = 0;
    TSimMatrix m{};
    return ReadVersion(F, version, 1, 1) && F.Read(id) && F.ReadPoint(origin) &&
           ReadAll(F, stickOut, length) && F.ReadMatrix(m);
}

bool ReadTwoInts(TSimFiler& F) {
    int32_t version = 0, a = 0, b = 0;
    return ReadVersion(F, version, 1, 1) && ReadAll(F, a, b);
}

bool ReadRotaryModeChange(TSimFiler& F) {
    int32_t version = 0, turret = 0;
    bool rotary = false;
    return ReadVersion(F, version, 1, 1) && ReadAll(F, turret, rotary);
}

bool ReadSpindleMove(TSimFiler& F) {
    int32_t version = 0;
    return ReadVersion(F, version, 1, 1) && SkipCountedPoints(F, 1);
}

bool ReadSpindleDock(TSimFiler& F) {
    int32_t version = 0;
    // A dock record is a complete spindle move followed by one more version number and no further
    // fields.
    return ReadSpindleMove(F) && ReadVersion(F, version, 1, 1);
}

// The offsets move the lower X and Y edges and the top face to zero. X from -10 to 90 gives size
// 100 and offset 10; Z from -30 to 5 gives size 35 and offset -5.
TBilletDef ExtentsWithTopAtZero(const TBox& Box) {
    TBilletDef def;
    def.X = Box.ptMax[0] - Box.ptMin[0];
    def.Y = Box.ptMax[1] - Box.ptMin[1];
    def.Z = Box.ptMax[2] - Box.ptMin[2];
    def.OffsetX = -Box.ptMin[0];
    def.OffsetY = -Box.ptMin[1];
    def.OffsetZ = -Box.ptMax[2];
    return def;
}

} // namespace

// Supplies both the first header line and the text of the wrong-type message; an unlisted code
// gets the bare product name.
std::string DisciplineName(int16_t Discipline) {
    switch (Discipline) {
    case SIM_MILL:
        return "EdgeCAM Milling";
    case SIM_TURN:
        return "EdgeCAM Turning";
    case SIM_WIRE:
        return "EdgeCAM Wire";
    default:
        return "EdgeCAM";
    }
}

// ---- Geometry -------------------------------------------------------------------------------------

void TBox::Reset() {
    // The limits start inside out, so the first AddPoint sets both of them. Without this call
    // before the first point, old or zero corners would count as part of the box.
    ptMin = {9e9F, 9e9F, 9e9F, 0};
    ptMax = {-9e9F, -9e9F, -9e9F, 0};
}

void TBox::AddPoint(const TSimPoint& P) {
    for (size_t i = 0; i < 3; ++i) {
        ptMin[i] = std::min(ptMin[i], P[i]);
        ptMax[i] = std::max(ptMax[i], P[i]);
    }
}

// Takes the two corners as stored, without sorting them; TSimulationBoxStock::GetDims does that.
bool TBox::Serialise(TSimFiler& F) {
    return F.ReadPoint(ptMin) && F.ReadPoint(ptMax);
}

// Points are appended, not replaced. Version 1 carries a matrix ahead of the points, which is read
// to get past it and then dropped.
bool TProfile::Serialise(TSimFiler& F) {
    int32_t version = 0;
    if (!ReadVersion(F, version, 1, 2)) return false;
    TSimMatrix unused{};
    if (version == 1 && !F.ReadMatrix(unused)) return false;
    int32_t n = 0;
    if (!F.ReadCount(n, kPointSize)) return false;
    for (int32_t i = 0; i < n; ++i) {
        TSimPoint p{};
        if (!F.ReadPoint(p)) return false;
        AddPoint(p);
    }
    return true;
}

// An index outside the list gives a zero point, and Put ignores such an index, so neither can
// touch memory beyond the points.
TSimPoint TProfile::Get(int32_t Index) const {
    if (Index < 0 || static_cast<size_t>(Index) >= FPoints.size()) return {};
    return FPoints[static_cast<size_t>(Index)];
}

void TProfile::Put(int32_t Index, const TSimPoint& P) {
    if (Index >= 0 && static_cast<size_t>(Index) < FPoints.size()) FPoints[static_cast<size_t>(Index)] = P;
}

bool TRevolvedProfile::Serialise(TSimFiler& F) {
    int32_t version = 0;
    return TProfile::Serialise(F) && ReadVersion(F, version, 1, 1) && F.ReadPoint(m_ptReference) &&
           F.ReadPoint(m_vecAxis);
}

bool TExtrudedProfile::Serialise(TSimFiler& F) {
    // Identity is set first because version 1 stores no matrix; its points then pass unchanged
    // through TSimulationProfileStock::GetDims.
    m_matTransform = {TSimPoint{1, 0, 0, 0}, TSimPoint{0, 1, 0, 0}, TSimPoint{0, 0, 1, 0}, TSimPoint{}};
    int32_t version = 0;
    if (!TProfile::Serialise(F) || !ReadVersion(F, version, 1, 2)) return false;
    if (version == 2 && !F.ReadMatrix(m_matTransform)) return false;
    return F.Read(m_rDepth);
}

bool TMoveData::Serialise(TSimFiler& F) {
    int32_t version = 0;
    return ReadVersion(F, version, 1, 1) && ReadAll(F, CutType, ArcPlane, xc, yc, radius, x, y, z, a, b, c);
}

// Gives the swept angle in degrees, positive for clockwise and negative otherwise. From (10, 0)
// around (0, 0) to (0, -10) the start angle is 0 and the end angle -90: clockwise gives 90, the
// other way -270.
double ArcSweep(double Sx, double Sy, double Cx, double Cy, double Ex, double Ey, bool Clockwise) {
    const double rs = std::hypot(Sx - Cx, Sy - Cy);
    const double re = std::hypot(Ex - Cx, Ey - Cy);
    // A start or end on the centre has no direction, so no angle can be formed.
    if (rs < 1e-9 || re < 1e-9) return 0;
    double sweep = 360;
    // Single-precision file values: a closure within a micrometre is a full circle.
    if (std::hypot(Ex - Sx, Ey - Sy) > 1e-3) {
        const double as = std::atan2(Sy - Cy, Sx - Cx) * 180 / std::numbers::pi;
        const double ae = std::atan2(Ey - Cy, Ex - Cx) * 180 / std::numbers::pi;
        sweep = std::fmod(Clockwise ? as - ae : ae - as, 360.0);
        // fmod keeps the sign of its first operand; adding a turn brings the sweep into the range
        // above 0 up to 360.
        if (sweep <= 0) sweep += 360;
    }
    return Clockwise ? sweep : -sweep;
}

// ---- TCNCFiler ------------------------------------------------------------------------------------

TCNCFiler::TCNCFiler() {
    Reset();
    // Set separately, since Reset leaves the units alone.
    FMetric = true;
}

void TCNCFiler::Reset(TCNC_EdgeCAM& Value) {
    // A fresh value first gives all the words their defaults; those where 0 is a valid entry are
    // then marked as not given.
    Value = TCNC_EdgeCAM();
    for (double* v :
         {&Value.F, &Value.X, &Value.Y, &Value.Z, &Value.I, &Value.J, &Value.K, &Value.R, &Value.A, &Value.V})
        *v = kNotGiven;
    Value.M = kNoCode;
    Value.G = kNoCode;
}

void TCNCFiler::Reset() {
    Reset(Data);
    BilletDefined = FResendBilletDef = ToolPathActive = FHeaderFound = false;
    ToolPathCount = ToolPathIndex = 0;
    HeaderStr.clear();
    ToolDefs.clear();
}

void TCNCFiler::SetMetric(bool Value) {
    FMetric = Value;
    Data.G = Value ? 21 : 22;
}

void TCNCFiler::SetS(int32_t v) {
    // A changed speed also issues the spindle start, while the same speed again adds no M code.
    if (v != Data.S) Data.M = 3;
    Data.S = v;
}

void TCNCFiler::SetT(int32_t v) {
    Data.T = v;
    // Zeroing the speed makes the next SetS count as a change. After 1000, a tool change and 1000
    // again, M 3 is therefore issued once more for the new tool.
    Data.S = 0;
}

void TCNCFiler::SetHeaderFound(bool Value) {
    // Set before the early return and the reports, because from here on AddBilletDef and
    // AddToolDef report at once. Whatever arrived before the header was just stored and is caught
    // up with below.
    FHeaderFound = Value;
    if (!Value) return;
    HeaderStr.push_back(FMetric ? "Metric Units" : "Inch Units");
    HeaderStr.emplace_back();
    if (BilletDefined) {
        WriteBilletInfo();
        // The header's own block carries the units code in G, so the billet has to wait for the
        // next call.
        FResendBilletDef = true;
    }
    for (size_t i = 0; i < ToolDefs.size(); ++i)
        WriteToolInfo(static_cast<int32_t>(i));
}

void TCNCFiler::AddMoveData(const TMoveData& M) {
    switch (M.CutType) {
    case OP_RAPID:
        Data.G = 0;
        break;
    case OP_FEED:
        Data.G = 1;
        break;
    case OP_ARC:
        // The sign of the radius holds the direction: positive is clockwise, G 2, anything else G
        // 3. The size alone is passed to SetR further down.
        Data.G = M.radius > 0 ? 2 : 3;
        break;
    default:
        Data.G = kNoCode;
        break;
    }
    // The end point must be in Data before the sweep is worked out below, which runs from LastMove
    // to Data.
    SetX(M.x);
    SetY(M.y);
    SetZ(M.z);
    const bool clockwise = M.radius > 0;
    switch (M.ArcPlane) {
    case XY_ARC:
        // The centre pair xc, yc belongs to the two axes of the arc plane, so it lands in
        // different words per plane. The remaining centre word takes the end position of the third
        // axis, here Z.
        SetI(M.xc);
        SetJ(M.yc);
        Data.A = ArcSweep(LastMove.X, LastMove.Y, Data.I, Data.J, Data.X, Data.Y, clockwise);
        Data.K = Data.Z;
        break;
    case ZX_ARC:
        SetI(M.xc);
        SetK(M.yc);
        Data.A = ArcSweep(LastMove.X, LastMove.Z, Data.I, Data.K, Data.X, Data.Z, clockwise);
        Data.J = Data.Y;
        break;
    case ZY_ARC:
        SetJ(M.xc);
        SetK(M.yc);
        Data.A = ArcSweep(LastMove.Y, LastMove.Z, Data.J, Data.K, Data.Y, Data.Z, clockwise);
        Data.I = Data.X;
        break;
    default:
        break;
    }
    SetR(std::fabs(M.radius));
    // Stored after the sweep, which still needs the previous end point. Taken from Data, so the
    // next arc's start and end are both values as the setters stored them.
    LastMove = {Data.X, Data.Y, Data.Z};
    SetV(0);
}

void TCNCFiler::AddToolDef(const std::string& Name, int32_t ID, double d, double r, double e, double f,
                           double a, double b, double h) {
    // The first definition of an ID wins; a repeat neither changes it nor uses up a tool number.
    if (GetToolDef(ID) != nullptr) return;
    auto def = std::make_unique<TToolDef>();
    def->Name = Name;
    def->ID = ID;
    // Tools are numbered in order of appearance, independently of the file's ID.
    // TSimulationToolChange translates from ID to this number.
    def->ToolNo = ++CurrentTool;
    def->d = d, def->r = r, def->e = e, def->f = f, def->a = a, def->b = b, def->h = h;
    ToolDefs.push_back(std::move(def));
    if (FHeaderFound) WriteToolInfo(static_cast<int32_t>(ToolDefs.size()) - 1);
}

// Returns null for an unknown ID. The pointer stays owned by ToolDefs; it survives the addition of
// further tools but not Reset.
TToolDef* TCNCFiler::GetToolDef(int32_t ID) const {
    for (const auto& def : ToolDefs)
        if (def->ID == ID) return def.get();
    return nullptr;
}

void TCNCFiler::WriteToolInfo(int32_t Index) {
    if (Index < 0 || static_cast<size_t>(Index) >= ToolDefs.size()) return;
    const TToolDef& t = *ToolDefs[static_cast<size_t>(Index)];
    std::string type = "Unknown";
    // The order of the tests matters, as the first match decides. With d 10, r 5 exceeds 2.5 and
    // gives "Ballnose", while r 1 passes none of the tests and stays "Unknown". With r 0 and
    // another value set, a decides between the last two types.
    if (t.a == 0 && t.b == 0 && t.e == 0 && t.f == 0 && t.r == 0)
        type = "End Mill";
    else if (t.r > t.d / 4)
        type = "Ballnose";
    else if (t.a < 0.6 && t.r == 0)
        type = "Drill";
    else if (t.a > 0.6 && t.r == 0)
        type = "Engraving Tool";
    if (OnToolInfo)
        OnToolInfo(std::to_string(t.ToolNo), type, RealToStr(t.d) + " " + UnitWord(),
                   RealToStr(t.h) + " " + UnitWord());
}

std::string TCNCFiler::RealToStr(double Value) const {
    // Metric values get three decimals and inch values four, so 12.5 is shown as 12.500 or
    // 12.5000.
    return vcl::FloatToStrF(Value, vcl::ffFixed, 10, FMetric ? 3 : 4);
}

void TCNCFiler::AddBilletDef(const TBilletDef& B) {
    // Sizes are made positive, whereas the offsets keep their sign because it gives the direction
    // of the shift.
    LastBilletDef = {std::fabs(B.X), std::fabs(B.Y), std::fabs(B.Z), B.OffsetX, B.OffsetY, B.OffsetZ};
    // Before the header the units are not known, so the billet is just remembered and
    // SetHeaderFound reports it later.
    if (FHeaderFound) {
        ResendBillet();
        WriteBilletInfo();
    }
    BilletDefined = true;
}

void TCNCFiler::ResendBillet() {
    // The sizes travel in the X, Y and Z words of the block. LastMove is left alone, so the start
    // of a following arc is not mistaken for a billet size.
    Data.G = BilletDef;
    SetX(LastBilletDef.X);
    SetY(LastBilletDef.Y);
    SetZ(LastBilletDef.Z);
    SetOffsetX(LastBilletDef.OffsetX);
    SetOffsetY(LastBilletDef.OffsetY);
    SetOffsetZ(LastBilletDef.OffsetZ);
    FResendBilletDef = false;
}

void TCNCFiler::WriteBilletInfo() {
    HeaderStr.push_back("Billet Definition");
    HeaderStr.push_back("  X = " + RealToStr(LastBilletDef.X) + " " + UnitWord());
    HeaderStr.push_back("  Y = " + RealToStr(LastBilletDef.Y) + " " + UnitWord());
    HeaderStr.push_back("  Z = " + RealToStr(LastBilletDef.Z) + " " + UnitWord());
    HeaderStr.emplace_back();
}

void TCNCFiler::WriteData(TCNC_EdgeCAM& Block) {
    // Both codes are copied before Data is changed. The other words stay in Data, so feed, speed
    // and position repeat on later blocks until a record sets them anew.
    const int32_t m = Data.M;
    const int32_t g = Data.G;
    Block.F = Data.F, Block.X = Data.X, Block.Y = Data.Y, Block.Z = Data.Z;
    Block.I = Data.I, Block.J = Data.J, Block.K = Data.K, Block.R = Data.R;
    Block.A = Data.A, Block.V = Data.V, Block.angle = Data.angle;
    Block.S = Data.S, Block.T = Data.T, Block.H = Data.H;
    Block.Contour = Data.Contour, Block.Skip = Data.Skip;
    // An M code is an event: handed out once, so a tool change or spindle start is not repeated on
    // the blocks that follow. The same holds for the billet and the reference return.
    Block.M = m;
    Data.M = kNoCode;
    Block.G = g;
    if (g == BilletDef || g == 28) Data.G = kNoCode;
}

// ---- Records --------------------------------------------------------------------------------------

bool TSimulationBase::Serialise(TSimFiler& F, TCNCFiler&) {
    // Stored without a range check, unlike the versions of the parts that follow it.
    return F.Read(m_nBaseVersion);
}

bool TSimulationHeader::Serialise(TSimFiler& F, TCNCFiler& C) {
    int32_t version = 0;
    uint8_t flag = 0;
    if (!TSimulationBase::Serialise(F, C) || !ReadVersion(F, version, 1, 1) ||
        !ReadAll(F, m_sessType, m_Discipline, m_rMachTol, m_rDrawTol, m_bMetric) ||
        !F.ReadString(m_strLanguagePath) || !F.ReadColour(m_colRapid) || !F.ReadColour(m_colLead) ||
        !F.ReadColour(m_colMaxFeed) || !F.ReadColour(m_colFeed) ||
        !ReadAll(F, m_styleRapid, m_styleLead, m_styleMaxFeed, m_styleFeed, flag, flag))
        return false;
    C.HeaderStr.push_back(DisciplineName(m_Discipline));
    // Units must be known before SetHeaderFound, which formats the stored billet and tool sizes
    // with them.
    C.SetMetric(m_bMetric);
    C.SetHeaderFound(true);
    return true;
}

// The layout depends on the version: 1 has a turret number and a matrix, 2 just the matrix, 3 an
// orientation angle in its place, and 4 that angle plus a datum offset ahead of the direction.
bool TSimulationTool::Serialise(TSimFiler& F, TCNCFiler& C) {
    int32_t version = 0, turret = 0;
    if (!TSimulationBase::Serialise(F, C) || !ReadVersion(F, version, 1, 4) || !ReadAll(F, m_nID, m_bDriven))
        return false;
    if (version == 1 && !F.Read(turret)) return false;
    if (version <= 2 && !F.ReadMatrix(m_matOrientation)) return false;
    if (version == 4 && !F.ReadPoint(m_vecDatumOffset)) return false;
    if (!F.ReadPoint(m_vecDirection) || !F.Read(m_Orientation)) return false;
    if (version >= 3 && !F.Read(m_rOrientationAngle)) return false;
    return F.Read(m_colour) && F.ReadString(m_strName);
}

bool TSimulationMillTool::Serialise(TSimFiler& F, TCNCFiler& C) {
    int32_t version = 0;
    if (!TSimulationTool::Serialise(F, C) || !ReadVersion(F, version, 1, 1) ||
        !ReadAll(F, d, r, e, f, a, b, h, m_rMaxDiameter) || !ReadRevolvedProfiles(F, nullptr))
        return false;
    // Registered after the whole record has been read, so a damaged one adds no tool. The profiles
    // are read with a null MaxX because their width is not needed.
    C.AddToolDef(m_strName, m_nID, d, r, e, f, a, b, h);
    return true;
}

bool TSimulationTurnTool::Serialise(TSimFiler& F, TCNCFiler& C) {
    int32_t version = 0;
    if (!TSimulationTool::Serialise(F, C) || !ReadVersion(F, version, 1, 1) || !SkipCountedPoints(F, 1) ||
        !F.Read(m_rDepth))
        return false;
    // The depth serves as both d and h. With the other values at 0, WriteToolInfo lists such a
    // tool as "End Mill".
    C.AddToolDef(m_strName, m_nID, m_rDepth, 0, 0, 0, 0, 0, m_rDepth);
    return true;
}

// Fixed frame for the stock classes: the common part, then the shape through SerialiseBody, then
// GetDims, which works on the shape just read and so must come last.
bool TSimulationStock::Serialise(TSimFiler& F, TCNCFiler& C) {
    int32_t version = 0;
    if (!TSimulationBase::Serialise(F, C) || !ReadVersion(F, version, 1, 2) || !F.Read(m_colour))
        return false;
    if (version == 2 && !ReadAll(F, m_Assignment, m_nAssignmentIndex)) return false;
    if (!SerialiseBody(F)) return false;
    C.AddBilletDef(GetDims());
    return true;
}

bool TSimulationBoxStock::SerialiseBody(TSimFiler& F) {
    int32_t version = 0;
    return ReadVersion(F, version, 1, 1) && Box.Serialise(F);
}

TBilletDef TSimulationBoxStock::GetDims() const {
    TBox box;
    box.Reset();
    // Passing both corners through AddPoint sorts them per axis, so the sizes come out right
    // whichever corner was stored first.
    box.AddPoint(Box.ptMin);
    box.AddPoint(Box.ptMax);
    return ExtentsWithTopAtZero(box);
}

bool TSimulationRotatedStock::SerialiseBody(TSimFiler& F) {
    return ReadRotatedBody(F, Profile);
}

TBilletDef TSimulationRotatedStock::GetDims() const {
    // Without points the box would keep its inside-out limits and yield sizes in the billions; a
    // default billet is returned instead.
    if (Profile.GetProfile().empty()) return {};
    TBox box;
    box.Reset();
    for (const auto& p : Profile.GetProfile())
        box.AddPoint(p);
    TBilletDef def;
    // The first coordinate runs along the axis and the third is the distance from it, which is
    // doubled to a diameter. Points from -80 to 0 along the axis and 0 to 25 away from it give 50
    // by 50 by 80.
    def.X = def.Y = 2.0 * (box.ptMax[2] - box.ptMin[2]);
    def.Z = box.ptMax[0] - box.ptMin[0];
    def.OffsetX = def.OffsetY = -box.ptMin[2];
    def.OffsetZ = -box.ptMax[0];
    return def;
}

bool TSimulationProfileStock::SerialiseBody(TSimFiler& F) {
    int32_t version = 0;
    return ReadVersion(F, version, 1, 1) && Profile.Serialise(F);
}

TBilletDef TSimulationProfileStock::GetDims() const {
    if (Profile.GetProfile().empty()) return {};
    TBox box;
    box.Reset();
    const auto& m = Profile.m_matTransform;
    for (const auto& p : Profile.GetProfile()) {
        // Each point is multiplied as a row by the first three matrix rows. The fourth row is left
        // out, as a shift would not change the extents.
        TSimPoint q{};
        for (size_t c = 0; c < 3; ++c)
            q[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c];
        box.AddPoint(q);
    }
    TBilletDef def;
    def.X = box.ptMax[0] - box.ptMin[0];
    def.Y = box.ptMax[1] - box.ptMin[1];
    // The height is the extrusion depth, not the extent of the points, and the offsets keep their
    // defaults.
    def.Z = Profile.m_rDepth;
    return def;
}

bool TSimulationSTLStock::SerialiseBody(TSimFiler& F) {
    int32_t version = 0, n = 0;
    if (!ReadVersion(F, version, 1, 1) || !ReadAll(F, m_nID, m_colSTL) || !F.ReadCount(n, 3 * kPointSize))
        return false;
    // Three corners per triangle are stored one after another, so n triangles need 3n points.
    Triangles.resize(static_cast<size_t>(n) * 3);
    for (auto& p : Triangles)
        if (!F.ReadPoint(p)) return false;
    return F.ReadString(m_strFileName);
}

TBilletDef TSimulationSTLStock::GetDims() const {
    if (Triangles.empty()) return {};
    TBox box;
    box.Reset();
    for (const auto& p : Triangles)
        box.AddPoint(p);
    return ExtentsWithTopAtZero(box);
}

bool TSimulationToolPath::Serialise(TSimFiler& F, TCNCFiler& C) {
    int32_t version = 0, n = 0;
    if (!TSimulationBase::Serialise(F, C) || !ReadVersion(F, version, 1, 2) || !F.ReadString(m_strName) ||
        !ReadAll(F, m_rTol, m_nTurret))
        return false;
    if (version == 2 && !ReadAll(F, m_rFeedrate, m_rPlungeFeed, m_rSpeed)) return false;
    if (!F.ReadCount(n, kMoveSize)) return false;
    m_nNodes = n;
    // The counters must be set before the first SerialiseMove, which relies on them. A path of no
    // moves is left inactive, and the call below then reads nothing and succeeds.
    C.ToolPathActive = n > 0;
    C.ToolPathCount = n;
    C.ToolPathIndex = 0;
    if (!SerialiseMove(F, C)) return false;
    if (version == 1) {
        // Version 1 stores no feed or speed, so fixed values stand in. SetS follows the first
        // move, and its spindle start goes out in the same block.
        C.SetF(1000);
        C.SetS(1000);
        return true;
    }
    // A stored 0 is treated as not given and replaced by the value used for version 1.
    if (m_rFeedrate == 0) m_rFeedrate = 1000;
    if (m_rSpeed == 0) m_rSpeed = 1000;
    C.SetF(m_rFeedrate);
    C.SetS(static_cast<int32_t>(vcl::Round(m_rSpeed)));
    // In the pre-read these lines are held back, so the header shown after loading contains no
    // tool path entries.
    if (!C.PreParse) {
        if (!m_strName.empty()) C.HeaderStr.push_back(m_strName);
        C.HeaderStr.push_back("S = " + C.RealToStr(m_rSpeed) + "  F = " + C.RealToStr(m_rFeedrate));
        C.HeaderStr.emplace_back();
    }
    return true;
}

// Reads one move and updates the counters. With a count of 3 the calls leave the index at 1, then
// 2, then 0 with ToolPathActive off.
bool TSimulationToolPath::SerialiseMove(TSimFiler& F, TCNCFiler& C) {
    if (!C.ToolPathActive) return true;
    TMoveData move;
    const bool ok = move.Serialise(F);
    if (ok) C.AddMoveData(move);
    ++C.ToolPathIndex;
    // A failed move also ends the path, so a loop that waits for the flag cannot run on over
    // damaged data.
    C.ToolPathActive = ok && C.ToolPathIndex < C.ToolPathCount;
    if (!C.ToolPathActive) C.ToolPathIndex = C.ToolPathCount = 0;
    return ok;
}

bool TSimulationToolChange::Serialise(TSimFiler& F, TCNCFiler& C) {
    int32_t version = 0;
    if (!TSimulationBase::Serialise(F, C) || !ReadVersion(F, version, 1, 1) ||
        !ReadAll(F, m_nTurret, m_nToolID))
        return false;
    // M 6 goes out even if the ID is unknown; the tool word then keeps its previous value. For a
    // known tool SetT also clears the speed.
    C.SetM(6);
    if (const TToolDef* def = C.GetToolDef(m_nToolID)) C.SetT(def->ToolNo);
    return true;
}

bool TSimulationTurret::Serialise(TSimFiler& F, TCNCFiler& C) {
    if (!TSimulationBase::Serialise(F, C) || !ReadTurretBody(F, this)) return false;
    C.SetF(m_rFeedXY);
    return true;
}

namespace {

// Gives the record classes one common function signature, so that the table can hold plain
// pointers.
template <class T> std::unique_ptr<TSimulationBase> Make() {
    return std::make_unique<T>();
}

// The record classes by type: a class of its own, or a body that is only stepped over.
struct TRecordKind {
    int16_t Type;
    // A row fills in either Create or Skip and leaves the other null; CreateSimRecord relies on
    // Skip being there when Create is null.
    std::unique_ptr<TSimulationBase> (*Create)();
    TSimulationSkipped::TBody Skip;
};

// A type needs a row here to be readable at all: without one GetNextBlock stops with a fault, even
// if the program could do without the record.
const TRecordKind kRecordKinds[] = {
    {SIM_HEADER_TYPE, Make<TSimulationHeader>, nullptr},
    {SIM_BOX_STOCK_TYPE, Make<TSimulationBoxStock>, nullptr},
    {SIM_MILL_TOOL_TYPE, Make<TSimulationMillTool>, nullptr},
    {SIM_TOOLPATH_TYPE, Make<TSimulationToolPath>, nullptr},
    {SIM_TARGET_TYPE, nullptr, ReadTarget},
    {SIM_ROTATED_STOCK_TYPE, Make<TSimulationRotatedStock>, nullptr},
    {SIM_TURN_TOOL_TYPE, Make<TSimulationTurnTool>, nullptr},
    {SIM_TURRET_TYPE, Make<TSimulationTurret>, nullptr},
    {SIM_MILL_HOLDER_TYPE, nullptr, ReadMillHolder},
    {SIM_TURN_HOLDER_TYPE, nullptr, ReadTurnHolder},
    {SIM_SEQUENCE_TYPE, nullptr, ReadSequence},
    {SIM_PROFILE_STOCK_TYPE, Make<TSimulationProfileStock>, nullptr},
    {SIM_INDEX_TYPE, nullptr, ReadIndex},
    {SIM_SYNC_TYPE, nullptr, ReadSync},
    {SIM_STL_FIXTURE_TYPE, nullptr, ReadSTLFixture},
    {SIM_UPDATE_FIXTURE_TYPE, nullptr, ReadUpdateFixture},
    {SIM_STL_STOCK_TYPE, Make<TSimulationSTLStock>, nullptr},
    {SIM_BOX_FIXTURE_TYPE, nullptr, ReadBoxFixture},
    {SIM_ROTATED_FIXTURE_TYPE, nullptr, ReadRotatedFixture},
    {SIM_PROFILE_FIXTURE_TYPE, nullptr, ReadProfileFixture},
    {SIM_TOOLCHANGE_TYPE, Make<TSimulationToolChange>, nullptr},
    {SIM_SPINDLE_TYPE, nullptr, ReadSpindle},
    {SIM_SPINDLECHANGE_TYPE, nullptr, ReadTwoInts},
    {SIM_ROTARYMODECHANGE_TYPE, nullptr, ReadRotaryModeChange},
    {SIM_SPINDLE_MOVE_TYPE, nullptr, ReadSpindleMove},
    {SIM_SPINDLE_DOCK_TYPE, nullptr, ReadSpindleDock},
    {SIM_BAR_FEED_TYPE, Make<TSimulationBarFeed>, nullptr},
};

} // namespace

// The caller owns the new object, which is still unread. Null means the type has no row in the
// table.
std::unique_ptr<TSimulationBase> CreateSimRecord(int16_t Type) {
    for (const TRecordKind& kind : kRecordKinds) {
        if (kind.Type != Type) continue;
        if (kind.Create != nullptr) return kind.Create();
        return std::make_unique<TSimulationSkipped>(static_cast<SIM_TYPE>(Type), kind.Skip);
    }
    return nullptr;
}
