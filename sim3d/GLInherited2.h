// The system's own scene shapes: the pipe that follows a moving machine part, the mesh part that
// loads itself from a file, the tool path's line class, and the tapered and rounded extrusions of the
// tool models; with the unit's shared types and rounding.
#pragma once

#include "platform/scene/Lines.h"
#include "platform/scene/Mesh.h"
#include "platform/scene/MultiPolygon.h"
#include "platform/scene/VectorLists.h"

#include <cstdint>
#include <memory>
#include <string>

enum TCutterType { ctSlot, ctEnd, ctBall, ctSlab, ctDrill, ctEngrave, ctUnknown, ctVCutter };
enum TPathPos { paStart, paMiddle, paEnd };
enum TSection { seVert, seHorz };

// Rounding of grid indices: to nearest, ties to even, except that a non-negative half rounds up
// (2.5 -> 3, 3.5 -> 4, -2.5 -> -2).
int32_t RoundUp(long double Value);
bool IsNAN(double d);

// A pipe whose far end follows an anchor object: each time the anchor progresses, node n of N+1 moves
// by n/N of the anchor's travel since the last update. The pipe hooks the anchor's progress handler
// once and gives it back when it is re-anchored or destroyed; a destroyed anchor is dropped.
class TMovePipe : public gls::TGLPipe {
    GLS_OBJECT(TMovePipe)
    TMovePipe() = default;
    ~TMovePipe() override;
    TMovePipe(const TMovePipe& other);
    TMovePipe& operator=(const TMovePipe& other);

    gls::TVector StartPos; // the anchor's offset from the pipe at the last update

    void SetStart(bool Start, gls::TGLBaseSceneObject* Anchor);
    void SetAnchor(gls::TGLBaseSceneObject* Value);
    gls::TGLBaseSceneObject* Anchor() const { return FAnchor; }
    const std::string& AnchorName() const { return FAnchorName; }
    void SetAnchorName(const std::string& name) { FAnchorName = name; }
    bool Following() const { return FStart; }
    void DoUpdate();
    void OnAnchorProgress(void* Sender, double deltaTime, double newTime);

private:
    struct Hook;
    void HookAnchor();
    void UnhookAnchor();
    void WatchAnchor(gls::TGLBaseSceneObject* a);

    gls::TGLBaseSceneObject* FAnchor = nullptr;
    bool FStart = false;
    std::shared_ptr<Hook> FHook; // the anchor's saved handler lives here
    std::string FAnchorName;
    int FAnchorWatch = 0;
};

// A free form that loads its mesh when its file name is set.
class TSTLMesh : public gls::TGLFreeForm {
    GLS_OBJECT(TSTLMesh)
    const std::string& Filename() const { return FFilename; }
    // Loads the file when it exists and is not empty (else the mesh stays); stores the name always.
    void SetFilename(const std::string& Value);

private:
    std::string FFilename;
};

// The tool path's lines: drawn exactly as the platform's lines.
class TColourLines : public gls::TGLLines {
    GLS_OBJECT(TColourLines)
};

// An extrusion whose stack rings are scaled from BottomRadius to TopRadius.
class TGLTaperedExtrusion : public gls::TGLExtrusionSolid {
    GLS_OBJECT(TGLTaperedExtrusion)
    TGLTaperedExtrusion() { Stacks = 10; }

    mutable gls::TSingleList ScaleList; // one scale per stack ring, refilled by CalculateTaper

    float TopRadius() const { return FTopRadius; }
    float BottomRadius() const { return FBottomRadius; }
    void SetTopRadius(float v);
    void SetBottomRadius(float v);
    virtual void CalculateTaper() const;
    void BuildGeometry(gls::TGeometry& out) const override;

protected:
    // The largest distance of an outline point from the z axis; 0 without points.
    float MaxOutlineRadius() const;
    float FTopRadius = 0, FBottomRadius = 0;
};

// A tapered extrusion closing to a rounded end (a ball nose).
class TGLRoundExtrusion : public TGLTaperedExtrusion {
    GLS_OBJECT(TGLRoundExtrusion)
    float GetRadius() const { return FTopRadius; }
    void SetRadius(float Value);
    void CalculateTaper() const override;
};

// Registers the classes above for streaming by class name (done when the program starts; calling it
// again changes nothing).
void RegisterGLInherited2Classes();
