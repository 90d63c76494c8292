// Gerber RS-274X artwork and NC drill files: apertures, operations and holes in millimetres, and the
// copper they draw as a multi-contour polygon.
#pragma once

#include "core/data_types.h"
#include "platform/scene/MultiPolygon.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum TApType { apCircle, apRectangle, apObround, apPolygon, apMacro };
enum TZeros { zLeading, ZTrailing, zDecimal };

struct TNumberFormats {
    int32_t Before = 2;
    int32_t After = 3;
};

struct TExtents {
    double XMax = 1, XMin = -1, YMax = 1, YMin = -1;
};

// One command of the artwork that may draw. Every field is modal: a command inherits what it does not
// state.
class TOperation {
public:
    int32_t ActiveApertureID = 0;
    int32_t ActiveGCode = 0;
    int32_t ActiveDCode = -1;
    int32_t ActiveMCode = 0;
    double Xpos = 0, Ypos = 0, ZPos = 0, IPos = 0, JPos = 0;
    double LastX = 0, LastY = 0, LastZ = 0;
    bool LevelClear = false;
    // The command named a D code or a coordinate; a bare G01* or G75* moves nothing.
    bool Operates = false;
    // Arcs of this command are single-quadrant (G74) rather than multi-quadrant (G75).
    bool SingleQuadrant = false;

    void CopyFrom(const TOperation& Source);
    std::string OpAsString() const;
};

// One primitive of an instantiated aperture macro: its code and its values with the macro's
// variables worked out, lengths in mm, angles in degrees.
struct TMacroPrimitive {
    int32_t Code = 0;
    std::vector<double> Values;
};

class TApertureData {
public:
    int32_t ID = 0;
    TApType ApType = apCircle;
    std::vector<double> Dimensions;
    std::unique_ptr<gls::TGLMultiPolygon> MultiPoly;
    double ToolDiameter = 0;
    double RESOLUTION = 0.15;
    double DrillDiam = 0;
    // The primitives of a macro aperture (apMacro), in the order the macro draws them.
    std::vector<TMacroPrimitive> MacroPrimitives;

    // Rebuilds MultiPoly about the origin: contour 0 the outer boundary clockwise, a hole contour
    // counter-clockwise; also sets DrillDiam. False (and an empty shape) when it cannot be built.
    bool UpdateShape(std::string* Error = nullptr);

private:
    void BuildMacroShape();
    // A macro's shape for the tool diameter it was built for, and the one built before: a drawing
    // that changes polarity swaps between the grown and the shrunk shape without building them again.
    double FBuiltFor = 0, FOtherFor = 0;
    bool FBuilt = false;
    std::unique_ptr<gls::TGLMultiPolygon> FOther;
};

struct TDrillPos {
    int32_t Tool = 0;
    double XPos = 0, YPos = 0, Diam = 0;
};

class TGerberReader {
public:
    using EErrorNotify =
        std::function<void(void* Sender, const std::string& ErrorMessage, const std::string& ErrorDetails)>;
    using EOnProgress = std::function<void(int32_t Progress)>;
    using EOnAddDrill = std::function<void(double X, double Y, double Diam)>;

    // Limits that keep a hostile file to bounded work.
    static constexpr size_t MaxOperations = 2'000'000;
    static constexpr size_t MaxCommands = 3'000'000;
    static constexpr size_t MaxApertures = 100'000;
    static constexpr size_t MaxDrills = 1'000'000;
    static constexpr double MaxApertureSize = 1000.0; // mm
    static constexpr int32_t MaxPolygonSides = 1000;
    static constexpr double MaxCoordinate = 100'000.0; // mm
    static constexpr size_t MaxRegionPoints = 1'000'000;
    static constexpr size_t MaxDrawPoints = 20'000'000;
    // Points of copper normalised at polarity changes, summed over a drawing.
    static constexpr size_t MaxNormalisedPoints = 200'000'000;
    static constexpr size_t MaxMacros = 10'000;
    static constexpr size_t MaxMacroPrimitives = 1'000;
    // Primitives of all the macro apertures of a file together.
    static constexpr size_t MaxMacroPrimitivesPerFile = 50'000;

    TGerberReader();

