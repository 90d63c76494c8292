// Class registry for streamed scenes: class name to factory and the properties a stream may set.
// Creating an unregistered class, or setting a property the class does not have, is an error.
#pragma once

#include "platform/scene/SceneObject.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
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
// A value of the property's type from a streamed value: false when it does not fit.
template <class T> bool PropTo(const TPropValue& v, T& out) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string>) {
        if (!std::holds_alternative<T>(v)) return false;
        out = std::get<T>(v);
        return true;
    } else {
        double d;
        if (!PropToReal(v, d)) return false;
        out = static_cast<T>(d);
        return true;
    }
}
template <class T> TPropValue PropFrom(const T& v) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string>)
        return v;
    else
        return static_cast<double>(v);
}
// A property read and written through methods of class C (a getter returning T or const T&, a
// setter taking T or const T&).
template <class C, class G, class S> TPropInfo AccessorProp(const std::string& name, G get, S set) {
    return {name,
            [set](TGLBaseSceneObject& o, const TPropValue& v) {
                auto* c = dynamic_cast<C*>(&o);
                std::decay_t<std::invoke_result_t<G, const C&>> value{};
                if (!c || !PropTo(v, value)) return false;
                (c->*set)(value);
                return true;
            },
            [get](const TGLBaseSceneObject& o) -> TPropValue {
                return PropFrom((dynamic_cast<const C&>(o).*get)());
            }};
}
// An enumeration member streamed as its identifier (idents in ordinal order; case-insensitive).
int IdentIndex(const std::vector<std::string>& idents, const std::string& ident);
template <class C, class E>
TPropInfo EnumProp(const std::string& name, E C::*member, std::vector<std::string> idents) {
    return {name,
            [member, idents](TGLBaseSceneObject& o, const TPropValue& v) {
                auto* c = dynamic_cast<C*>(&o);
                const int i = std::holds_alternative<std::string>(v)
                                  ? IdentIndex(idents, std::get<std::string>(v))
                                  : -1;
                if (!c || i < 0) return false;
                c->*member = static_cast<E>(i);
                o.StructureChanged();
                return true;
            },
            [member, idents](const TGLBaseSceneObject& o) -> TPropValue {
                return idents[static_cast<size_t>(dynamic_cast<const C&>(o).*member)];
            }};
}
// A set member (a bitset) streamed as the list of its identifiers.
template <class C, size_t N>
TPropInfo SetProp(const std::string& name, std::bitset<N> C::*member, std::vector<std::string> idents) {
    return {name,
            [member, idents](TGLBaseSceneObject& o, const TPropValue& v) {
                auto* c = dynamic_cast<C*>(&o);
                const auto* list = std::get_if<std::vector<std::string>>(&v);
                if (!c || !list) return false;
                std::bitset<N> bits;
                for (const auto& ident : *list) {
                    const int i = IdentIndex(idents, ident);
                    if (i < 0 || size_t(i) >= N) return false;
                    bits.set(size_t(i));
                }
                c->*member = bits;
                o.StructureChanged();
                return true;
            },
            [member, idents](const TGLBaseSceneObject& o) -> TPropValue {
                std::vector<std::string> out;
                const auto& bits = dynamic_cast<const C&>(o).*member;
                for (size_t i = 0; i < N && i < idents.size(); ++i)
                    if (bits.test(i)) out.push_back(idents[i]);
                return out;
            }};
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
