// The scene graph: the base scene object with its transform, material, behaviours and ordered children,
// and the scene that owns the object tree and tells its viewers of changes.
#pragma once

#include "platform/scene/Geometry.h"
#include "platform/scene/Material.h"
#include "platform/scene/VectorGeometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gls {

class TGLBaseSceneObject;
class TGLScene;

enum TGLVisibilityCulling { vcNone, vcInherited, vcObjectBased, vcHierarchical };
// How an object orders its children when it is drawn: osInherited as its parent does (as they stand
// below the root), osNone as they stand, osRenderFarthestFirst the farthest from the camera first, so
// that blended children mix over what lies behind them.
enum TGLObjectsSorting { osInherited, osNone, osRenderFarthestFirst };

// Something attached to an object that acts as time passes (movement, collision group).
class TGLBehaviour {
public:
    virtual ~TGLBehaviour() = default;
    virtual std::unique_ptr<TGLBehaviour> Clone() const = 0;
    virtual void DoProgress(double /*deltaTime*/, double /*newTime*/) {}
    TGLBaseSceneObject* OwnerBaseSceneObject() const { return owner_; }
    std::string Name;

private:
    friend class TGLBaseSceneObject;
    TGLBaseSceneObject* owner_ = nullptr;
};

// Every kind declares its class name and how it copies itself; this macro writes both.
#define GLS_OBJECT(Class)                                                                                    \
public:                                                                                                      \
    const char* ClassName() const override {                                                                 \
        return #Class;                                                                                       \
    }                                                                                                        \
    std::unique_ptr<::gls::TGLBaseSceneObject> CreateSame() const override {                                 \
        return std::make_unique<Class>(*this);                                                               \
    }                                                                                                        \
                                                                                                             \
protected:                                                                                                   \
    bool AssignSame(const ::gls::TGLBaseSceneObject& source) override {                                      \
        const auto* same = dynamic_cast<const Class*>(&source);                                              \
        if (!same) return false;                                                                             \
        *this = *same;                                                                                       \
        return true;                                                                                         \
    }                                                                                                        \
                                                                                                             \
public:

class TGLBaseSceneObject {
public:
    TGLBaseSceneObject();
    virtual ~TGLBaseSceneObject();
    // Copies the object's own properties and behaviours; parent, scene and children are not copied.
    TGLBaseSceneObject(const TGLBaseSceneObject& other);
    TGLBaseSceneObject& operator=(const TGLBaseSceneObject& other);

    virtual const char* ClassName() const { return "TGLBaseSceneObject"; }
    // A new object of the same class with the same own properties (no children).
    virtual std::unique_ptr<TGLBaseSceneObject> CreateSame() const;

    std::string Name;
    int32_t Tag = 0;
    float TagFloat = 0;
    std::string Hint;
    bool ShowAxes = false;
    TGLVisibilityCulling VisibilityCulling = vcInherited;
    TGLObjectsSorting ObjectsSorting = osInherited;
    TGLMaterial Material;
    // Called on every progress of the scene (cadencer), after the behaviours.
    std::function<void(void* Sender, double deltaTime, double newTime)> OnProgress;

    bool Visible() const { return visible_; }
    void SetVisible(bool v);

    // Transform relative to the parent. Direction is the local Z axis, Up the local Y axis, and X is
    // Up x Direction; Scale stretches the three axes.
    const TVector& Position() const { return position_; }
    const TVector& Direction() const { return direction_; }
    const TVector& Up() const { return up_; }
    const TAffineVector& Scale() const { return scale_; }
    void SetPosition(const TAffineVector& p);
    void SetPosition(float x, float y, float z) { SetPosition(TAffineVector{x, y, z}); }
    void SetDirection(const TAffineVector& d); // keeps Up at right angles
    void SetUp(const TAffineVector& u);
    void SetScale(const TAffineVector& s);
    void SetScale(float x, float y, float z) { SetScale(TAffineVector{x, y, z}); }
    // Euler angles in degrees: pitch about the local X axis, turn about Up, roll about Direction.
    // Setting one rotates the object by the difference from its current value.
    float PitchAngle() const { return pitch_; }
    float TurnAngle() const { return turn_; }
    float RollAngle() const { return roll_; }
    void SetPitchAngle(float degrees) { Pitch(degrees - pitch_); }
    void SetTurnAngle(float degrees) { Turn(degrees - turn_); }
    void SetRollAngle(float degrees) { Roll(degrees - roll_); }
    void Pitch(float degrees);
    void Turn(float degrees);
    void Roll(float degrees);
    // Turns the object so that Direction points at the absolute point; Up is kept as close as possible.
    void PointTo(const TAffineVector& absolutePoint, const TAffineVector& up);
    void ResetRotations(); // direction (0,0,1), up (0,1,0), angles 0

