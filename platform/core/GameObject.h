// Game objects: named nodes of a scene with a transform, a layer, an active flag and components.
//
// Objects are owned by the engine (the loaded scene or the set that survives scene loads); game
// code holds `Ref<GameObject>` or plain pointers it re-checks each frame. `Destroy` takes effect
// at the end of the frame, `DestroyImmediate` at once; both also destroy every descendant.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace dv {

class Engine;

class GameObject final : public Object {
public:
    // Makes a new, active root object in the current scene. Components added to it run their
    // creation hooks at once.
    static GameObject* Create(std::string name = "GameObject");
    // Makes an object whose hooks are held back: components can be added and fields set, and
    // nothing runs until `Awaken()` is called on the root of the tree. Templates and scenes build
    // their trees this way, so every field and reference is in place before any creation hook.
    static GameObject* CreateDormant(std::string name);
    // Brings a dormant tree to life: runs the creation hooks of the whole tree, parents before
    // children, components in their order.
    void Awaken();
    // Brings several dormant trees to life as one: all of them become active first, then the
    // hooks run tree after tree in the order given. A scene wakes its roots this way, so a hook
    // finds every root of its scene, also those whose hooks have not run yet.
    static void AwakenTogether(std::span<GameObject* const> roots);
    bool IsDormant() const { return m_dormant; }

    ~GameObject() override;

    const std::string& Name() const override { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    std::string ToString() const override;

    Transform& transform() { return m_transform; }
    const Transform& transform() const { return m_transform; }

    int Layer() const { return m_layer; }
    void SetLayer(int layer);

    bool ActiveSelf() const { return m_activeSelf; }
    bool ActiveInHierarchy() const { return m_activeInHierarchy; }
    // Asks ahead for the active flag and what the transform's world matrix needs (see
    // Transform::PrefetchWorldMatrix).
    void PrefetchActiveAndPose() const {
        __builtin_prefetch(&m_activeInHierarchy);
        m_transform.PrefetchWorldMatrix();
    }
    void SetActive(bool active);

    // "Survives scene loads" is a property of a whole tree: asking it of a child marks its root.
    void MarkSurvivesLoads();
    bool SurvivesLoads() const;

    // Destruction has been asked for (it may still be pending until the end of the frame).
    bool IsDestroyRequested() const { return m_pendingDestroy || m_destroying; }

    template <class T, class... Args> T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    Component* AddComponent(std::unique_ptr<Component> component);

    template <class T> T* GetComponent() const {
        if (!MayHold<T>()) {
            return nullptr;
        }
        for (const auto& c : m_components) {
            if (c && !c->m_destroyed) {
                if (T* typed = As<T>(c.get())) {
                    return typed;
                }
            }
        }
        return nullptr;
    }
    template <class T> void GetComponents(std::vector<T*>& out) const {
        if (!MayHold<T>()) {
            return;
        }
        for (const auto& c : m_components) {
            if (c && !c->m_destroyed) {
                if (T* typed = As<T>(c.get())) {
                    out.push_back(typed);
                }
            }
        }
    }
    // `c` as a T, or nullptr: dynamic_cast, or the kind bit for a class marked with one.
    template <class T> static T* As(Component* c) {
        if constexpr (kMarked<T>) {
            return c->HasKind(T::kKind) ? static_cast<T*>(c) : nullptr;
        } else {
            return dynamic_cast<T*>(c);
        }
    }
    // Depth first, this object first. Inactive descendants are searched only when asked.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !m_activeInHierarchy) {
            return nullptr;
        }
        if (T* own = GetComponent<T>()) {
            return own;
        }
        for (Transform* child : m_transform.Children()) {
            if (T* found = child->gameObject().GetComponentInChildren<T>(includeInactive)) {
                return found;
            }
        }
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !m_activeInHierarchy) {
            return;
        }
        GetComponents<T>(out);
        for (Transform* child : m_transform.Children()) {
            child->gameObject().GetComponentsInChildren<T>(out, includeInactive);
        }
    }
    template <class T> T* GetComponentInParent() const {
        for (const Transform* t = &m_transform; t != nullptr; t = t->Parent()) {
            if (T* found = t->gameObject().GetComponent<T>()) {
                return found;
            }
        }
        return nullptr;
    }

    // Components in their order. Slots of components destroyed this frame may be empty.
    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }

    // The first active object with this name in the loaded scene or among the surviving ones.
    static GameObject* Find(std::string_view name);

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    explicit GameObject(std::string name);

    template <class T> static constexpr bool kMarked = requires {
        requires std::is_same_v<typename T::KindClass, T>;
    };
    // False when no component of this object can be a T: T is marked with a kind none of them
    // has (see m_kinds).
    template <class T> bool MayHold() const {
        if constexpr (kMarked<T>) {
            return (m_kinds & static_cast<uint8_t>(T::kKind)) != 0;
        } else {
            return true;
        }
    }

    bool ComputeActiveInHierarchy() const;
    void RefreshActiveInHierarchy();
    // The two halves of an activity change: the new state of the subtree (objects whose state
    // changed are appended), then their components' hooks.
    void CollectActivityChange(bool now, std::vector<Ref<GameObject>>& changed);
    static void RunActivityHooks(std::vector<Ref<GameObject>>& changed, bool now);
    void CompactComponents();

    std::string m_name;
    Transform m_transform;
    std::vector<std::unique_ptr<Component>> m_components;
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false;
    bool m_dormant = false;
    bool m_survivesLoads = false; // meaningful on roots
    bool m_pendingDestroy = false;
    bool m_destroying = false;
    bool m_componentsDirty = false;
    // The kind bits of every component added so far (also those destroyed since, until the
    // slots are closed): an object of a UI tree without a widget is passed over at once.
    uint8_t m_kinds = 0;
    int m_slot = -1; // index in the engine's object list
};

} // namespace dv
