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

namespace {

void Grow(const TGLBaseSceneObject& o, const TMatrix& m, bool own, bool& any, TAffineVector& min,
          TAffineVector& max) {
    TAffineVector a, b;
    if ((own || o.Visible()) && o.LocalExtents(a, b)) {
        for (int k = 0; k < 8; ++k) {
            const TAffineVector c{(k & 1) ? b.X : a.X, (k & 2) ? b.Y : a.Y, (k & 4) ? b.Z : a.Z};
            const TAffineVector p = PointTransform(c, m);
            if (!any) min = max = p;
            any = true;
            for (int i = 0; i < 3; ++i) {
                min[i] = std::min(min[i], p[i]);
                max[i] = std::max(max[i], p[i]);
            }
        }
    }
    for (int i = 0; i < o.Count(); ++i)
        Grow(*o.Children(i), MatrixMultiply(m, o.Children(i)->LocalMatrix()), false, any, min, max);
}

} // namespace

bool TCollisionManager::AbsoluteExtents(const TGLBaseSceneObject& o, TAffineVector& min, TAffineVector& max) {
    bool any = false;
    // The object's own shape counts even while hidden (collision boxes are never drawn); of its
    // children only what draws.
    Grow(o, o.AbsoluteMatrix(), true, any, min, max);
    return any;
}

void TCollisionManager::CheckCollisions() {
    struct Box {
        TGLBCollision* c;
        TAffineVector min, max;
    };
    std::vector<Box> boxes;
    for (auto* c : clients_) {
        Box b{c, {}, {}};
        if (c->OwnerBaseSceneObject() && AbsoluteExtents(*c->OwnerBaseSceneObject(), b.min, b.max))
            boxes.push_back(b);
    }
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const auto &a = boxes[i], &b = boxes[j];
            if (a.c->GroupIndex != 0 && a.c->GroupIndex == b.c->GroupIndex) continue;
            bool overlap = true;
            for (int k = 0; k < 3; ++k)
                overlap = overlap && a.min[k] <= b.max[k] && b.min[k] <= a.max[k];
            if (overlap && OnCollision)
                OnCollision(this, a.c->OwnerBaseSceneObject(), b.c->OwnerBaseSceneObject());
        }
}

} // namespace gls
