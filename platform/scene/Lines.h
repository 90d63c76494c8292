// Lines through nodes (node colours, width, dashes, node markers) and pipes: tubes along nodes.
#pragma once

#include "platform/scene/SceneObject.h"
#include "platform/scene/Spline.h"

#include <bitset>
#include <vector>

namespace gls {

struct TGLLinesNode {
    float X = 0, Y = 0, Z = 0;
    TColorVector Color{1, 1, 1, 1};
    TAffineVector AsAffineVector() const { return {X, Y, Z}; }
    void SetPosition(const TAffineVector& p) { X = p.X, Y = p.Y, Z = p.Z; }
    bool operator==(const TGLLinesNode&) const = default;
};

// How nodes are marked: not at all (hidden nodes), small axes, small cubes.
enum TLineNodesAspect { lnaInvisible, lnaAxes, lnaCube };
enum TLinesOption { loUseNodeColorForLines, loColorLogicXor };
using TLinesOptions = std::bitset<2>;

class TGLLines : public TGLBaseSceneObject {
    GLS_OBJECT(TGLLines)
    std::vector<TGLLinesNode> Nodes;
    TColorVector LineColor{1, 1, 1, 1};
    float LineWidth = 1;
    uint16_t LinePattern = 0xFFFF; // dashes: bit 0 first, one bit per pixel
    TLineNodesAspect NodesAspect = lnaAxes;
    float NodeSize = 1;
    TLineSplineMode SplineMode = lsmLines;
    int32_t Division = 10;
    TLinesOptions Options;

    void AddNode(float x, float y, float z) {
        Nodes.push_back({x, y, z, LineColor});
        StructureChanged();
    }
    void AddNode(const TAffineVector& p, const TColorVector& c) {
        Nodes.push_back({p.X, p.Y, p.Z, c});
        StructureChanged();
    }
    void NodesChanged() { StructureChanged(); }
    void BuildGeometry(TGeometry& out) const override;
};

struct TGLPipeNode {
    float X = 0, Y = 0, Z = 0;
    float RadiusFactor = 1;
    TColorVector Color{1, 1, 1, 1};
    TAffineVector AsAffineVector() const { return {X, Y, Z}; }
    void SetPosition(const TAffineVector& p) { X = p.X, Y = p.Y, Z = p.Z; }
    bool operator==(const TGLPipeNode&) const = default;
};

enum TPipePart { ppOutside, ppInside, ppStartDisk, ppStopDisk };
using TPipeParts = std::bitset<4>;
// Which material colour the node colours stand for; pncmNone leaves the material alone.
enum TPipeNodesColorMode { pncmNone, pncmEmission, pncmAmbient, pncmDiffuse, pncmAmbientAndDiffuse };

class TGLPipe : public TGLBaseSceneObject {
    GLS_OBJECT(TGLPipe)
    std::vector<TGLPipeNode> Nodes;
    float Radius = 1;
    int32_t Slices = 16, Division = 10;
    TPipeParts Parts{0x1};
    TPipeNodesColorMode NodesColorMode = pncmNone;
    TLineSplineMode SplineMode = lsmLines;

    void AddNode(float x, float y, float z) {
        Nodes.push_back({x, y, z});
        StructureChanged();
    }
    void NodesChanged() { StructureChanged(); }
    void BuildGeometry(TGeometry& out) const override;
};

// A pool of copies of a template (the first child, never drawn itself): swarf, sparks.
class TGLParticles : public TGLBaseSceneObject {
    GLS_OBJECT(TGLParticles)
    float CubeSize = 1;
    // A new copy of the template as the last child; nullptr without a template.
    TGLBaseSceneObject* CreateParticle();
    void KillParticle(TGLBaseSceneObject* particle);
    void KillParticles();
    int ParticleCount() const { return Count() > 0 ? Count() - 1 : 0; }
    TGLBaseSceneObject* Particle(int i) const { return Children(i + 1); }
    std::function<void(void*Sender, TGLBaseSceneObject*particle)> OnActivateParticle, OnKillParticle;
    bool DrawsChild(int i) const override { return i > 0; }
};

} // namespace gls
