// The records of an EdgeCAM simulation file and TCNCFiler, the NC state they are turned into.
#pragma once

#include "interpreter/EdgeCAMFiler.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Describes the records of a simulation stream and the converter state that turns them into NC
// words. CreateSimRecord makes an object for a record type number, and its Serialise reads the
// body from a TSimFiler with a shared TCNCFiler at hand. That filer carries units, offsets, tools,
// billet and tool path progress from one record to the next, so the effect of a record depends on
// those before it. WriteData then copies the gathered words into the caller's block. Enumerators
// are numbered by position from zero, so inserting or moving one renumbers those after it.
enum SIM_TYPE : int16_t {
    SIM_UNKNOWN_TYPE,
    SIM_HEADER_TYPE,
    SIM_BOX_STOCK_TYPE,
    SIM_MILL_TOOL_TYPE,
    SIM_TOOLPATH_TYPE,
    SIM_TARGET_TYPE,
    SIM_ROTATED_STOCK_TYPE,
    SIM_TURN_TOOL_TYPE,
    SIM_TURRET_TYPE,
    SIM_MILL_HOLDER_TYPE,
    SIM_TURN_HOLDER_TYPE,
    SIM_SEQUENCE_TYPE,
    // These two placeholders take 12 and 13, which keeps SIM_PROFILE_STOCK_TYPE at 14; SIM_UNUSED4
    // does the same at 17 for the types after it.
    SIM_UNUSED2,
    SIM_UNUSED3,
    SIM_PROFILE_STOCK_TYPE,
    SIM_INDEX_TYPE,
    SIM_SYNC_TYPE,
    SIM_UNUSED4,
    SIM_STL_FIXTURE_TYPE,
    SIM_UPDATE_FIXTURE_TYPE,
    SIM_STL_STOCK_TYPE,
    SIM_BOX_FIXTURE_TYPE,
    SIM_ROTATED_FIXTURE_TYPE,
    SIM_PROFILE_FIXTURE_TYPE,
    SIM_TOOLCHANGE_TYPE,
    SIM_MOVEDATA_TYPE,
    SIM_SPINDLE_TYPE,
    SIM_SPINDLECHANGE_TYPE,
    SIM_ROTARYMODECHANGE_TYPE,
    SIM_SPINDLE_MOVE_TYPE,
    SIM_SPINDLE_DOCK_TYPE,
    SIM_BAR_FEED_TYPE
};
enum CUT_TYPE : int16_t {
    OP_NONE,
    OP_RAPID,
    OP_FEED,
    OP_ARC,
    OP_CYL_ARC,
    OP_CYL_RAPID,
    OP_CYL_FEED,
    // The three unused names take 7 to 9, so the wire group starts at 10 with OP_WIRE_XYUV.
    OP_UNUSED1,
    OP_UNUSED2,
    OP_UNUSED3,
    OP_WIRE_XYUV,
    OP_WIRE_HEADER,
    OP_WIRE_LINE,
    OP_WIRE_ARC,
    OP_WIRE_POINT,
    OP_WIRE_CONIC,
    OP_WIRE_RAPID
};
// The families of the record classes, as a record answers GetBaseType; reading does not use them.
enum SIM_BASE_TYPE : int16_t {
    SIM_BASE_UNKNOWN_TYPE,
    SIM_BASE_HEADER_TYPE,
    SIM_BASE_STOCK_TYPE,
    SIM_BASE_TOOL_TYPE,
    SIM_BASE_TOOLPATH_TYPE,
    SIM_BASE_TARGET_TYPE,
    SIM_BASE_TURRET_TYPE,
    SIM_BASE_HOLDER_TYPE,
    SIM_BASE_SEQUENCE_TYPE,
    SIM_BASE_INDEX_TYPE,
    SIM_BASE_SYNC_TYPE,
    SIM_BASE_FIXTURE_TYPE,
    SIM_BASE_SPINDLE_TYPE
};

