// Class registry for streamed scenes: class name to factory and the properties a stream may set.
// Creating an unregistered class, or setting a property the class does not have, is an error.
#pragma once

#include "platform/scene/SceneObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace gls {

// A streamed value: a boolean, an integer, a real, a text or identifier, or a set of identifiers.
using TPropValue = std::variant<bool, int64_t, double, std::string, std::vector<std::string>>;

struct TPropInfo {
    std::string Name;
    // False when the value does not fit the property.
    std::function<bool(TGLBaseSceneObject&, const TPropValue&)> Set;
    std::function<TPropValue(const TGLBaseSceneObject&)> Get;
};

struct TClassInfo {
    std::string Name;
    std::string ParentName; // whose properties it also has; empty for the root class
    std::function<std::unique_ptr<TGLBaseSceneObject>()> Create;
    std::vector<TPropInfo> Properties;
};

// Registers a class (a later registration of the same name replaces it). The scene's own kinds are
// registered before first use.
void RegisterClass(TClassInfo info);
const TClassInfo* FindClass(const std::string& name); // case-insensitive
std::unique_ptr<TGLBaseSceneObject> CreateObjectOfClass(const std::string& name,
                                                        std::string* error = nullptr);
// Looks the property up in the object's class and its parents.
bool SetObjectProperty(TGLBaseSceneObject& o, const std::string& property, const TPropValue& value,
                       std::string* error = nullptr);
bool GetObjectProperty(const TGLBaseSceneObject& o, const std::string& property, TPropValue& value,
                       std::string* error = nullptr);

// Helpers for property lists: a number, text or flag member of class C.
bool PropToReal(const TPropValue& v, double& out);
bool PropToInt(const TPropValue& v, int64_t& out);
template <class C, class T> TPropInfo NumberProp(const std::string& name, T C::*member) {
    return {name,
            [member](TGLBaseSceneObject& o, const TPropValue& v) {
                auto* c = dynamic_cast<C*>(&o);
                double d;
                if (!c || !PropToReal(v, d)) return false;
                c->*member = static_cast<T>(d);
                o.StructureChanged();
                return true;
            },
            [member](const TGLBaseSceneObject& o) -> TPropValue {
                return static_cast<double>(dynamic_cast<const C&>(o).*member);
            }};
}
template <class C> TPropInfo BoolProp(const std::string& name, bool C::*member) {
    return {
        name,
        [member](TGLBaseSceneObject& o, const TPropValue& v) {
            auto* c = dynamic_cast<C*>(&o);
            if (!c || !std::holds_alternative<bool>(v)) return false;
            c->*member = std::get<bool>(v);
            o.StructureChanged();
            return true;
        },
        [member](const TGLBaseSceneObject& o) -> TPropValue { return dynamic_cast<const C&>(o).*member; }};
}
template <class C> TPropInfo TextProp(const std::string& name, std::string C::*member) {
    return {
        name,
        [member](TGLBaseSceneObject& o, const TPropValue& v) {
            auto* c = dynamic_cast<C*>(&o);
            if (!c || !std::holds_alternative<std::string>(v)) return false;
            c->*member = std::get<std::string>(v);
            return true;
        },
        [member](const TGLBaseSceneObject& o) -> TPropValue { return dynamic_cast<const C&>(o).*member; }};
}
// A property with its own setter and getter on class C.
template <class C>
TPropInfo CustomProp(const std::string& name, std::function<bool(C&, const TPropValue&)> set,
                     std::function<TPropValue(const C&)> get) {
    return {name,
            [set](TGLBaseSceneObject& o, const TPropValue& v) {
                auto* c = dynamic_cast<C*>(&o);
                return c && set(*c, v);
            },
            [get](const TGLBaseSceneObject& o) -> TPropValue { return get(dynamic_cast<const C&>(o)); }};
}

} // namespace gls
