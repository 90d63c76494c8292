// The two cuttable billets: the mesh billet whose top grid the cutter lowers as it moves, and the
// height-field billet that a tool footprint is pushed into.
#pragma once

#include "sim3d/GLInherited2.h"

#include "platform/scene/Objects.h"

#include <cstdint>
#include <functional>
#include <vector>

// The grid accuracy had to be coarsened; Success is false when even 1.0 mm leaves too many cells.
using TReAssignAcc = std::function<void(void* Sender, bool Success)>;

// The published sizes both billets have, set through the class's own SetDimensions.
template <class Billet> class TBilletSize {
public:
    float Height() const { return FHeight; }
    float Width() const { return FWidth; }
    float Depth() const { return FDepth; }
    float Accuracy() const { return FAccuracy; }
    void SetHeight(float v) { static_cast<Billet*>(this)->SetDimensions(0, v); }
    void SetWidth(float v) { static_cast<Billet*>(this)->SetDimensions(1, v); }
    void SetDepth(float v) { static_cast<Billet*>(this)->SetDimensions(2, v); }
    void SetAccuracy(float v) { static_cast<Billet*>(this)->SetDimensions(3, v); }

protected:
    TBilletSize(float h, float w, float d, float a) : FHeight(h), FWidth(w), FDepth(d), FAccuracy(a) {}
    // Stores the value of index 0 Height, 1 Width, 2 Depth, 3 Accuracy; false when it is unchanged.
    bool StoreDimension(int Index, float Value) {
        float* field[] = {&FHeight, &FWidth, &FDepth, &FAccuracy};
        if (Index < 0 || Index > 3 || *field[Index] == Value) return false;
        *field[Index] = Value;
        return true;
    }
    float FHeight, FWidth, FDepth, FAccuracy;
};

// A regular grid of vertices forming the top face, plus the four bottom edges of the side walls. The
// cut and section code address vertices by index: grid point (i, j) is vertex j * (FFCountX + 1) + i.
// Lengths are millimetres in the billet's frame: origin at the top front-left corner, x along the
// width, y along the depth, z up; the untouched top is z = 0 and the bottom z = -Height.
class TMeshBillet : public gls::TGLBaseMesh, public TBilletSize<TMeshBillet> {
    GLS_OBJECT(TMeshBillet)
    TMeshBillet();

    static constexpr int32_t kMaxCells = 750000;

    int32_t FFCountX = 0, FFCountY = 0; // grid cells along x and y
    gls::TIntegerList IndexDirtyList1, IndexDirtyList2, IndexDirtyListAll;
    // Vertex count after each block of the vertex list: the block boundaries.
    int32_t TopCount = 0, FrontCount = 0, RightCount = 0, BackCount = 0, LeftCount = 0;
    gls::TAffineVector LastLineV; // horizontal unit direction of the previous middle step
    gls::TAffineVector LastSV, LastEV;
    gls::TGLPolygon* SectionPolygon = nullptr; // outline filled by Section; not owned
    bool UseMeshColors = false;

    // Storing a different Height, Width, Depth or Accuracy rebuilds the mesh.
    void SetDimensions(int Index, float Value); // 0 Height, 1 Width, 2 Depth, 3 Accuracy
    TReAssignAcc OnReAssignAccuracy;
    bool Modified() const { return FModified; }

    void SetupMesh(float AWidth, float ADepth, float AHeight, float AAccuracy);
    // Rebuilds the whole mesh, coarsening the accuracy while the grid has more than kMaxCells cells.
    void BuildMesh();
    void InitTool(TCutterType Cutter, float Radius, float FluteLen);
    float Radius() const { return FRadius; }
    TCutterType CutterType() const { return FCutterType; }

    // One cut call of a move (paStart, paMiddle steps, paEnd). True when any vertex was written;
    // Update becomes true when something was cut or the step asks for a refresh.
    bool CutLine(const gls::TVector& SLine, const gls::TVector& ELine, TPathPos PathPos, bool Arc,
                 bool& Update);
    // Height of the top-grid vertex nearest (x, y); 0 outside the billet or without a mesh.
    float GetPointHeight(float x, float y) const;
    // Makes this billet a copy of CopyFrom cut open at Value along x (seVert) or y (seHorz).
    void Section(TSection SecDirect, float Value, const TMeshBillet* CopyFrom);
    // Recomputes the normals of every queued vertex; true when there was any.
    bool CleanupAllIndexList();
    // Runs the normal upkeep, then tells the viewers which vertices changed, one span per grid row
    // from its first to its last changed point, so that they send only those again.
    void StructureChanged();