enum ARC_PLANE : int16_t { NON_ARC, XY_ARC, ZX_ARC, ZY_ARC };
enum SIM_SESSION : int16_t { SIM_RV, SIM_VI };
enum SIM_DISCIPLINE : int16_t { SIM_MILL, SIM_TURN, SIM_WIRE };
enum SIM_LINE_STYLE : int16_t { SIM_SOLID_STYLE, SIM_DOTTED_STYLE, SIM_DASHED_STYLE };
// The named directions are single bits: axial 1, reverse axial 2, radial 4, reverse radial 8.
// TOOL_3 and TOOL_5 to TOOL_7 only fill the gaps between them.
enum TOOL_ORIENTATION : int16_t {
    TOOL_UNKNOWN_ORIENTATION,
    TOOL_AXIAL_ORIENTATION,
    TOOL_REVERSE_AXIAL_ORIENTATION,
    TOOL_3,
    TOOL_RADIAL_ORIENTATION,
    TOOL_5,
    TOOL_6,
    TOOL_7,
    TOOL_REVERSE_RADIAL_ORIENTATION
};
enum MACHINE_ELEMENT : int16_t {
    SIM_ME_FIXED,
    SIM_ME_SPINDLE,
    SIM_ME_TURRET,
    SIM_ME_LINEAR_AXIS,
    SIM_ME_ROTARY_AXIS
};
enum INDEX_DIRECTION : int16_t { SHORTEST, CW, CCW };
enum SPINDLE_DOCK_TYPE : int16_t { SIM_SPINDLE_NONE, SIM_SPINDLE_RUN, SIM_SPINDLE_STOP, SIM_SPINDLE_PICK };

// The discipline's display name ("EdgeCAM Milling").
std::string DisciplineName(int16_t Discipline);

// The NC words handed out: the stored-block layout, field for field.
#pragma pack(push, 1)
struct TCNC_EdgeCAM {
    // Five 4-byte integers fill 20 bytes, and Padding1 moves F to offset 24, a multiple of 8. The
    // eleven doubles end at 112, the two flags at 114, and Padding2 completes 120 bytes.
    int32_t S = 0, M = 0, T = 0, G = 0, H = 0;
    uint8_t Padding1[4] = {};
    double F = 0, X = 0, Y = 0, Z = 0, I = 0, J = 0, K = 0, R = 0, A = 0, V = 0, angle = 0;
    bool Contour = false, Skip = false;
    uint8_t Padding2[6] = {};
};
#pragma pack(pop)
// Checks the total size only. Swapping two members of equal width would still compile but would
// change the layout.
static_assert(sizeof(TCNC_EdgeCAM) == 120);

struct TToolDef {
    std::string Name;
    // ID is the key GetToolDef takes. ToolNo is a separate number, and AddToolDef has no parameter
    // for it.
    int32_t ID = 0;
    int32_t ToolNo = 0;
    double d = 0, r = 0, e = 0, f = 0, a = 0, b = 0, h = 0;
};

struct TMove {
    double X = 0, Y = 0, Z = 0;
};

struct TBilletDef {
    double X = 0, Y = 0, Z = 0, OffsetX = 0, OffsetY = 0, OffsetZ = 0;
};

// An axis-aligned box in single precision. Reset makes it empty; a box made without Reset holds the
// single point (0, 0, 0).
struct TBox {
    TSimPoint ptMin{0, 0, 0, 0};
    TSimPoint ptMax{0, 0, 0, 0};
    // Has to come before the first AddPoint. Otherwise the origin counts as a member, and a box
    // given only (5, 6, 7) would reach back to (0, 0, 0).
    void Reset();
    void AddPoint(const TSimPoint& P);
    bool Serialise(TSimFiler& F);
};

class TProfile {
public:
    virtual ~TProfile() = default;
    virtual bool Serialise(TSimFiler& F);
    // Refers to the live vector. AddPoint may reallocate it, so pointers or iterators into the
    // points must not be kept across that call.
    const std::vector<TSimPoint>& GetProfile() const { return FPoints; }
    void AddPoint(const TSimPoint& P) { FPoints.push_back(P); }
    // Out-of-range indices read zeros and write nothing.
    TSimPoint Get(int32_t Index) const;
    void Put(int32_t Index, const TSimPoint& P);

protected:
    std::vector<TSimPoint> FPoints;
};

class TRevolvedProfile : public TProfile {
public:
    bool Serialise(TSimFiler& F) override;
    TSimPoint m_ptReference{}, m_vecAxis{};
};

class TExtrudedProfile : public TProfile {
public:
    bool Serialise(TSimFiler& F) override;
    TSimMatrix m_matTransform{};
    double m_rDepth = 0;
};

