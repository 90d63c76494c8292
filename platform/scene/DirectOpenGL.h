// Scene objects drawn by their owner's own GL calls, and arrows (a shaft with a head at either end).
#pragma once

#include "platform/scene/SceneObject.h"

#include <bitset>
#include <functional>

namespace gls {

// OnRender runs in the scene pass with the object's matrix loaded; every GL state it changes is put
// back afterwards. It is not drawn in the pick pass.
class TGLDirectOpenGL : public TGLBaseSceneObject {
    GLS_OBJECT(TGLDirectOpenGL)
public:
    std::function<void(void* Sender)> OnRender;
};

enum TArrowLinePart { alLine, alTopArrow, alBottomArrow };
using TArrowLineParts = std::bitset<3>;

// An arrow along local Z, Height long and centred on the origin: a round shaft (alLine) and cones at
// the top (+Z) or bottom end.
class TGLArrowLine : public TGLBaseSceneObject {
    GLS_OBJECT(TGLArrowLine)
public:
    float Height = 1, TopRadius = 0.1f, BottomRadius = 0.1f;
    float TopArrowHeadHeight = 0.5f, TopArrowHeadRadius = 0.2f;
    float BottomArrowHeadHeight = 0.5f, BottomArrowHeadRadius = 0.2f;
    int32_t Slices = 16;
    TArrowLineParts Parts{0x3}; // line and top arrow
    void SetParts(TArrowLineParts parts) {
        Parts = parts;
        StructureChanged();
    }
    void BuildGeometry(TGeometry& out) const override;
};

} // namespace gls
