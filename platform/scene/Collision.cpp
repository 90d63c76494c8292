/*
 * Maintains the two-way link between collision behaviours and their manager, and runs the pairwise
 * box test. SetManager changes both sides together, and each destructor clears the other side's
 * pointer, so either may be destroyed first.
 */
#include "platform/scene/Collision.h"

#include <algorithm>

namespace gls {

TGLBCollision::~TGLBCollision() {
    SetManager(nullptr);
}

void TGLBCollision::SetManager(TCollisionManager* m) {
    if (m == manager_) return;
    if (manager_) std::erase(manager_->clients_, this);
    manager_ = m;
    if (m) m->clients_.push_back(this);
}

TCollisionManager::~TCollisionManager() {
    for (auto* c : clients_)
        c->manager_ = nullptr;
}

bool TCollisionManager::AbsoluteExtents(const TGLBaseSceneObject& o, TAffineVector& min, TAffineVector& max) {
    // The object's own shape counts even while hidden (collision boxes are never drawn); of its
    // children only what draws.
    return o.ExtentsUnder(o.AbsoluteMatrix(), true, min, max);
}

void TCollisionManager::CheckCollisions() {
    struct Box {
        TGLBCollision* c;
        TAffineVector min, max;
    };
    // Boxes are measured once before the pair loop, so an object moved inside OnCollision is
    // tested at its new place only on the next call.
    std::vector<Box> boxes;
    for (auto* c : clients_) {
        Box b{c, {}, {}};
        if (c->OwnerBaseSceneObject() && AbsoluteExtents(*c->OwnerBaseSceneObject(), b.min, b.max))
            boxes.push_back(b);
    }
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const auto &a = boxes[i], &b = boxes[j];
            // Group 0 means ungrouped: two clients of group 3 are skipped, two of group 0 are
            // still tested.
            if (a.c->GroupIndex != 0 && a.c->GroupIndex == b.c->GroupIndex) continue;
            bool overlap = true;
            // Touching counts as overlap: ranges 0..1 and 1..2 meet at 1. A gap on one axis is
            // enough to separate the boxes.
            for (int k = 0; k < 3; ++k)
                overlap = overlap && a.min[k] <= b.max[k] && b.min[k] <= a.max[k];
            if (overlap && OnCollision)
                OnCollision(this, a.c->OwnerBaseSceneObject(), b.c->OwnerBaseSceneObject());
        }
}

} // namespace gls