struct TMoveData {
    // Both selectors are plain int16_t, so a number outside the enums can be held, and code that
    // branches on them needs a default case.
    int16_t CutType = OP_NONE;
    int16_t ArcPlane = NON_ARC;
    float xc = 0, yc = 0, radius = 0, x = 0, y = 0, z = 0, a = 0, b = 0, c = 0;
    bool Serialise(TSimFiler& F);
};

// Converter state between records.
class TCNCFiler {
public:
    TCNCFiler();

    TCNC_EdgeCAM Data;
    // Each definition is allocated separately, so a pointer from GetToolDef stays good when the
    // vector grows. It ends when its entry is removed.
    std::vector<std::unique_ptr<TToolDef>> ToolDefs;
    int32_t CurrentTool = 0;
    bool BilletDefined = false;
    TMove LastMove;
    TBilletDef LastBilletDef;
    // Decides whether SetX to SetK add the offsets. It is read at the moment a value is set, so
    // changing it later does not move coordinates already in Data.
    bool ToolPathActive = false;
    int32_t ToolPathCount = 0;
    int32_t ToolPathIndex = 0;
    int32_t LastCommands = 0;
    std::vector<std::string> HeaderStr;
    bool PreParse = false;

    // A tool row for the window: number, type, diameter, length.
    std::function<void(const std::string&, const std::string&, const std::string&, const std::string&)>
        OnToolInfo;

    // Works on a block passed in by the caller, whereas the overload without arguments concerns
    // the filer itself.
    void Reset(TCNC_EdgeCAM& Value);
    void Reset();
    void SetMetric(bool Value);
    bool Metric() const { return FMetric; }
    void AddMoveData(const TMoveData& MoveData);
    // Seven doubles in a row, in the order of the TToolDef members. The compiler cannot notice two
    // swapped arguments.
    void AddToolDef(const std::string& Name, int32_t ID, double d, double r, double e, double f, double a,
                    double b, double h);
    TToolDef* GetToolDef(int32_t ID) const;
    void AddBilletDef(const TBilletDef& Def);
    void ResendBillet();
    bool ResendBilletDef() const { return FResendBilletDef; }
    void WriteBilletInfo();
    void WriteToolInfo(int32_t Index);
    // A feed scales like a length: 10 inches per minute is stored as 254.
    void SetF(double v) { Data.F = UnitsConvert(v); }
    void SetR(double v) { Data.R = UnitsConvert(v); }
    void SetV(double v) { Data.V = UnitsConvert(v); }
    // Stored as given; unlike its neighbours, A gets neither unit conversion nor an offset.
    void SetA(double v) { Data.A = v; }
    // The value is converted first and the offset, already in millimetres, is added after. In an
    // inch file with an X offset of 1, SetX(2) stores 50.8 + 25.4 = 76.2 during a tool path and
    // 50.8 outside one.
    void SetX(double v) { Data.X = UnitsConvert(v) + (ToolPathActive ? FOffsetX : 0); }
    void SetY(double v) { Data.Y = UnitsConvert(v) + (ToolPathActive ? FOffsetY : 0); }
    void SetZ(double v) { Data.Z = UnitsConvert(v) + (ToolPathActive ? FOffsetZ : 0); }
    // I, J and K take the same offsets as X, Y and Z, so they are handled as positions and not as
    // distances from the start of an arc.
    void SetI(double v) { Data.I = UnitsConvert(v) + (ToolPathActive ? FOffsetX : 0); }
    void SetJ(double v) { Data.J = UnitsConvert(v) + (ToolPathActive ? FOffsetY : 0); }
    void SetK(double v) { Data.K = UnitsConvert(v) + (ToolPathActive ? FOffsetZ : 0); }
    void SetM(int32_t v) { Data.M = v; }
    void SetS(int32_t v);
    void SetT(int32_t v);
    // Converted once on the way in, so the coordinate setters must not convert it again. The unit
    // has to be set before the offsets.
    void SetOffsetX(double v) { FOffsetX = UnitsConvert(v); }
    void SetOffsetY(double v) { FOffsetY = UnitsConvert(v); }
    void SetOffsetZ(double v) { FOffsetZ = UnitsConvert(v); }
    double OffsetX() const { return FOffsetX; }
    double OffsetY() const { return FOffsetY; }
    double OffsetZ() const { return FOffsetZ; }
    // Brings inch lengths to millimetres, so 2 becomes 50.8, while metric values pass unchanged.
    // Conversion uses the unit in force when a value is set, so SetMetric belongs before the first
    // one.
    double UnitsConvert(double d) const { return FMetric ? d : d * 25.4; }
    std::string RealToStr(double Value) const;
    void SetHeaderFound(bool Value);
    bool HeaderFound() const { return FHeaderFound; }
    // Copies the words into Block, which holds the block handed out before. Each M code goes out
    // once; a billet (G -1) or reference (G 28) block is not repeated back to back.
    void WriteData(TCNC_EdgeCAM& Block);

private:
    // Names the unit of the file, which for inch input differs from the millimetres held in Data.
    std::string UnitWord() const { return FMetric ? "mm" : "inch"; }

