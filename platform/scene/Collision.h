// Collision manager: objects with a collision behaviour are tested pairwise by their absolute
// bounding cubes; objects of one non-zero group never collide with each other.
#pragma once

#include "platform/scene/SceneObject.h"

#include <functional>
#include <vector>

namespace gls {

class TCollisionManager;

enum TCollisionBoundingMode { cbmCube };

class TGLBCollision : public TGLBehaviour {
public:
    ~TGLBCollision() override;
    TGLBCollision() = default;
    TGLBCollision(const TGLBCollision& o)
        : TGLBehaviour(o), GroupIndex(o.GroupIndex), BoundingMode(o.BoundingMode) {}
    std::unique_ptr<TGLBehaviour> Clone() const override { return std::make_unique<TGLBCollision>(*this); }

    int32_t GroupIndex = 0;
    TCollisionBoundingMode BoundingMode = cbmCube;
    TCollisionManager* Manager() const { return manager_; }
    void SetManager(TCollisionManager* m);

private:
    friend class TCollisionManager;
    TCollisionManager* manager_ = nullptr;
};

class TCollisionManager {
public:
    ~TCollisionManager();
    // Tests every pair once and raises OnCollision for each pair whose cubes overlap.
    void CheckCollisions();
    std::function<void(void* Sender, TGLBaseSceneObject* object1, TGLBaseSceneObject* object2)> OnCollision;
    int Count() const { return static_cast<int>(clients_.size()); }

    // Absolute axis-aligned bounding cube of an object (drawn or not) and its drawn children; false
    // when there is no shape.
    static bool AbsoluteExtents(const TGLBaseSceneObject& o, TAffineVector& min, TAffineVector& max);

private:
    friend class TGLBCollision;
    std::vector<TGLBCollision*> clients_;
};

} // namespace gls
