// The component registry: type names to factories and to the fields that templates may set.
//
//     dv::ComponentRegistry::Register<EnemySpawner>("EnemySpawner")
//         .Field("CreateEnemyCount", &EnemySpawner::CreateEnemyCount)
//         .Field("Roads", &EnemySpawner::Roads);              // std::vector<Ref<Transform>>
//     dv::ComponentRegistry::Register<TitlePanel, UIBasePanel>("TitlePanel");   // inherits fields
//
// Each library registers its components in one function (`RegisterFoundationComponents()` and
// so on) that the launcher and the tests call at start-up; nothing registers itself behind the
// linker's back. Fields are read from and written to JSON through `FieldCodec<T>`; references to
// other objects (`Ref<GameObject>`, `Ref<Transform>`, `Ref<SomeComponent>`) are written as
// {"ref": "path"} from the root of the tree being built, and resolved after the whole tree exists.
#pragma once

#include "platform/assets/Json.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace dv {

// Collects the references met while a tree is read; they are resolved once every object exists.
class ReadContext {
public:
    using Assign = std::function<void(Object* target)>;
    // `value` is {"ref": "A/B"} (names, or "#i" for the i-th child; "" is the root) or {"id": n}
    // (an object outside the tree, for copies of live objects). The resolver hands `assign` the
    // object it finds; the assigner picks what it needs of it (detail::ReferenceTarget).
    void DeferReference(const Json& value, Assign assign);

    struct Pending {
        Json value;
        Assign assign;
    };
    std::vector<Pending>& PendingReferences() { return m_pending; }

private:
    std::vector<Pending> m_pending;
};

// Turns references into paths while a live tree is written out for copying.
class WriteContext {
public:
    // The root of the tree being written; objects inside it are written as paths.
    explicit WriteContext(const GameObject& root) : m_root(&root) {}
    Json Reference(const Object* target);
    // Objects outside the tree, by the id written for them.
    const std::unordered_map<int64_t, Ref<Object>>& External() const { return m_external; }

private:
    const GameObject* m_root;
    std::unordered_map<int64_t, Ref<Object>> m_external;
};

template <class T, class Enable = void> struct FieldCodec; // specialised below for each field type

namespace detail {
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};

// The object a reference lands on, viewed as T (a GameObject, a Transform, or a component).
template <class T> T* ReferenceTarget(Object* target) {
    if (target == nullptr) {
        return nullptr;
    }
    if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Object>) {
        if (auto* go = dynamic_cast<GameObject*>(target)) {
            return go;
        }
        if (auto* t = dynamic_cast<Transform*>(target)) {
            return &t->gameObject();
        }
        return dynamic_cast<T*>(target);
    } else if constexpr (std::is_same_v<T, Transform>) {
        if (auto* go = dynamic_cast<GameObject*>(target)) {
            return &go->transform();
        }
        return dynamic_cast<Transform*>(target);
    } else {
        if (auto* typed = dynamic_cast<T*>(target)) {
            return typed;
        }
        if (auto* go = dynamic_cast<GameObject*>(target)) {
            return go->GetComponent<T>();
        }
        return nullptr;
    }
}
} // namespace detail

template <> struct FieldCodec<bool> {
    static bool Read(const Json& j, bool& out, ReadContext&) {
        if (!j.is_boolean()) {
            return false;
        }
        out = j.get<bool>();
        return true;
    }
    static Json Write(const bool& v, WriteContext&) { return v; }
};

// Integers, also enumerations (by their numeric value). A number that does not fit, or has a
// fraction, is refused.
template <class T> struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool Read(const Json& j, T& out, ReadContext&) {
        if (j.is_number_integer()) {
            if constexpr (std::is_unsigned_v<T>) {
                if (j.is_number_unsigned()) {
                    auto v = j.get<uint64_t>();
                    if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
                        return false;
                    }
                    out = static_cast<T>(v);
                    return true;
                }
                return false; // negative
            } else {
                if (j.is_number_unsigned() &&
                    j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
                    return false;
                }
                auto v = j.get<int64_t>();
                if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
                    (v > 0 &&
                     static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<T>::max()))) {
                    return false;
                }
                out = static_cast<T>(v);
                return true;
            }
        }
        if (j.is_number_float()) {
            // Range first: converting a double that does not fit is undefined behaviour.
            double d = j.get<double>();
            // max() + 1 is a power of two, exact as a double, so the upper test is exact too.
            constexpr double kLow = static_cast<double>(std::numeric_limits<T>::min());
            constexpr double kAboveHigh = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
            if (!(d >= kLow && d < kAboveHigh) || d != std::trunc(d)) {
                return false;
            }
            out = static_cast<T>(d);
            return true;
        }
        return false;
    }
    static Json Write(const T& v, WriteContext&) { return v; }
};

template <class T> struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static bool Read(const Json& j, T& out, ReadContext& ctx) {
        U raw{};
        if (!FieldCodec<U>::Read(j, raw, ctx)) {
            return false;
        }
        out = static_cast<T>(raw);
        return true;
    }
    static Json Write(const T& v, WriteContext& ctx) { return FieldCodec<U>::Write(static_cast<U>(v), ctx); }
};

template <class T> struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool Read(const Json& j, T& out, ReadContext&) {
        if (!j.is_number()) {
            return false;
        }
        out = j.get<T>();
        return true;
    }
    static Json Write(const T& v, WriteContext&) { return v; }
};