    // Until SetMetric says otherwise, numbers are taken as millimetres.
    bool FMetric = true;
    bool FResendBilletDef = false;
    double FOffsetX = 0, FOffsetY = 0, FOffsetZ = 0;
    bool FHeaderFound = false;
};

// The signed sweep in degrees of the arc from S around C to E in one plane: positive clockwise (G2),
// negative counter-clockwise (G3), 360 in magnitude when the arc closes on itself.
double ArcSweep(double Sx, double Sy, double Cx, double Cy, double Ex, double Ey, bool Clockwise);

// ---- Records --------------------------------------------------------------------------------------

class TSimulationBase {
public:
    virtual ~TSimulationBase() = default;
    // Reads the body after the record type; true when it was read whole.
    virtual bool Serialise(TSimFiler& F, TCNCFiler& C);
    // The tool and stock bases override only GetBaseType, so GetType keeps this default until a
    // concrete class answers.
    virtual SIM_TYPE GetType() const { return SIM_UNKNOWN_TYPE; }
    virtual SIM_BASE_TYPE GetBaseType() const { return SIM_BASE_UNKNOWN_TYPE; }
    int32_t m_nBaseVersion = 0;
};

class TSimulationHeader : public TSimulationBase {
public:
    bool Serialise(TSimFiler& F, TCNCFiler& C) override;
    SIM_TYPE GetType() const override { return SIM_HEADER_TYPE; }
    SIM_BASE_TYPE GetBaseType() const override { return SIM_BASE_HEADER_TYPE; }
    int16_t m_sessType = SIM_RV, m_Discipline = SIM_MILL;
    double m_rMachTol = 0, m_rDrawTol = 0;
    // The record's own copy of the unit. UnitsConvert looks only at the filer's FMetric, so
    // setting this member alone converts nothing.
    bool m_bMetric = true;
    std::string m_strLanguagePath;
    uint32_t m_colRapid = 0, m_colLead = 0, m_colMaxFeed = 0, m_colFeed = 0;
    int16_t m_styleRapid = 0, m_styleLead = 0, m_styleMaxFeed = 0, m_styleFeed = 0;
};

// The tool part shared by mill and turn tools.
class TSimulationTool : public TSimulationBase {
public:
    bool Serialise(TSimFiler& F, TCNCFiler& C) override;
    SIM_BASE_TYPE GetBaseType() const override { return SIM_BASE_TOOL_TYPE; }
    int32_t m_nID = 0;
    bool m_bDriven = false;
    TSimMatrix m_matOrientation{};
    TSimPoint m_vecDatumOffset{}, m_vecDirection{};
    int16_t m_Orientation = TOOL_UNKNOWN_ORIENTATION;
    double m_rOrientationAngle = 0;
    uint32_t m_colour = 0;
    std::string m_strName;
};

class TSimulationMillTool : public TSimulationTool {
public:
    bool Serialise(TSimFiler& F, TCNCFiler& C) override;
    SIM_TYPE GetType() const override { return SIM_MILL_TOOL_TYPE; }
    // Named and ordered like the TToolDef members, which lets them be handed to AddToolDef one for
    // one.
    double d = 0, r = 0, e = 0, f = 0, a = 0, b = 0, h = 0;
    double m_rMaxDiameter = 0;
};

class TSimulationTurnTool : public TSimulationTool {
public:
    bool Serialise(TSimFiler& F, TCNCFiler& C) override;
    SIM_TYPE GetType() const override { return SIM_TURN_TOOL_TYPE; }
    double m_rDepth = 0;
};