    // Bytes the billet holds for its mesh, lists and marks.
    size_t MemoryUsed() const;
    bool HasMesh() const { return !MeshObjects.empty(); }
    gls::TMeshObject& Mesh() { return MeshObjects[0]; }
    const gls::TMeshObject& Mesh() const { return MeshObjects[0]; }
    // Profile height of the current cutter above its tip at horizontal distance d from its axis.
    float ProfileHeight(float d) const;
    float GetTanAngle() const;
    void PointInRange(gls::TAffineVector& APoint) const;
    bool IsPointInRange(const gls::TAffineVector& APoint) const;

private:
    struct CutState; // per-call radius and snapping band
    // One grid offset of the cutter's full disc with its distance from the axis, the unit vector
    // towards it and the profile height there.
    struct StampCell {
        int i, j;
        int Offset; // j * (FFCountX + 1) + i
        float d, ux, uy, Profile;
        float TailProfile; // the least Profile of this cell and those after it
    };
    bool CutMiddle(const gls::TAffineVector& SV, const gls::TAffineVector& EV, bool& Update, bool ChangeTop);
    bool CutStartEnd(const gls::TAffineVector& SV, const gls::TAffineVector& EV, bool Start, bool DoFull,
                     bool& Update);
    bool CutRamp(const gls::TAffineVector& SV, const gls::TAffineVector& EV, bool& Update);
    void CornerFill(const gls::TAffineVector& SV, const gls::TAffineVector& EV, bool& Update);
    // Lowers grid point (gx, gy) to the cutter at C (tip height Z, distance d, profile height P
    // there); true when the cutter reaches it.
    bool UpdateVertex(int gx, int gy, const gls::TAffineVector& C, float Z, float d, float P, float ux,
                      float uy, const CutState& s, bool& Update);
    void ShrinkRadius(float z, CutState& s) const;
    void QueueAround(int gx, int gy);
    // A top-grid point moved: marked for the viewers and kept for queueing its neighbourhood.
    void Changed(int gx, int gy);
    void QueueChanged();
    void CreateNormals();
    void SmoothNormal(int Index);
    void CleanupIndexList();
    void Touch(int gx, int gy);
    const std::vector<StampCell>& Stamp();
    // Half: 0 the whole disc, 1 only the cells with i c + j sn < 1 (behind the move's start), -1 only
    // those with i c + j sn > -1 (ahead of its end).
    bool StampDiscByRows(int XI, int YI, const gls::TAffineVector& C, const CutState& s, int Half, double c,
                         double sn, bool& Update);

    bool FModified = false;
    float FRadius = 0;
    double FRadiusSquared = 0;
    TCutterType FCutterType = ctUnknown;
    float FFluteLen = 0;
    // Path length of the current ramp since its last stamped disc; negative when no ramp is running.
    float FRampCarry = -1;
    // Top-grid points changed since the viewers were last told: per grid row the first and last
    // column (-1 when the row is clean) and the rows that have any.
    std::vector<int32_t> FRowFirst, FRowLast, FDirtyRows;
    // Points moved since their neighbourhoods were last queued, each once (kChanged).
    std::vector<int32_t> FChanged;
    // Per top-grid point: kQueued while it is in IndexDirtyList1, kStale from a change of its
    // neighbourhood until its normal is computed again. Smoothing reads only vertex positions, so a
    // normal that is not stale would come out as it is and is left alone.
    std::vector<uint8_t> FMarks;
    static constexpr uint8_t kQueued = 1, kStale = 2, kChanged = 4;
    // The full disc of the current cutter and what it was computed for.
    // Sorted by distance from the axis, so that the cells inside the contact radius, those of the
    // snapping band and those beyond it each come as one run.
    std::vector<StampCell> FStamp;
    // The same disc by rows j = -S .. S: the cells 0 .. Count-1 to the right of the axis (the left
    // ones mirror them), each with its distance, profile height, unit vector and the least profile
    // height from it outwards.
    struct StampRow {
        int j = 0, Count = 0;
        std::vector<float> d, Profile, ux, uy, TailProfile;
    };
    std::vector<StampRow> FStampRows;
    int FStampReach = 0; // largest |i| and |j|
    float FStampRadius = -1, FStampAccuracy = -1, FStampFlute = -1;
    int FStampWidth = -1;
    TCutterType FStampCutter = ctUnknown;
};

// A height field of integer microns at a fixed 0.1 mm pitch, lowered by pushing a precomputed tool
// footprint into it. x runs along the width, y along the depth, heights 0 at the top, -Height at the
// bottom.
class TBillet : public gls::TGLHeightField, public TBilletSize<TBillet> {
    GLS_OBJECT(TBillet)
    TBillet();

    mutable int32_t FTriangleCount = 0; // triangles of the last drawing
    int32_t FMeshCountX = 0, FMeshCountY = 0;
    std::vector<std::vector<int32_t>> FMesh; // [x index][y index], microns
    int32_t FToolCountXY = 0;
    std::vector<std::vector<int32_t>> FToolArray; // one quadrant of the footprint; -1000 outside

    // Storing a different size or accuracy clears every height.
    void SetDimensions(int Index, float Value); // 0 Height, 1 Width, 2 Depth, 3 Accuracy
    float ToolRadius() const { return FToolRadius; }
    void SetToolRadius(float Value);
    TCutterType ToolType() const { return FToolType; }
    void SetToolType(TCutterType Value);

    // Lowers the grid height nearest (X, Y) to Height (never below -Height); true when it went down.
    bool SetPoint(float X, float Y, float Height);
    // Pushes the footprint with its tip at (X, Y, Z); true when any height was lowered.
    bool PushInto(float X, float Y, float Z);
    void BuildGeometry(gls::TGeometry& out) const override;

private:
    void BuildTool();
    float SampleHeight(float x, float y) const;

    float FToolRadius = 0;
    TCutterType FToolType = ctUnknown;
};

// Registers TMeshBillet and TBillet for streaming by class name (also done when the program starts).
void RegisterGLInherited2BilletClasses();