template <> struct FieldCodec<std::string> {
    static bool Read(const Json& j, std::string& out, ReadContext&) {
        if (!j.is_string()) {
            return false;
        }
        out = j.get<std::string>();
        return true;
    }
    static Json Write(const std::string& v, WriteContext&) { return v; }
};

// Numbers from an array of 2, 3 or 4; missing components keep their value.
bool ReadFloats(const Json& j, float* out, size_t count);

template <> struct FieldCodec<Vector2> {
    static bool Read(const Json& j, Vector2& out, ReadContext&) { return ReadFloats(j, &out.x, 2); }
    static Json Write(const Vector2& v, WriteContext&) { return Json::array({v.x, v.y}); }
};
template <> struct FieldCodec<Vector3> {
    static bool Read(const Json& j, Vector3& out, ReadContext&) { return ReadFloats(j, &out.x, 3); }
    static Json Write(const Vector3& v, WriteContext&) { return Json::array({v.x, v.y, v.z}); }
};
// Rotations: three numbers are Euler angles in degrees, four a quaternion (x, y, z, w).
template <> struct FieldCodec<Quaternion> {
    static bool Read(const Json& j, Quaternion& out, ReadContext&);
    static Json Write(const Quaternion& q, WriteContext&) { return Json::array({q.x, q.y, q.z, q.w}); }
};

template <class T> struct FieldCodec<Ref<T>> {
    static bool Read(const Json& j, Ref<T>& out, ReadContext& ctx) {
        if (j.is_null()) {
            out = nullptr;
            return true;
        }
        if (!j.is_object()) {
            return false;
        }
        ctx.DeferReference(j, [&out](Object* target) { out = detail::ReferenceTarget<T>(target); });
        return true;
    }
    static Json Write(const Ref<T>& v, WriteContext& ctx) { return ctx.Reference(v.Get()); }
};

template <class T> struct FieldCodec<std::vector<T>> {
    static bool Read(const Json& j, std::vector<T>& out, ReadContext& ctx) {
        if (!j.is_array()) {
            return false;
        }
        out.clear();
        out.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            if (!FieldCodec<T>::Read(j[i], out[i], ctx)) {
                return false;
            }
        }
        return true;
    }
    static Json Write(const std::vector<T>& v, WriteContext& ctx) {
        Json arr = Json::array();
        for (const T& item : v) {
            arr.push_back(FieldCodec<T>::Write(item, ctx));
        }
        return arr;
    }
};

struct FieldInfo {
    std::string name;
    // False when the JSON value does not fit the field; the field is left as it was.
    std::function<bool(Component&, const Json&, ReadContext&)> read;
    std::function<Json(const Component&, WriteContext&)> write;
};

struct ComponentTypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    const FieldInfo* FindField(std::string_view fieldName) const;
};

class ComponentRegistry {
public:
    template <class T> class Builder {
    public:
        explicit Builder(ComponentTypeInfo& info) : m_info(&info) {}
        // `member` may be one that T inherits from a base component.
        template <class M, class C>
        requires std::is_base_of_v<C, T> Builder& Field(std::string name, M C::*declared) {
            M T::*member = declared;
            FieldInfo field;
            field.name = std::move(name);
            field.read = [member](Component& c, const Json& j, ReadContext& ctx) {
                return FieldCodec<M>::Read(j, static_cast<T&>(c).*member, ctx);
            };
            field.write = [member](const Component& c, WriteContext& ctx) {
                return FieldCodec<M>::Write(static_cast<const T&>(c).*member, ctx);
            };
            Replace(std::move(field));
            return *this;
        }
        // A field behind accessors.
        template <class M>
        Builder& Property(std::string name, std::function<M(const T&)> get,
                          std::function<void(T&, const M&)> set) {
            FieldInfo field;
            field.name = std::move(name);
            field.read = [set](Component& c, const Json& j, ReadContext& ctx) {
                M value{};
                if (!FieldCodec<M>::Read(j, value, ctx)) {
                    return false;
                }
                set(static_cast<T&>(c), value);
                return true;
            };
            field.write = [get](const Component& c, WriteContext& ctx) {
                return FieldCodec<M>::Write(get(static_cast<const T&>(c)), ctx);
            };
            Replace(std::move(field));
            return *this;
        }

    private:
        void Replace(FieldInfo field) {
            for (auto& existing : m_info->fields) {
                if (existing.name == field.name) {
                    existing = std::move(field);
                    return;
                }
            }
            m_info->fields.push_back(std::move(field));
        }
        ComponentTypeInfo* m_info;
    };

    // Registers T under `typeName` (registering again replaces the entry). With a Base that is
    // registered already, T starts with Base's fields.
    template <class T, class Base = void> static Builder<T> Register(std::string typeName) {
        static_assert(std::is_base_of_v<Component, T>);
        ComponentTypeInfo& info = Add(typeName, typeid(T));
        info.create = []() -> std::unique_ptr<Component> {
            if constexpr (std::is_default_constructible_v<T>) {
                return std::make_unique<T>();
            } else {
                return nullptr;
            }
        };
        if constexpr (!std::is_void_v<Base>) {
            static_assert(std::is_base_of_v<Base, T>);
            if (const ComponentTypeInfo* base = FindByType(typeid(Base))) {
                info.fields = base->fields;
            }
        }
        return Builder<T>(info);
    }

    static const ComponentTypeInfo* Find(std::string_view typeName);
    static const ComponentTypeInfo* FindByType(std::type_index type);
    static const ComponentTypeInfo* FindFor(const Component& component) {
        return FindByType(typeid(component));
    }

private:
    static ComponentTypeInfo& Add(const std::string& typeName, std::type_index type);
};

} // namespace dv
