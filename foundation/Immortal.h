// Manager singletons that live on a scene object.
//
// `Immortal<T>` is the base of the game's managers (T is the manager class itself). The one
// instance is the first registered: found in the loaded scene, or made on first use of
// `instance()` on a new object named after the class. Its object survives scene loads, and a
// copy that arrives with a scene loaded again destroys itself at once, leaving the first in charge.
//
// Subclasses do their set-up in `Init`, after the base call, and must stop when the base call
// has just destroyed them as a duplicate:
//
//     void UIMgr::Init() {
//         Immortal<UIMgr>::Init();
//         if (!IsAlive()) return;   // a duplicate: the first UIMgr stays in charge
//         ...
//     }
//
// (The memory of a destroyed component is kept until the end of the frame, so asking IsAlive()
// right after is safe.)
//
// A manager placed in a scene can be asked for before its own creation hook has run (by another
// component of its object, or by an earlier root of the scene: a loading scene's roots are all
// active before the first hook runs). `instance()` then registers it at once, so it survives
// scene loads like any other, and calls its `Init`; its creation hook calls `Init` again later.
// A subclass's set-up after the base call therefore runs twice for such a manager.
//
// `existing()` gives the registered manager without looking for or making one.
#pragma once

#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace dv_detail {
// Per-class registration state. It belongs to one engine: a new engine (a new test) starts over.
template <class T> struct ImmortalState {
    dv::Ref<T> instance;
    bool canCreate = true;
    uint64_t generation = 0;

    static ImmortalState& Get() {
        static ImmortalState state;
        if (state.generation != dv::Engine::Generation()) {
            state.instance = nullptr;
            state.canCreate = true;
            state.generation = dv::Engine::Generation();
        }
        return state;
    }
};
} // namespace dv_detail

template <class T = void> class Immortal : public dv::Component {
public:
    // The registered manager, found in the scene or made when none exists. Null while the
    // application quits and no manager exists yet.
    static T* instance();
    // The registered manager, or null when none is registered (none was asked for or placed
    // yet, or it has been destroyed). Never searches the scene and never makes one: for code that
    // only talks to a manager that is already there, such as shut-down paths.
    static T* existing() { return dv_detail::ImmortalState<T>::Get().instance.Get(); }

    // Registration. The first manager of the class registers itself and its object survives scene
    // loads; a later one destroys its own object at once.
    virtual void Init();

    // The creation handler.
    void Awake() override { Init(); }
    void OnApplicationQuit() override { dv_detail::ImmortalState<T>::Get().canCreate = false; }

    // Whether `instance()` may still make a new manager of this class.
    static bool CanCreate() { return dv_detail::ImmortalState<T>::Get().canCreate; }

    int InstanceID = 0;

protected:
    dv::Ref<dv::GameObject> cachedGameObject;
    dv::Ref<dv::Transform> cachedTransform;

private:
    // Makes this component the registered manager: records its object, transform and id, and
    // keeps its object across scene loads.
    void Register();
};

template <class T> T* Immortal<T>::instance() {
    auto& state = dv_detail::ImmortalState<T>::Get();
    if (T* existing = state.instance.Get()) {
        return existing;
    }
    T* found = dv::Engine::Get().FindObjectOfType<T>();
    if (found != nullptr) {
        // A manager placed in the scene, perhaps asked for before its own creation hook has run.
        // It is registered in full here, so it survives scene loads however it was first found;
        // its Init then finds it registered and runs only the subclass's own set-up (and runs it
        // once more from its creation hook, if that is still to come).
        found->Register();
        found->Init();
        return state.instance.Get();
    }
    if (!state.canCreate || dv::Application::IsQuitting()) {
        return nullptr;
    }
    dv::GameObject* go = dv::GameObject::Create(dv::Object::TypeNameOf(typeid(T)));
    T* created = go->AddComponent<T>();
    state.instance = created;
    return state.instance.Get();
}

template <class T> void Immortal<T>::Register() {
    cachedGameObject = &gameObject();
    cachedTransform = &transform();
    InstanceID = GetInstanceID();
    dv_detail::ImmortalState<T>::Get().instance = static_cast<T*>(this);
    gameObject().MarkSurvivesLoads();
}

template <class T> void Immortal<T>::Init() {
    auto& state = dv_detail::ImmortalState<T>::Get();
    if (!state.instance) {
        Register();
    } else if (state.instance.Get() != this) {
        dv::DestroyImmediate(&gameObject());
    }
}

// The plain `Immortal` component (written `Immortal<>`; scene data names it "Immortal"): makes
// an object that needs no code of its own survive scene loads, unless an earlier copy of it
// already does, in which case the new copy destroys itself.
template <> class Immortal<void> : public dv::Component {
public:
    void Awake() override { SetImmortal(); }
    void SetImmortal();
};
