/*
 * Keeps a tree of scene objects in which a parent owns its children and an object stores its
 * position, direction, up vector and scale relative to its parent. Absolute matrices are
 * multiplied afresh along the parent chain on demand, so moving an object needs no update below
 * it. Changes of place or structure climb to the root, whose scene then calls its listeners or
 * holds the call back until the updates end. Structural changes also draw a new version number,
 * which is what the cached extents are checked against. Progress runs from the root down, parents
 * before children.
 */
#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <strings.h>

namespace gls {

namespace {

// One counter serves all objects, so two objects never share a version and a cached value can be
// matched by number alone. The first value given out is 1.
uint64_t NextVersion() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

// With Up (0,1,0) and direction (0,0,1) this gives (1,0,0). The order of the operands matters:
// swapped, it would mirror the local X axis. The result is not normalized.
TAffineVector RightOf(const TVector& up, const TVector& dir) {
    return VectorCrossProduct(up.Affine(), dir.Affine());
}

} // namespace

TGLBaseSceneObject::TGLBaseSceneObject() : version_(NextVersion()) {}

TGLBaseSceneObject::~TGLBaseSceneObject() {
    // Children go first, so no child outlives the parent it may point back to.
    children_.clear();
    // The list is moved to a local first, so a callback that calls RemoveFreeNotification does not
    // alter the list being walked.
    auto notifications = std::move(freeNotifications_);
    for (auto& n : notifications)
        n.second(this);
}

int TGLBaseSceneObject::AddFreeNotification(std::function<void(TGLBaseSceneObject*)> f) {
    freeNotifications_.emplace_back(nextFreeNotification_, std::move(f));
    return nextFreeNotification_++;
}

void TGLBaseSceneObject::RemoveFreeNotification(int id) {
    std::erase_if(freeNotifications_, [id](const auto& n) { return n.first == id; });
}

TGLBaseSceneObject::TGLBaseSceneObject(const TGLBaseSceneObject& other) {
    *this = other;
}

// Copies the object's own state but not its parent, children, scene or free notifications, so the
// target keeps its place in its tree. Clone and Assign handle the children.
TGLBaseSceneObject& TGLBaseSceneObject::operator=(const TGLBaseSceneObject& other) {
    // Without this check the clear of behaviours_ below would empty the very list it is about to
    // clone from.
    if (this == &other) return *this;
    Name = other.Name;
    Tag = other.Tag;
    TagFloat = other.TagFloat;
    Hint = other.Hint;
    ShowAxes = other.ShowAxes;
    VisibilityCulling = other.VisibilityCulling;
    ObjectsSorting = other.ObjectsSorting;
    Material = other.Material;
    OnProgress = other.OnProgress;
    visible_ = other.visible_;
    position_ = other.position_;
    direction_ = other.direction_;
    up_ = other.up_;
    scale_ = other.scale_;
    pitch_ = other.pitch_;
    turn_ = other.turn_;
    roll_ = other.roll_;
    behaviours_.clear();
    for (const auto& b : other.behaviours_)
        AddBehaviour(b->Clone());
    // A fresh number rather than the source's, so extents cached here for the former state are
    // measured again.
    version_ = NextVersion();
    NotifyScene();
    return *this;
}

std::unique_ptr<TGLBaseSceneObject> TGLBaseSceneObject::CreateSame() const {
    return std::make_unique<TGLBaseSceneObject>(*this);
}

void TGLBaseSceneObject::SetVisible(bool v) {
    if (visible_ == v) return;
    visible_ = v;
    NotifyScene();
}

void TGLBaseSceneObject::SetPosition(const TAffineVector& p) {
    position_ = PointMake(p);
    TransformationChanged();
}

void TGLBaseSceneObject::SetDirection(const TAffineVector& d) {
    const TAffineVector nd = VectorNormalize(d);
    if (VectorLength(nd) == 0) return;
    // Keep Up at right angles to the new direction; when they are parallel, take the old right axis.
    TAffineVector right = VectorCrossProduct(up_.Affine(), nd);
    // Example: Up (0,1,0) and new direction (0,1,0) have no cross product. The old right axis
    // (1,0,0) steps in and Up becomes (0,0,-1). This has to run before direction_ is overwritten.
    if (VectorLength(right) < 1e-6f) right = RightOf(up_, direction_);
    direction_ = VectorMake(nd);
    up_ = VectorMake(VectorNormalize(VectorCrossProduct(nd, VectorNormalize(right))));
    RebuildAngles();
    TransformationChanged();
}

// Mirror of SetDirection: here the given Up is kept exactly and the direction is bent to a right
// angle with it. A zero vector changes nothing.
void TGLBaseSceneObject::SetUp(const TAffineVector& u) {
    const TAffineVector nu = VectorNormalize(u);
    if (VectorLength(nu) == 0) return;
    TAffineVector right = VectorCrossProduct(nu, direction_.Affine());
    if (VectorLength(right) < 1e-6f) right = RightOf(up_, direction_);
    up_ = VectorMake(nu);
    direction_ = VectorMake(VectorNormalize(VectorCrossProduct(VectorNormalize(right), nu)));
    RebuildAngles();
    TransformationChanged();
}

void TGLBaseSceneObject::SetScale(const TAffineVector& s) {
    scale_ = s;
    TransformationChanged();
}

void TGLBaseSceneObject::Pitch(float degrees) {
    // The axis is taken once, before either vector turns, so direction and Up rotate together and
    // stay at right angles.
    const TAffineVector axis = VectorNormalize(RightOf(up_, direction_));
    const float a = DegToRad(degrees);
    direction_ = VectorMake(VectorNormalize(RotateVector(direction_.Affine(), axis, a)));
    up_ = VectorMake(VectorNormalize(RotateVector(up_.Affine(), axis, a)));
    // The angle is summed without wrapping: four pitches of 90 leave 360 here, whereas
    // RebuildAngles would bring it back between -90 and 90.
    pitch_ += degrees;
    TransformationChanged();
}

// Turns about the object's own Up, not the parent's Y axis, so Up stays as it is and a pitched or
// rolled object swings in its tilted plane.
void TGLBaseSceneObject::Turn(float degrees) {
    const float a = DegToRad(degrees);
    direction_ =
        VectorMake(VectorNormalize(RotateVector(direction_.Affine(), VectorNormalize(up_.Affine()), a)));
    turn_ += degrees;
    TransformationChanged();
}

void TGLBaseSceneObject::Roll(float degrees) {
    const float a = DegToRad(degrees);
    up_ = VectorMake(VectorNormalize(RotateVector(up_.Affine(), VectorNormalize(direction_.Affine()), a)));
    roll_ += degrees;
    TransformationChanged();
}

void TGLBaseSceneObject::PointTo(const TAffineVector& absolutePoint, const TAffineVector& up) {
    const TAffineVector from = AbsolutePosition().Affine();
    TAffineVector dirAbs = absolutePoint - from;
    if (VectorLength(dirAbs) == 0) return;
    TAffineVector dir = dirAbs, u = up;
    if (parent_) {
        // direction_ and up_ are kept in the parent's space, so the absolute line of sight and Up
        // must be brought there before they are stored.
        const TMatrix inv = parent_->InvAbsoluteMatrix();
        dir = DirectionTransform(dirAbs, inv);
        u = DirectionTransform(up, inv);
    }
    dir = VectorNormalize(dir);
    TAffineVector right = VectorCrossProduct(VectorNormalize(u), dir);
    if (VectorLength(right) < 1e-6f) right = RightOf(up_, direction_);
    if (VectorLength(right) < 1e-6f) right = {1, 0, 0};
    direction_ = VectorMake(dir);
    up_ = VectorMake(VectorNormalize(VectorCrossProduct(dir, VectorNormalize(right))));
    RebuildAngles();
    TransformationChanged();
}

void TGLBaseSceneObject::ResetRotations() {
    direction_ = {0, 0, 1, 0};
    up_ = {0, 1, 0, 0};
    pitch_ = turn_ = roll_ = 0;
    TransformationChanged();
}

void TGLBaseSceneObject::RebuildAngles() {
    // Angles of a free orientation: turn from the direction's heading, pitch from its height, roll
    // from where Up lies about the direction.
    const TAffineVector d = direction_.Affine();
    // Example: direction (1,0,0) gives turn 90 and pitch 0; direction (0,1,0) gives pitch -90, as
    // a positive pitch looks down.
    turn_ = RadToDeg(std::atan2(d.X, d.Z));
    // Rounding can leave d.Y just beyond 1, where asin would return NaN, hence the clamp.
    pitch_ = -RadToDeg(std::asin(std::clamp(d.Y, -1.0f, 1.0f)));
    // The Up an object with this pitch and turn but no roll would have. Roll is the signed angle
    // from it to the real Up: with direction (0,0,1) and Up (1,0,0), c is 0 and s is -1, so roll
    // is -90.
    const TAffineVector flatUp =
        RotateVector(RotateVector({0, 1, 0}, {1, 0, 0}, DegToRad(pitch_)), {0, 1, 0}, DegToRad(turn_));
    const float c = std::clamp(VectorDotProduct(flatUp, up_.Affine()), -1.0f, 1.0f);
    const float s = VectorDotProduct(VectorCrossProduct(flatUp, up_.Affine()), d);
    roll_ = RadToDeg(std::atan2(s, c));
}

// The scaled right, up and direction axes become the columns and the position the fourth column.
// With default axes, scale (2,1,1) and position (5,0,0), local point (1,0,0) lands at (7,0,0).
TMatrix TGLBaseSceneObject::LocalMatrix() const {
    const TAffineVector right = RightOf(up_, direction_);
    const TAffineVector axes[3] = {right * scale_.X, up_.Affine() * scale_.Y, direction_.Affine() * scale_.Z};
    TMatrix m;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m.M[r][c] = axes[c][r];
    m.M[0][3] = position_.X;
    m.M[1][3] = position_.Y;
    m.M[2][3] = position_.Z;
    return m;
}

TMatrix TGLBaseSceneObject::AbsoluteMatrix() const {
    // The parent's matrix stands on the left, so a point goes through the local matrix first.
    // Nothing is cached, and the cost grows with the depth of the tree.
    return parent_ ? MatrixMultiply(parent_->AbsoluteMatrix(), LocalMatrix()) : LocalMatrix();
}

TMatrix TGLBaseSceneObject::InvAbsoluteMatrix() const {
    return InvertMatrix(AbsoluteMatrix());
}

TVector TGLBaseSceneObject::LocalToAbsolute(const TVector& v) const {
    TVector r = VectorTransform(v, AbsoluteMatrix());
    // W is put back so that a point (1) stays a point and a direction (0) stays a direction.
    r.W = v.W;
    return r;
}

TVector TGLBaseSceneObject::AbsoluteToLocal(const TVector& v) const {
    TVector r = VectorTransform(v, InvAbsoluteMatrix());
    r.W = v.W;
    return r;
}

TVector TGLBaseSceneObject::AbsolutePosition() const {
    // The parent's transform is used, not the object's own, because position_ is already in the
    // parent's space.
    return parent_ ? parent_->LocalToAbsolute(position_) : position_;
}

void TGLBaseSceneObject::SetAbsolutePosition(const TAffineVector& p) {
    SetPosition(parent_ ? parent_->AbsoluteToLocal(PointMake(p)).Affine() : p);
}

TAffineVector TGLBaseSceneObject::AbsoluteDirection() const {
    // Normalized because a scaled parent stretches the vector.
    return VectorNormalize(parent_ ? parent_->LocalToAbsolute(direction_).Affine() : direction_.Affine());
}

TAffineVector TGLBaseSceneObject::AbsoluteUp() const {
    return VectorNormalize(parent_ ? parent_->LocalToAbsolute(up_).Affine() : up_.Affine());
}

int TGLBaseSceneObject::IndexOfChild(const TGLBaseSceneObject* child) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) return static_cast<int>(i);
    return -1;
}

