/*
 * Lets scene objects be created, and their properties read or set, by name. A single registry maps
 * class names to a factory, a parent name and a property list; its constructor enters the built-in
 * classes and RegisterClass adds or replaces others. A property is searched from the object's
 * ClassName() up through the parent names, and the closures found there act on the object. Class
 * and property names ignore letter case. One mutex guards the map; it is released before a
 * factory, getter or setter runs.
 */
#include "platform/scene/ClassRegistry.h"

#include "platform/scene/Camera.h"
#include "platform/scene/Lines.h"
#include "platform/scene/Mesh.h"
#include "platform/scene/MultiPolygon.h"
#include "platform/scene/Objects.h"

#include <map>
#include <mutex>
#include <strings.h>

namespace gls {

namespace {

// Orders the map keys without regard to case, so "tglcube" and "TGLCube" are one key. Lookups and
// replacements both depend on this.
struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

using TVecGet = const TVector& (TGLBaseSceneObject::*)() const;

// Position.X, Direction.Y ... as separate real properties.
void VectorProps(std::vector<TPropInfo>& props, const std::string& name, TVecGet get,
                 void (TGLBaseSceneObject::*set)(const TAffineVector&)) {
    // Makes three properties from one getter and setter pair. The closures copy the member
    // pointers and the index, so they stay valid after this function has returned.
    const char* axes[3] = {".X", ".Y", ".Z"};
    for (int i = 0; i < 3; ++i)
        props.push_back(CustomProp<TGLBaseSceneObject>(
            name + axes[i],
            [=](TGLBaseSceneObject& o, const TPropValue& v) {
                double d;
                if (!PropToReal(v, d)) return false;
                // The setter takes a whole vector, so the other two components are read back
                // first. Setting X, Y and Z in turn therefore calls it three times, with the mixed
                // vectors in between.
                TAffineVector a = (o.*get)().Affine();
                a[i] = static_cast<float>(d);
                (o.*set)(a);
                return true;
            },
            [=](const TGLBaseSceneObject& o) -> TPropValue { return double((o.*get)()[i]); }));
}

std::vector<TPropInfo> BaseProps() {
    using B = TGLBaseSceneObject;
    // These are entered once, for TGLBaseSceneObject; the other built-in classes reach them
    // through their parent names.
    std::vector<TPropInfo> p{TextProp<B>("Name", &B::Name), NumberProp<B>("Tag", &B::Tag),
                             NumberProp<B>("TagFloat", &B::TagFloat), TextProp<B>("Hint", &B::Hint),
                             BoolProp<B>("ShowAxes", &B::ShowAxes)};
    p.push_back(AccessorProp<B>("Visible", &B::Visible, &B::SetVisible));
    // The cast picks the SetPosition overload that takes a TAffineVector; the bare name would be
    // ambiguous.
    VectorProps(p, "Position", &B::Position, static_cast<void (B::*)(const TAffineVector&)>(&B::SetPosition));
    VectorProps(p, "Direction", &B::Direction, &B::SetDirection);
    VectorProps(p, "Up", &B::Up, &B::SetUp);
    // Scale() is read straight into a TAffineVector, without the Affine() step in VectorProps, so
    // it has its own loop with the same read, change and write back.
    const char* axes[3] = {"Scale.X", "Scale.Y", "Scale.Z"};
    for (int i = 0; i < 3; ++i)
        p.push_back(CustomProp<B>(
            axes[i],
            [i](B& o, const TPropValue& v) {
                double d;
                if (!PropToReal(v, d)) return false;
                TAffineVector s = o.Scale();
                s[i] = float(d);
                o.SetScale(s);
                return true;
            },
            [i](const B& o) -> TPropValue { return double(o.Scale()[i]); }));
    p.push_back(CustomProp<B>(
        "Material.LibMaterialName",
        [](B& o, const TPropValue& v) {
            // A value that is not a string is refused before the material is touched, and
            // SetObjectProperty reports it as invalid.
            if (!std::holds_alternative<std::string>(v)) return false;
            o.Material.LibMaterialName = std::get<std::string>(v);
            return true;
        },
        [](const B& o) -> TPropValue { return o.Material.LibMaterialName; }));
    return p;
}

// Wraps the constructor of T in a callable with one common type. Each call makes a new object that
// the caller owns.
template <class T> std::function<std::unique_ptr<TGLBaseSceneObject>()> Factory() {
    return [] { return std::make_unique<T>(); };
}

// Filled in its constructor, before another thread can see it, so no lock is taken there. Each
// entry lists just the properties its class adds; inherited ones are found through ParentName.
struct Registry {
    std::mutex lock;
    std::map<std::string, TClassInfo, CaseLess> classes;