    TMatrix LocalMatrix() const;
    TMatrix AbsoluteMatrix() const;
    TMatrix InvAbsoluteMatrix() const;
    TVector LocalToAbsolute(const TVector& v) const; // W 1 transforms a point, W 0 a direction
    TVector AbsoluteToLocal(const TVector& v) const;
    TVector AbsolutePosition() const;
    // The centre of the box round what the object and its visible descendants draw, absolute, with
    // each one's shape as of its last structure change (as the renderer draws it); the object's
    // position when nothing draws.
    TAffineVector BarycenterAbsolutePosition() const;
    // The box round what the object and its visible descendants draw, in the co-ordinates m takes the
    // object's local ones to; the object's own shape counts while it is hidden when ownHidden is set.
    // False when nothing draws.
    bool ExtentsUnder(const TMatrix& m, bool ownHidden, TAffineVector& min, TAffineVector& max) const;
    void SetAbsolutePosition(const TAffineVector& p);
    TAffineVector AbsoluteDirection() const;
    TAffineVector AbsoluteUp() const;

    // Children in drawing order; the parent owns them.
    TGLBaseSceneObject* Parent() const { return parent_; }
    int Count() const { return static_cast<int>(children_.size()); }
    TGLBaseSceneObject* Children(int i) const { return children_[i].get(); }
    int IndexOfChild(const TGLBaseSceneObject* child) const;
    template <class T, class... A> T* AddNewChild(A&&... args) {
        return static_cast<T*>(AddChild(std::make_unique<T>(std::forward<A>(args)...)));
    }
    TGLBaseSceneObject* AddChild(std::unique_ptr<TGLBaseSceneObject> child);
    TGLBaseSceneObject* InsertChild(int index, std::unique_ptr<TGLBaseSceneObject> child);
    // Takes a child out of this object; the caller owns it.
    std::unique_ptr<TGLBaseSceneObject> Remove(TGLBaseSceneObject* child);
    void DeleteChildren();
    // Re-parents this object to newParent, keeping its local transform (so its absolute place changes
    // with the parent). Moving an object into itself or one of its descendants is refused (false).
    bool MoveTo(TGLBaseSceneObject* newParent);
    // The first object of this name in the subtree (this one included), depth first; nullptr if none.
    TGLBaseSceneObject* FindChild(const std::string& name, bool ownChildrenOnly = false) const;
    bool IsDescendantOf(const TGLBaseSceneObject* ancestor) const;
    // The sorting in force for this object's children (osInherited followed up the parents).
    TGLObjectsSorting EffectiveObjectsSorting() const;
    // The indices of the children that are drawn, in drawing order for a camera standing at the
    // absolute point eye; children at the same distance keep their order.
    std::vector<int> ChildDrawOrder(const TAffineVector& eye) const;

    // Deep copy: own properties, behaviours and copies of every child. The class must match for the
    // kind's own properties to be copied; the base properties are copied from any object.
    void Assign(const TGLBaseSceneObject& source);
    std::unique_ptr<TGLBaseSceneObject> Clone() const;