TGLBaseSceneObject* TGLBaseSceneObject::AddChild(std::unique_ptr<TGLBaseSceneObject> child) {
    return InsertChild(Count(), std::move(child));
}

TGLBaseSceneObject* TGLBaseSceneObject::InsertChild(int index, std::unique_ptr<TGLBaseSceneObject> child) {
    if (!child) return nullptr;
    auto* raw = child.get();
    // An index out of range is pulled to the nearest end, so -1 inserts first and a large one
    // appends.
    index = std::clamp(index, 0, Count());
    children_.insert(children_.begin() + index, std::move(child));
    raw->SetParent(this);
    StructureChanged();
    return raw;
}

// Hands ownership to the caller, and dropping the result destroys the child. An object that is not
// a direct child gives nullptr and changes nothing.
std::unique_ptr<TGLBaseSceneObject> TGLBaseSceneObject::Remove(TGLBaseSceneObject* child) {
    const int i = IndexOfChild(child);
    if (i < 0) return nullptr;
    auto owned = std::move(children_[i]);
    children_.erase(children_.begin() + i);
    owned->SetParent(nullptr);
    StructureChanged();
    return owned;
}

void TGLBaseSceneObject::DeleteChildren() {
    children_.clear();
    StructureChanged();
}

// Keeps the local position and axes, so the object shifts in absolute space when the two parents'
// transforms differ. Already being under newParent counts as success.
bool TGLBaseSceneObject::MoveTo(TGLBaseSceneObject* newParent) {
    if (!newParent || newParent == parent_) return newParent == parent_;
    // Moving an object below itself would make a cycle cut off from the root, so this is checked
    // before Remove detaches anything.
    if (newParent == this || newParent->IsDescendantOf(this)) return false;
    std::unique_ptr<TGLBaseSceneObject> self;
    if (parent_) self = parent_->Remove(this);
    if (!self) return false; // a loose object is owned by its creator, who adds it with AddChild
    newParent->AddChild(std::move(self));
    return true;
}