    Registry() {
        // std::move is only a cast here: Name is read for the key before the assignment moves the
        // contents out.
        auto add = [this](TClassInfo i) { classes[i.Name] = std::move(i); };
        // The empty parent name ends the search in FindProp.
        add({"TGLBaseSceneObject", "", Factory<TGLBaseSceneObject>(), BaseProps()});
        add({"TGLDummyCube",
             "TGLBaseSceneObject",
             Factory<TGLDummyCube>(),
             {NumberProp("CubeSize", &TGLDummyCube::CubeSize),
              BoolProp("VisibleAtRunTime", &TGLDummyCube::VisibleAtRunTime)}});
        add({"TGLCube",
             "TGLBaseSceneObject",
             Factory<TGLCube>(),
             {NumberProp("CubeWidth", &TGLCube::CubeWidth), NumberProp("CubeHeight", &TGLCube::CubeHeight),
              NumberProp("CubeDepth", &TGLCube::CubeDepth),
              SetProp("Parts", &TGLCube::Parts,
                      {"cpTop", "cpBottom", "cpFront", "cpBack", "cpLeft", "cpRight"}),
              EnumProp("NormalDirection", &TGLCube::NormalDirection, {"ndInside", "ndOutside"})}});
        add({"TGLCylinder",
             "TGLBaseSceneObject",
             Factory<TGLCylinder>(),
             {NumberProp("BottomRadius", &TGLCylinder::BottomRadius),
              NumberProp("TopRadius", &TGLCylinder::TopRadius), NumberProp("Height", &TGLCylinder::Height),
              NumberProp("Slices", &TGLCylinder::Slices), NumberProp("Stacks", &TGLCylinder::Stacks)}});
        // Not derived from TGLCylinder here, so asking a cone for TopRadius fails as an unknown
        // property.
        add({"TGLCone",
             "TGLBaseSceneObject",
             Factory<TGLCone>(),
             {NumberProp("BottomRadius", &TGLCone::BottomRadius), NumberProp("Height", &TGLCone::Height),
              NumberProp("Slices", &TGLCone::Slices), NumberProp("Stacks", &TGLCone::Stacks)}});
        add({"TGLDisk",
             "TGLBaseSceneObject",
             Factory<TGLDisk>(),
             {NumberProp("InnerRadius", &TGLDisk::InnerRadius),
              NumberProp("OuterRadius", &TGLDisk::OuterRadius), NumberProp("Slices", &TGLDisk::Slices),
              NumberProp("Loops", &TGLDisk::Loops), NumberProp("StartAngle", &TGLDisk::StartAngle),
              NumberProp("SweepAngle", &TGLDisk::SweepAngle)}});
        add({"TGLSphere",
             "TGLBaseSceneObject",
             Factory<TGLSphere>(),
             {NumberProp("Radius", &TGLSphere::Radius), NumberProp("Slices", &TGLSphere::Slices),
              NumberProp("Stacks", &TGLSphere::Stacks), NumberProp("Top", &TGLSphere::Top),
              NumberProp("Bottom", &TGLSphere::Bottom), NumberProp("Start", &TGLSphere::Start),
              NumberProp("Stop", &TGLSphere::Stop)}});
        // Adds nothing of its own: Radius, Slices and the rest come from TGLSphere by way of the
        // parent name.
        add({"TGLDome", "TGLSphere", Factory<TGLDome>(), {}});
        add({"TGLPlane",
             "TGLBaseSceneObject",
             Factory<TGLPlane>(),
             {NumberProp("Width", &TGLPlane::Width), NumberProp("Height", &TGLPlane::Height),
              NumberProp("XScope", &TGLPlane::XScope), NumberProp("YScope", &TGLPlane::YScope),
              NumberProp("XTiles", &TGLPlane::XTiles), NumberProp("YTiles", &TGLPlane::YTiles)}});
        // With an empty list and the base class as parent, just the base properties can be reached
        // by name.
        add({"TGLPolygon", "TGLBaseSceneObject", Factory<TGLPolygon>(), {}});
        add({"TGLMultiPolygon", "TGLBaseSceneObject", Factory<TGLMultiPolygon>(), {}});
        add({"TGLExtrusionSolid",
             "TGLBaseSceneObject",
             Factory<TGLExtrusionSolid>(),
             {NumberProp("Height", &TGLExtrusionSolid::Height),
              NumberProp("Stacks", &TGLExtrusionSolid::Stacks),
              NumberProp("MinSmoothAngle", &TGLExtrusionSolid::MinSmoothAngle),
              SetProp("Parts", &TGLExtrusionSolid::Parts,
                      {"espOutside", "espInside", "espStartPolygon", "espStopPolygon"})}});
        add({"TGLRevolutionSolid",
             "TGLBaseSceneObject",
             Factory<TGLRevolutionSolid>(),
             {NumberProp("StartAngle", &TGLRevolutionSolid::StartAngle),
              NumberProp("StopAngle", &TGLRevolutionSolid::StopAngle),
              NumberProp("YOffsetPerTurn", &TGLRevolutionSolid::YOffsetPerTurn),
              NumberProp("Slices", &TGLRevolutionSolid::Slices),
              NumberProp("Division", &TGLRevolutionSolid::Division)}});
        add({"TGLBaseMesh", "TGLBaseSceneObject", Factory<TGLBaseMesh>(), {}});
        // Its search takes three steps: TGLFreeForm, TGLBaseMesh, TGLBaseSceneObject.
        add({"TGLFreeForm", "TGLBaseMesh", Factory<TGLFreeForm>(), {}});
        add({"TGLHeightField", "TGLBaseSceneObject", Factory<TGLHeightField>(), {}});
        add({"TGLLines",
             "TGLBaseSceneObject",
             Factory<TGLLines>(),
             {NumberProp("LineWidth", &TGLLines::LineWidth), NumberProp("NodeSize", &TGLLines::NodeSize),
              NumberProp("Division", &TGLLines::Division)}});
        add({"TGLPipe",
             "TGLBaseSceneObject",
             Factory<TGLPipe>(),
             {NumberProp("Radius", &TGLPipe::Radius), NumberProp("Slices", &TGLPipe::Slices),
              NumberProp("Division", &TGLPipe::Division),
              SetProp("Parts", &TGLPipe::Parts, {"ppOutside", "ppInside", "ppStartDisk", "ppStopDisk"}),
              EnumProp(
                  "NodesColorMode", &TGLPipe::NodesColorMode,
                  {"pncmNone", "pncmEmission", "pncmAmbient", "pncmDiffuse", "pncmAmbientAndDiffuse"})}});
        add({"TGLParticles",
             "TGLBaseSceneObject",
             Factory<TGLParticles>(),
             {NumberProp("CubeSize", &TGLParticles::CubeSize)}});
        // The style names follow the declaration order of TLightStyle, so index and value agree:
        // lsParallel is 2 in both. Colours, SpotDirection and the attenuation factors have no
        // entry and can't be set by name.
        add({"TGLLightSource",
             "TGLBaseSceneObject",
             Factory<TGLLightSource>(),
             {BoolProp("Shining", &TGLLightSource::Shining),
              NumberProp("SpotCutOff", &TGLLightSource::SpotCutOff),
              EnumProp("LightStyle", &TGLLightSource::LightStyle, {"lsSpot", "lsOmni", "lsParallel"})}});
        // TargetObject is a pointer and has no entry, so it must be set in code. The style names
        // keep the order of TGLCameraStyle.
        add({"TGLCamera",
             "TGLBaseSceneObject",
             Factory<TGLCamera>(),
             {NumberProp("FocalLength", &TGLCamera::FocalLength),
              NumberProp("DepthOfView", &TGLCamera::DepthOfView),
              NumberProp("SceneScale", &TGLCamera::SceneScale),
              NumberProp("NearPlaneBias", &TGLCamera::NearPlaneBias),
              EnumProp("CameraStyle", &TGLCamera::CameraStyle, {"csPerspective", "csOrthogonal"})}});
    }
};

// Built on the first call, which the language makes thread-safe. Code that registers classes
// during static initialisation therefore finds the built-in ones already present.
Registry& TheRegistry() {
    static Registry r;
    return r;
}

// The caller must hold the registry's lock; it is not taken here, as the mutex is not recursive. A
// class's own properties are searched before its parent's, so a derived class can replace an
// inherited property by using the same name.
const TPropInfo* FindProp(const std::string& className, const std::string& prop) {
    auto& r = TheRegistry();
    // For "position.x" on a TGLDome, c runs through TGLDome, TGLSphere and TGLBaseSceneObject,
    // where the name matches. An unregistered class or parent ends the search with nullptr.
    for (std::string c = className; !c.empty();) {
        const auto it = r.classes.find(c);
        if (it == r.classes.end()) return nullptr;
        for (const auto& p : it->second.Properties)
            if (strcasecmp(p.Name.c_str(), prop.c_str()) == 0) return &p;
        c = it->second.ParentName;
    }
    return nullptr;
}

} // namespace

// Gives the position of the first match: with {"ndInside", "ndOutside"}, "NDOUTSIDE" gives 1 and
// an unknown name -1.
int IdentIndex(const std::vector<std::string>& idents, const std::string& ident) {
    for (size_t i = 0; i < idents.size(); ++i)
        if (strcasecmp(idents[i].c_str(), ident.c_str()) == 0) return int(i);
    return -1;
}

// Whole numbers are accepted for real properties, though beyond 2^53 they may be rounded. For
// other kinds of value, such as strings, out stays as it was.
bool PropToReal(const TPropValue& v, double& out) {
    if (const auto* d = std::get_if<double>(&v)) return out = *d, true;
    if (const auto* i = std::get_if<int64_t>(&v)) return out = double(*i), true;
    return false;
}

// Stricter than PropToReal: a double is refused even when it is whole, so 3.0 gives false.
bool PropToInt(const TPropValue& v, int64_t& out) {
    if (const auto* i = std::get_if<int64_t>(&v)) return out = *i, true;
    return false;
}

void RegisterClass(TClassInfo info) {
    auto& r = TheRegistry();
    std::lock_guard g(r.lock);
    // A name already present, in whatever case, gets its info replaced, while the key keeps its
    // first spelling.
    r.classes[info.Name] = std::move(info);
}

// The pointer outlives the lock: map nodes stay in place when other classes are added, and nothing
// here erases one.
const TClassInfo* FindClass(const std::string& name) {
    auto& r = TheRegistry();
    std::lock_guard g(r.lock);
    const auto it = r.classes.find(name);
    return it == r.classes.end() ? nullptr : &it->second;
}

std::unique_ptr<TGLBaseSceneObject> CreateObjectOfClass(const std::string& name, std::string* error) {
    const auto* c = FindClass(name);
    // A class registered without a factory is reported in the same way as an unknown one.
    if (!c || !c->Create) {
        if (error) *error = "Class " + name + " not found";
        return nullptr;
    }
    // The lock was released when FindClass returned, so a constructor may use the registry itself.
    return c->Create();
}

bool SetObjectProperty(TGLBaseSceneObject& o, const std::string& property, const TPropValue& value,
                       std::string* error) {
    std::unique_lock g(TheRegistry().lock);
    const auto* p = FindProp(o.ClassName(), property);
    // Unlocked before Set runs, because a setter that came back to the registry would block on the
    // same mutex.
    g.unlock();
    if (!p) {
        if (error) *error = std::string("Property ") + property + " does not exist in " + o.ClassName();
        return false;
    }
    // The two failures stay apart: the name was found, but the closure refused the value, for
    // example a string for "Scale.X".
    if (!p->Set(o, value)) {
        if (error) *error = std::string("Invalid value for property ") + property;
        return false;
    }
    return true;
}

bool GetObjectProperty(const TGLBaseSceneObject& o, const std::string& property, TPropValue& value,
                       std::string* error) {
    std::unique_lock g(TheRegistry().lock);
    const auto* p = FindProp(o.ClassName(), property);
    g.unlock();
    // A property without a getter is reported as missing, and value keeps what it held.
    if (!p || !p->Get) {
        if (error) *error = std::string("Property ") + property + " does not exist in " + o.ClassName();
        return false;
    }
    value = p->Get(o);
    return true;
}

} // namespace gls
