// Building scene objects from component streams.
#include "platform/scene/SceneStream.h"

#include "platform/rtl/Strings.h"
#include "platform/scene/ClassRegistry.h"
#include "platform/scene/Lines.h"
#include "platform/scene/Movement.h"
#include "platform/scene/MultiPolygon.h"
#include "platform/scene/Objects.h"

namespace gls {

namespace {

using win::TStreamProperty;
using win::TStreamValue;
using win::TValueType;

// Turns a stream value into the variant that SetObjectProperty takes. An identifier travels as its
// plain text, just like a string, and a set as its list of identifiers. A collection fits no
// branch and gives false with out untouched, which is why Build handles Nodes and Movement before
// coming here.
bool ToProp(const TStreamValue& v, TPropValue& out) {
    if (v.IsInteger()) return out = v.Int, true;
    if (v.IsReal()) return out = v.Real, true;
    if (v.IsText() || v.Kind == TValueType::vaIdent) return out = v.Text, true;
    if (v.Kind == TValueType::vaTrue || v.Kind == TValueType::vaFalse)
        return out = v.Kind == TValueType::vaTrue, true;
    if (v.Kind == TValueType::vaSet) return out = v.Idents, true;
    return false;
}

// Looks a number up by name, ignoring case. A matching entry that holds neither an integer nor a
// real is passed over and the search goes on, so a node with X given as text ends up with def
// instead of an error.
float Number(const std::vector<TStreamProperty>& props, const char* name, float def) {
    for (const auto& p : props)
        if (vcl::UpperCase(p.Name) == vcl::UpperCase(name)) {
            if (p.Value.IsInteger()) return float(p.Value.Int);
            if (p.Value.IsReal()) return float(p.Value.Real);
        }
    return def;
}

// Node lists: X, Y, Z of each item (and RadiusFactor for pipes).
bool SetNodes(TGLBaseSceneObject& o, const TStreamValue& v) {
    // Checked before anything is cleared, so a value of the wrong kind leaves the existing nodes
    // alone.
    if (v.Kind != TValueType::vaCollection) return false;
    const auto point = [](const win::TCollectionItem& i) {
        return TAffineVector{Number(i.Properties, "X", 0), Number(i.Properties, "Y", 0),
                             Number(i.Properties, "Z", 0)};
    };
    if (auto* lines = dynamic_cast<TGLLines*>(&o)) {
        lines->Nodes.clear();
        // Nodes take LineColor as it stands at this moment; a colour that comes later in the
        // stream is not yet known here.
        for (const auto& i : v.Items)
            lines->AddNode(point(i), lines->LineColor);
    } else if (auto* pipe = dynamic_cast<TGLPipe*>(&o)) {
        pipe->Nodes.clear();
        for (const auto& i : v.Items) {
            const auto p = point(i);
            // A pipe node without a RadiusFactor gets 1, while missing co-ordinates become 0.
            pipe->Nodes.push_back({p.X, p.Y, p.Z, Number(i.Properties, "RadiusFactor", 1)});
        }
    } else if (auto* polygon = dynamic_cast<TGLPolygon*>(&o)) {
        polygon->Nodes.Clear();
        for (const auto& i : v.Items)
            polygon->Nodes.Add(point(i));
    } else if (auto* revolution = dynamic_cast<TGLRevolutionSolid*>(&o)) {
        revolution->Nodes.Clear();
        for (const auto& i : v.Items)
            revolution->Nodes.Add(point(i));
    } else {
        // Any other class has no node list to fill here, and Build reports the property as one
        // that cannot be set.
        return false;
    }
    // The node lists were changed directly, so the object has to be told: this raises its
    // structure version, without which extents kept for the old version would still be used.
    o.StructureChanged();
    return true;
}

// Movement paths: each item a path (Name, Looped, Nodes), each node a pose and a speed.
bool SetMovement(TGLBaseSceneObject& o, const TStreamValue& v) {
    if (v.Kind != TValueType::vaCollection) return false;
    // Reuses a movement the object already has, so a second Movement property replaces the paths
    // rather than attaching another behaviour.
    auto* movement = o.GetOrCreateBehaviour<TGLMovement>();
    movement->Paths.clear();
    for (const auto& item : v.Items) {
        auto& path = movement->AddPath();
        for (const auto& p : item.Properties) {
            const std::string key = vcl::UpperCase(p.Name);
            // A Name that is not text falls through to the last branch and fails the property, as
            // does a Nodes value that is not a collection.
            if (key == "NAME" && p.Value.IsText()) {
                path.Name = p.Value.Text;
            } else if (key == "LOOPED") {
                path.Looped = p.Value.Kind == TValueType::vaTrue;
            } else if (key == "NODES" && p.Value.Kind == TValueType::vaCollection) {
                for (const auto& n : p.Value.Items) {
                    auto& node = path.AddNode();
                    node.Position = {Number(n.Properties, "X", 0), Number(n.Properties, "Y", 0),
                                     Number(n.Properties, "Z", 0)};
                    node.PitchAngle = Number(n.Properties, "PitchAngle", 0);
                    node.TurnAngle = Number(n.Properties, "TurnAngle", 0);
                    node.RollAngle = Number(n.Properties, "RollAngle", 0);
                    node.Speed = Number(n.Properties, "Speed", 1);
                }
            } else {
                // Paths read so far stay in the movement, but Build then drops the whole object.
                return false;
            }
        }
    }
    // The first path becomes the active one; -1 stands for no active path when the collection was
    // empty.
    movement->SetActivePathIndex(movement->Paths.empty() ? -1 : 0);
    return true;
}

// Makes one object and then, by recursion, its children. The object stays in a local pointer until
// everything has succeeded, so an early return frees it with the children added so far and leaves
// out unchanged.
bool Build(const win::TStreamObject& s, std::unique_ptr<TGLBaseSceneObject>& out, std::string& error,
           int depth) {
    // The root has depth 0 and its children depth 1, so an object exactly at kMaxStreamDepth is
    // still built. The limit bounds the recursion on deeply nested streams.
    if (depth > win::kMaxStreamDepth) return error = "objects nested too deep", false;
    auto o = CreateObjectOfClass(s.ClassName, &error);
    if (!o) return false;
    o->Name = s.Name;
    for (const auto& p : s.Properties) {
        const std::string key = vcl::UpperCase(p.Name);
        bool ok;
        if (key == "NODES") {
            ok = SetNodes(*o, p.Value);
        } else if (key == "MOVEMENT") {
            ok = SetMovement(*o, p.Value);
        } else {
            // The detailed reason in why is not passed on; the caller gets the object and property
            // names, such as "Cube1: property Foo cannot be set".
            TPropValue value;
            std::string why;
            ok = ToProp(p.Value, value) && SetObjectProperty(*o, p.Name, value, &why);
        }
        if (!ok) return error = s.Name + ": property " + p.Name + " cannot be set", false;
    }
    // Children come after the object's own properties and are added in stream order. An error
    // inside a child carries the child's name, not its parent's.
    for (const auto& c : s.Children) {
        std::unique_ptr<TGLBaseSceneObject> child;
        if (!Build(c, child, error, depth + 1)) return false;
        o->AddChild(std::move(child));
    }
    out = std::move(o);
    return true;
}

} // namespace

// Whatever out held is released before building starts, so the caller's earlier object is gone
// even on failure. The error string is written only on failure and may be null.
bool BuildSceneObject(const win::TStreamObject& stream, std::unique_ptr<TGLBaseSceneObject>& out,
                      std::string* error) {
    std::string why;
    out.reset();
    if (Build(stream, out, why, 0)) return true;
    out.reset();
    if (error) *error = why;
    return false;
}

} // namespace gls
