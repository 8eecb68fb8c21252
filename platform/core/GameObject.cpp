#include "platform/core/GameObject.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

#include <algorithm>

namespace dv {

GameObject::GameObject(std::string name) : m_name(std::move(name)), m_transform(*this) {}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name) {
    GameObject* go = Engine::Get().AdoptObject(std::unique_ptr<GameObject>(new GameObject(std::move(name))));
    go->m_activeInHierarchy = go->m_activeSelf;
    return go;
}

GameObject* GameObject::CreateDormant(std::string name) {
    GameObject* go = Engine::Get().AdoptObject(std::unique_ptr<GameObject>(new GameObject(std::move(name))));
    go->m_dormant = true;
    return go;
}

void GameObject::Awaken() {
    GameObject* self = this;
    AwakenTogether(std::span<GameObject* const>(&self, 1));
}

void GameObject::AwakenTogether(std::span<GameObject* const> roots) {
    // Every tree's new state first, then the hooks, tree after tree: a hook of an early tree sees
    // the later ones as normal members of the scene (found by name or by type) whose own hooks
    // are still to come.
    std::vector<Ref<GameObject>> changed;
    for (GameObject* root : roots) {
        if (root == nullptr || !root->IsAlive()) {
            continue;
        }
        std::vector<GameObject*> stack{root};
        while (!stack.empty()) {
            GameObject* go = stack.back();
            stack.pop_back();
            go->m_dormant = false;
            for (Transform* child : go->m_transform.Children()) {
                stack.push_back(&child->gameObject());
            }
        }
        root->CollectActivityChange(true, changed);
    }
    RunActivityHooks(changed, true);
}

std::string GameObject::ToString() const {
    return m_name + " (GameObject)";
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Warning("layer " + std::to_string(layer) + " is out of range 0-31", this);
        return;
    }
    m_layer = layer;
}

void GameObject::SetActive(bool active) {
    if (!IsAlive() || m_activeSelf == active) {
        return;
    }
    m_activeSelf = active;
    RefreshActiveInHierarchy();
}

bool GameObject::ComputeActiveInHierarchy() const {
    const Transform* parent = m_transform.Parent();
    bool parentActive = parent == nullptr || parent->gameObject().m_activeInHierarchy;
    return !m_dormant && !m_destroying && m_activeSelf && parentActive;
}

void GameObject::RefreshActiveInHierarchy() {
    const bool now = ComputeActiveInHierarchy();
    if (now == m_activeInHierarchy) {
        return;
    }
    std::vector<Ref<GameObject>> changed;
    CollectActivityChange(now, changed);
    RunActivityHooks(changed, now);
}

void GameObject::CollectActivityChange(bool now, std::vector<Ref<GameObject>>& changed) {
    // First the new state of the whole subtree, then the hooks, parents before children. So a
    // parent's Awake or OnEnable already sees its children active (it may look them up), just as
    // every field and reference of a new tree is in place before the first creation hook.
    std::vector<GameObject*> stack{this};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        if (go->ComputeActiveInHierarchy() != now || go->m_activeInHierarchy == now) {
            continue; // held back by its own flags, or already there: its subtree is unaffected
        }
        go->m_activeInHierarchy = now;
        go->m_transform.NoticeChange();
        changed.emplace_back(go);
        const auto& children = go->m_transform.Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            stack.push_back(&(*it)->gameObject());
        }
    }
}

void GameObject::RunActivityHooks(std::vector<Ref<GameObject>>& changed, bool now) {
    Engine& engine = Engine::Get();
    for (Ref<GameObject>& ref : changed) {
        // Index loop: a hook may add components (they run their own hooks when added) or destroy
        // others (their slots become empty).
        for (size_t i = 0; ref && ref->m_activeInHierarchy == now && i < ref->m_components.size(); ++i) {
            Component* c = ref->m_components[i].get();
            if (c == nullptr || c->m_destroyed) {
                continue;
            }
            // A hook that flipped an object back has done the rest of that object's work in its
            // own call; the loop condition stops here for it.
            if (now) {
                engine.ActivateComponent(*c);
            } else {
                engine.DeactivateComponent(*c, true);
            }
        }
    }
}

void GameObject::MarkSurvivesLoads() {
    if (!IsAlive()) {
        return;
    }
    Transform* root = m_transform.Root();
    root->gameObject().m_survivesLoads = true;
}

bool GameObject::SurvivesLoads() const {
    return m_transform.Root()->gameObject().m_survivesLoads;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    if (!IsAlive() || m_destroying || component == nullptr) {
        return nullptr;
    }
    Component* raw = component.get();
    raw->m_gameObject = this;
    raw->m_transform = &m_transform;
    m_kinds = static_cast<uint8_t>(m_kinds | raw->m_kinds);
    m_components.push_back(std::move(component));
    if (m_activeInHierarchy) {
        Engine::Get().ActivateComponent(*raw);
        if (!raw->IsAlive()) {
            return nullptr;
        }
    }
    return raw;
}

void GameObject::CompactComponents() {
    m_components.erase(std::remove(m_components.begin(), m_components.end(), nullptr), m_components.end());
    m_componentsDirty = false;
    m_kinds = 0;
    for (const auto& c : m_components) {
        m_kinds = static_cast<uint8_t>(m_kinds | c->m_kinds);
    }
}

GameObject* GameObject::Find(std::string_view name) {
    return Engine::Get().Find(name);
}

} // namespace dv