// The stock part; each stock answers its billet dimensions.
class TSimulationStock : public TSimulationBase {
public:
    // Handles the part common to all stocks, with SerialiseBody for the shape and GetDims for the
    // billet. The concrete stocks override those two and leave this method alone.
    bool Serialise(TSimFiler& F, TCNCFiler& C) override;
    SIM_BASE_TYPE GetBaseType() const override { return SIM_BASE_STOCK_TYPE; }
    // Not pure, so a new stock class that omits it still compiles and reports a billet of all
    // zeros.
    virtual TBilletDef GetDims() const { return {}; }
    uint32_t m_colour = 0;
    int16_t m_Assignment = SIM_ME_FIXED;
    int32_t m_nAssignmentIndex = 0;

protected:
    // The body after the stock part; on success the billet goes to the converter.
    virtual bool SerialiseBody(TSimFiler& F) = 0;
};

class TSimulationBoxStock : public TSimulationStock {
public:
    SIM_TYPE GetType() const override { return SIM_BOX_STOCK_TYPE; }
    // Meaningful only after the body has been read; until then Box is a single point at the
    // origin.
    TBilletDef GetDims() const override;
    TBox Box;

protected:
    bool SerialiseBody(TSimFiler& F) override;
};

class TSimulationRotatedStock : public TSimulationStock {
public:
    SIM_TYPE GetType() const override { return SIM_ROTATED_STOCK_TYPE; }
    TBilletDef GetDims() const override;
    TRevolvedProfile Profile;

protected:
    bool SerialiseBody(TSimFiler& F) override;
};

class TSimulationProfileStock : public TSimulationStock {
public:
    SIM_TYPE GetType() const override { return SIM_PROFILE_STOCK_TYPE; }
    TBilletDef GetDims() const override;
    TExtrudedProfile Profile;

protected:
    bool SerialiseBody(TSimFiler& F) override;
};

class TSimulationSTLStock : public TSimulationStock {
public:
    SIM_TYPE GetType() const override { return SIM_STL_STOCK_TYPE; }
    TBilletDef GetDims() const override;
    int32_t m_nID = 0;
    uint32_t m_colSTL = 0;
    std::vector<TSimPoint> Triangles;
    std::string m_strFileName;

protected:
    bool SerialiseBody(TSimFiler& F) override;
};

class TSimulationToolPath : public TSimulationBase {
public:
    // The moves are not kept here, as the class has no container for them. They are fetched one at
    // a time through SerialiseMove, whose true result therefore does not prove that a move was
    // read.
    bool Serialise(TSimFiler& F, TCNCFiler& C) override;
    SIM_TYPE GetType() const override { return SIM_TOOLPATH_TYPE; }
    SIM_BASE_TYPE GetBaseType() const override { return SIM_BASE_TOOLPATH_TYPE; }
    // The next move of the path; true when none was due.
    bool SerialiseMove(TSimFiler& F, TCNCFiler& C);
    std::string m_strName;
    double m_rTol = 0;
    int32_t m_nTurret = 0;
    float m_rFeedrate = 0, m_rPlungeFeed = 0, m_rSpeed = 0;
    int32_t m_nNodes = 0;
};

// Reads exactly like a tool path and differs only in its type. A test for SIM_TOOLPATH_TYPE misses
// it, while GetBaseType answers SIM_BASE_TOOLPATH_TYPE for both.
class TSimulationBarFeed : public TSimulationToolPath {
public:
    SIM_TYPE GetType() const override { return SIM_BAR_FEED_TYPE; }
};

// Has no GetBaseType of its own, so it reports SIM_BASE_UNKNOWN_TYPE and must be recognised by
// GetType.
class TSimulationToolChange : public TSimulationBase {
public:
    bool Serialise(TSimFiler& F, TCNCFiler& C) override;
    SIM_TYPE GetType() const override { return SIM_TOOLCHANGE_TYPE; }
    int32_t m_nTurret = 0, m_nToolID = 0;
};

class TSimulationTurret : public TSimulationBase {
public:
    bool Serialise(TSimFiler& F, TCNCFiler& C) override;
    SIM_TYPE GetType() const override { return SIM_TURRET_TYPE; }
    SIM_BASE_TYPE GetBaseType() const override { return SIM_BASE_TURRET_TYPE; }
    double m_rFeedXY = 0, m_rFeedZ = 0, m_rAngularFeed = 0;
};

// The record object for a record type, null for a type without a class.
std::unique_ptr<TSimulationBase> CreateSimRecord(int16_t Type);