// Direct children are all tried before any deeper level, so a direct child wins over a grandchild
// of the same name. Case matters here, unlike in BehaviourByName.
TGLBaseSceneObject* TGLBaseSceneObject::FindChild(const std::string& name, bool ownChildrenOnly) const {
    for (const auto& c : children_)
        if (c->Name == name) return c.get();
    if (ownChildrenOnly) return nullptr;
    for (const auto& c : children_)
        if (auto* f = c->FindChild(name, false)) return f;
    return nullptr;
}

bool TGLBaseSceneObject::IsDescendantOf(const TGLBaseSceneObject* ancestor) const {
    for (auto* p = parent_; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

void TGLBaseSceneObject::Assign(const TGLBaseSceneObject& source) {
    if (&source == this) return;
    if (!AssignSame(source)) TGLBaseSceneObject::operator=(source);
    children_.clear();
    for (const auto& c : source.children_)
        AddChild(c->Clone());
    StructureChanged();
}

// Copies the whole subtree, each object through its own CreateSame. The result has no parent and
// belongs to the caller.
std::unique_ptr<TGLBaseSceneObject> TGLBaseSceneObject::Clone() const {
    auto copy = CreateSame();
    for (const auto& c : children_)
        copy->AddChild(c->Clone());
    return copy;
}

// Takes ownership; b must not be null. The owner is set before the behaviour joins the list.
TGLBehaviour* TGLBaseSceneObject::AddBehaviour(std::unique_ptr<TGLBehaviour> b) {
    b->owner_ = this;
    behaviours_.push_back(std::move(b));
    return behaviours_.back().get();
}

TGLBehaviour* TGLBaseSceneObject::BehaviourByName(const std::string& name) const {
    for (const auto& b : behaviours_)
        if (strcasecmp(b->Name.c_str(), name.c_str()) == 0) return b.get();
    return nullptr;
}

void TGLBaseSceneObject::StructureChanged() {
    version_ = NextVersion();
    NotifyScene();
}

// Leaves version_ alone: a move does not alter the object's own geometry, so extents cached in
// local space stay valid.
void TGLBaseSceneObject::TransformationChanged() {
    NotifyScene();
}

// Just the root carries the scene pointer, so a detached subtree finds no scene and its changes
// notify nobody.
TGLScene* TGLBaseSceneObject::Scene() const {
    const TGLBaseSceneObject* o = this;
    while (o->parent_)
        o = o->parent_;
    return o->scene_;
}

void TGLBaseSceneObject::NotifyScene() const {
    if (auto* s = Scene()) s->NotifyChange();
}

void TGLBaseSceneObject::DoProgress(double deltaTime, double newTime) {
    for (size_t i = 0; i < behaviours_.size(); ++i)
        behaviours_[i]->DoProgress(deltaTime, newTime);
    if (OnProgress) OnProgress(this, deltaTime, newTime);
    // Children may be added or removed by a handler; walk by index and re-check the bound.
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->DoProgress(deltaTime, newTime);
}

void TGLBaseSceneObject::BuildGeometry(TGeometry&) const {}

bool TGLBaseSceneObject::ExtentsUnder(const TMatrix& m, bool ownHidden, TAffineVector& min,
                                      TAffineVector& max) const {
    return GrowExtents(m, ownHidden, false, min, max);
}

// Measures again when version_ has moved since the last call. Code that alters the geometry must
// therefore go through StructureChanged, or the old box is returned.
bool TGLBaseSceneObject::CachedLocalExtents(TAffineVector& min, TAffineVector& max) const {
    if (!extentsKept_ || extentsVersion_ != version_) {
        extentsAny_ = LocalExtents(extentsMin_, extentsMax_);
        extentsVersion_ = version_;
        extentsKept_ = true;
    }
    min = extentsMin_, max = extentsMax_;
    return extentsAny_;
}

bool TGLBaseSceneObject::GrowExtents(const TMatrix& m, bool ownHidden, bool cached, TAffineVector& min,
                                     TAffineVector& max) const {
    bool any = false;
    const auto grow = [&](const TGLBaseSceneObject& o, const TMatrix& om, bool own, auto& self) -> void {
        TAffineVector a, b;
        // Visibility decides just whether the object's own box counts; the walk below still visits
        // the children of a hidden object. ownHidden lets the starting object count even when
        // hidden.
        if ((own || o.Visible()) && (cached ? o.CachedLocalExtents(a, b) : o.LocalExtents(a, b))) {
            for (int k = 0; k < 8; ++k) {
                // The bits of k choose a corner: k = 5 takes the maximum X, minimum Y and maximum
                // Z. All eight are needed, since a rotation can make any of them the outermost.
                const TAffineVector c{(k & 1) ? b.X : a.X, (k & 2) ? b.Y : a.Y, (k & 4) ? b.Z : a.Z};
                const TAffineVector p = PointTransform(c, om);
                if (!any) min = max = p;
                any = true;
                for (int i = 0; i < 3; ++i) {
                    min[i] = std::min(min[i], p[i]);
                    max[i] = std::max(max[i], p[i]);
                }
            }
        }
        for (int i = 0; i < o.Count(); ++i)
            self(*o.Children(i), MatrixMultiply(om, o.Children(i)->LocalMatrix()), false, self);
    };
    grow(*this, m, ownHidden, grow);
    return any;
}

// The middle of the subtree's absolute bounding box, not a mean of its vertices: a box from
// (0,0,0) to (4,2,0) gives (2,1,0). With nothing to measure, the object's own position stands in.
TAffineVector TGLBaseSceneObject::BarycenterAbsolutePosition() const {
    TAffineVector min, max;
    if (!GrowExtents(AbsoluteMatrix(), false, true, min, max)) return AbsolutePosition().Affine();
    return (min + max) * 0.5f;
}

// The nearest setting wins, starting with the object itself; when the whole chain inherits, there
// is no sorting.
TGLObjectsSorting TGLBaseSceneObject::EffectiveObjectsSorting() const {
    for (const TGLBaseSceneObject* o = this; o; o = o->parent_)
        if (o->ObjectsSorting != osInherited) return o->ObjectsSorting;
    return osNone;
}

std::vector<int> TGLBaseSceneObject::ChildDrawOrder(const TAffineVector& eye) const {
    std::vector<int> order;
    order.reserve(children_.size());
    for (int i = 0; i < Count(); ++i)
        if (DrawsChild(i)) order.push_back(i);
    if (EffectiveObjectsSorting() != osRenderFarthestFirst || order.size() < 2) return order;
    // Worked out once per child, since each distance walks a whole subtree. The array is indexed
    // by child index, not by place in the order: children at 3, 8 and 5 give the order 1, 2, 0.
    std::vector<float> distance(children_.size());
    for (int i : order)
        distance[size_t(i)] = VectorDistance(children_[size_t(i)]->BarycenterAbsolutePosition(), eye);
    // Stable, so children at equal distance keep their list order and do not swap from frame to
    // frame.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return distance[size_t(a)] > distance[size_t(b)]; });
    return order;
}

// Builds the full geometry just to measure it, which is why sorting goes through
// CachedLocalExtents.
bool TGLBaseSceneObject::LocalExtents(TAffineVector& min, TAffineVector& max) const {
    TGeometry g;
    BuildGeometry(g);
    return g.GetExtents(min, max);
}

void TGLBaseSceneObject::SetParent(TGLBaseSceneObject* p) {
    parent_ = p;
}

TGLScene::TGLScene() : root_(std::make_unique<TGLBaseSceneObject>()) {
    root_->Name = "SceneRoot";
    root_->scene_ = this;
}

TGLScene::~TGLScene() {
    // The objects go while the listeners are still here: a viewer told that its camera is gone
    // leaves the scene's listeners then.
    root_.reset();
    listeners_.clear();
}

// With two nested updates the first call brings the count from 2 to 1 silently, and the second
// reports all the changes in one notification. A call without an open update is ignored.
void TGLScene::EndUpdate() {
    if (updateCount_ == 0) return;
    if (--updateCount_ == 0 && changedWhileUpdating_) NotifyChange();
}

void TGLScene::EndUpdateAll() {
    if (updateCount_ == 0) return;
    // Leaves one level open so that EndUpdate closes it and sends the pending notification.
    updateCount_ = 1;
    EndUpdate();
}

void TGLScene::Progress(double deltaTime, double newTime) {
    root_->DoProgress(deltaTime, newTime);
}

int TGLScene::AddChangeListener(std::function<void()> f) {
    listeners_.emplace_back(nextListener_, std::move(f));
    return nextListener_++;
}

void TGLScene::RemoveChangeListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void TGLScene::NotifyChange() {
    if (updateCount_ > 0) {
        changedWhileUpdating_ = true;
        return;
    }
    // Cleared before the listeners run, so a change they make inside an update of their own is
    // recorded anew.
    changedWhileUpdating_ = false;
    // Listeners may add or remove themselves while being called, so the walk uses a copy; one
    // added now is first called at the next change.
    auto copy = listeners_;
    for (auto& l : copy)
        l.second();
}

} // namespace gls