    std::vector<std::string> FileStrings, GerberStrings, DrillStrings, Comments;
    std::vector<std::unique_ptr<TApertureData>> Apertures;
    // The aperture macros of the file: name to the statements of its body.
    std::map<std::string, std::vector<std::string>> Macros;
    std::vector<std::unique_ptr<TOperation>> OperationList;
    std::vector<TDrillPos> DrillList;
    int32_t LineNo = 0;
    TZeros Zeros = zLeading;
    bool AbsoluteMode = true;
    std::string SequenceNumber, GCode;
    TNumberFormats NumberFormats[3];
    int32_t LastDrillTool = 1;
    double LastDrillDiam = 0.8, LastDrillX = 0, LastDrillY = 0;
    TExtents Extents;
    bool ExtentsOK = false;
    EErrorNotify OnErrorNotify;
    // Points one drawing may add to the copper before it stops with an error.
    size_t DrawPointBudget = MaxDrawPoints;
    void* DrillParent = nullptr; // kept for callers; no effect

    TUnits Units() const { return FUnits; }
    void SetUnits(TUnits U) { FUnits = U; }

    // False when the file is missing or cannot be parsed, or defines no aperture; the data read before
    // stays as it was.
    bool ReadFile(const std::string& FileName);
    // False when the file is missing or holds no hole; the holes read before stay as they were.
    bool ReadDrillFile(const std::string& FileName);
    // The same from text already in memory (the file's bytes, any line breaks).
    bool ReadText(const std::string& Text);
    bool ReadDrillText(const std::string& Text);

    TApertureData* GetAperture(int32_t ApertureNumber) const;
    void ClearGerberData();
    void ClearDrillData();

    // ---- Copper outlines ----
    void CreateApertureShapes(double ToolDiameter);
    // Replaces aMultiPoly by the copper of all operations, each shape grown by Offset / 2; flashed
    // pads with a hole are reported through onAddDrill. False (with OnErrorNotify) when the drawing
    // would exceed the point budget; the polygon then holds what was drawn so far.
    bool DrawCircuit(gls::TGLMultiPolygon& aMultiPoly, const EOnAddDrill& onAddDrill,
                     const EOnProgress& OnProgress, double Offset);
    // The outline swept by InPoly's contour 0 moving straight from StartP to EndP, as contour 0 of OutPoly.
    bool CreateMoveOutline(gls::TGLMultiPolygon& OutPoly, const gls::TGLMultiPolygon& InPoly,
                           gls::TAffineVector StartP, gls::TAffineVector EndP);
    void AddToPoly(gls::TGLMultiPolygon& OutPoly, const gls::TGLMultiPolygon& InPoly,
                   const gls::TAffineVector& Offset, bool CutOut);
    void GetExtents(const gls::TGLMultiPolygonBase& ThePoly);

    // Splitting and parsing steps, public for the tests.
    // At most MaxCommands + 1 commands: a longer file is refused.
    static std::vector<std::string> SplitStringList(const std::vector<std::string>& Lines);
    double GetRealValue(const std::string& Token, int32_t Axis) const;
    // A coordinate of implied decimal point in the given format, zeros rule and units, in mm.
    static double ReadCoordinate(const std::string& Token, const TNumberFormats& Format, TZeros Zeros,
                                 TUnits Units);
    static int32_t GetIntValue(const std::string& Token);

private:
    TUnits FUnits = TUnits::Metric;
    size_t FMacroPrimitives = 0; // instantiated by the file being read
    bool ParseStrings();
    bool ParseGerber(const std::string& Command);
    bool ReadFormatData(const std::string& Text);
    bool ReadAperture(const std::string& Text);
    bool ReadMacro(const std::string& Text);
    // The primitives of macro Name with the parameters of an aperture, lengths in the file's units
    // made mm. False (with a message) when an expression cannot be worked out.
    bool InstantiateMacro(const std::string& Name, const std::vector<double>& Parameters,
                          std::vector<TMacroPrimitive>& Primitives);
    void ParseOperation(TOperation& Op, const std::string& Text);
    bool ParseDrillStrings();
    void ParseDrill(const std::string& Line);
    // A line of a drill file's own header (units, zeros, number format, a tool's diameter): true when
    // the line was one.
    bool ReadDrillHeader(const std::string& Line);
    double DrillCoordinate(const std::string& Token, int32_t Axis) const;

    // What a drill file states of itself; what it leaves unstated comes from the last Gerber file.
    struct TDrillFormat {
        std::optional<TUnits> Units;
        std::optional<TZeros> Zeros;
        std::optional<TNumberFormats> Format;
        std::map<int32_t, double> ToolDiameters; // as written, in the file's units
    } FDrill;
    void ErrorMessage(const std::string& Message, const std::string& Details);
    TOperation* CurrentOperation() const {
        return OperationList.empty() ? nullptr : OperationList.back().get();
    }
    TOperation* NewOperation();
};