    std::vector<std::unique_ptr<TGLBehaviour>>& Behaviours() { return behaviours_; }
    template <class T> T* GetOrCreateBehaviour() {
        for (auto& b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b.get())) return t;
        return static_cast<T*>(AddBehaviour(std::make_unique<T>()));
    }
    template <class T> T* FindBehaviour() const {
        for (auto& b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b.get())) return t;
        return nullptr;
    }
    TGLBehaviour* AddBehaviour(std::unique_ptr<TGLBehaviour> b);
    // The behaviour of that name (case-insensitive); nullptr when there is none.
    TGLBehaviour* BehaviourByName(const std::string& name) const;

    // Change marks: a structure change means the geometry must be rebuilt; a transformation change
    // only moves it. Both tell the scene, which repaints its viewers unless it is updating.
    void StructureChanged();
    void TransformationChanged();
    // Increases on every structure change; a copy gets its own number.
    uint64_t StructureVersion() const { return version_; }

    // Called with this object when it is destroyed, so that holders of a plain pointer to it can drop
    // it; the returned number removes the call again.
    int AddFreeNotification(std::function<void(TGLBaseSceneObject*)> f);
    void RemoveFreeNotification(int id);

    // The scene this object belongs to, through its root; nullptr when loose.
    TGLScene* Scene() const;

    // Time passes: behaviours, OnProgress, then the children.
    virtual void DoProgress(double deltaTime, double newTime);

    // The geometry in local co-ordinates. Kinds override it; the base draws nothing.
    virtual void BuildGeometry(TGeometry& out) const;
    // Axis-aligned extents of the geometry in local co-ordinates; false when it draws nothing.
    virtual bool LocalExtents(TAffineVector& min, TAffineVector& max) const;
    // The scene's drawing lists call this first; false hides the object but not its children.
    virtual bool DrawsSelf() const { return true; }
    // Whether child i is drawn (a particle template is not).
    virtual bool DrawsChild(int) const { return true; }

protected:
    virtual bool AssignSame(const TGLBaseSceneObject&) { return false; }
    void NotifyScene() const;

private:
    friend class TGLScene;
    void SetParent(TGLBaseSceneObject* p);
    void RebuildAngles();
    bool GrowExtents(const TMatrix& m, bool ownHidden, bool cached, TAffineVector& min,
                     TAffineVector& max) const;
    // LocalExtents kept for the structure version it was found for (the drawing order asks every frame).
    bool CachedLocalExtents(TAffineVector& min, TAffineVector& max) const;

    TGLBaseSceneObject* parent_ = nullptr;
    TGLScene* scene_ = nullptr; // only on the root
    std::vector<std::unique_ptr<TGLBaseSceneObject>> children_;
    std::vector<std::unique_ptr<TGLBehaviour>> behaviours_;
    bool visible_ = true;
    TVector position_{0, 0, 0, 1};
    TVector direction_{0, 0, 1, 0};
    TVector up_{0, 1, 0, 0};
    TAffineVector scale_{1, 1, 1};
    float pitch_ = 0, turn_ = 0, roll_ = 0;
    uint64_t version_ = 0;
    mutable uint64_t extentsVersion_ = 0;
    mutable bool extentsKept_ = false, extentsAny_ = false;
    mutable TAffineVector extentsMin_, extentsMax_;
    int nextFreeNotification_ = 1;
    std::vector<std::pair<int, std::function<void(TGLBaseSceneObject*)>>> freeNotifications_;
};

// The scene: the root of the object tree, and the batch of updates during which viewers do not
// repaint.
class TGLScene {
public:
    TGLScene();
    ~TGLScene();
    TGLScene(const TGLScene&) = delete;
    TGLScene& operator=(const TGLScene&) = delete;

    TGLBaseSceneObject& Objects() { return *root_; }

    // Nested batch of changes; viewers repaint once when the outermost EndUpdate comes.
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    // Leaves every open batch at once.
    void EndUpdateAll();
    bool IsUpdating() const { return updateCount_ > 0; }

    // Progress of every object (the cadencer calls it).
    void Progress(double deltaTime, double newTime);

    // Viewers listen here for repaints; the returned number removes the listener.
    int AddChangeListener(std::function<void()> f);
    void RemoveChangeListener(int id);
    void NotifyChange();

private:
    std::unique_ptr<TGLBaseSceneObject> root_;
    int updateCount_ = 0;
    bool changedWhileUpdating_ = false;
    int nextListener_ = 1;
    std::vector<std::pair<int, std::function<void()>>> listeners_;
};

} // namespace gls
