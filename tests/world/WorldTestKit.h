// Small helpers shared by the world tests: objects with one collider or one box to be seen, and a
// component that writes down the notices it hears.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/world/Collider.h"
#include "platform/world/Renderer.h"

#include <string>
#include <vector>

namespace worldtest {

// Every trigger and visibility notice, as "Enter other", "Stay other", "Exit other",
// "Visible", "Invisible".
class NoticeLog : public dv::Component {
public:
    std::vector<std::string> notices;

    void OnTriggerEnter(dv::Collider& other) override {
        notices.push_back("Enter " + other.gameObject().Name());
    }
    void OnTriggerStay(dv::Collider& other) override {
        notices.push_back("Stay " + other.gameObject().Name());
    }
    void OnTriggerExit(dv::Collider& other) override {
        notices.push_back("Exit " + other.gameObject().Name());
    }
    void OnBecameVisible() override { notices.push_back("Visible"); }
    void OnBecameInvisible() override { notices.push_back("Invisible"); }

    // The notices since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(notices);
        return out;
    }
};

inline dv::GameObject* MakeSphere(const std::string& name, dv::Vector3 position, int layer,
                                  bool trigger = true, float radius = 0.5f) {
    auto* go = dv::GameObject::Create(name);
    go->SetLayer(layer);
    go->transform().SetPosition(position);
    auto* c = go->AddComponent<dv::SphereCollider>();
    c->radius = radius;
    c->isTrigger = trigger;
    go->AddComponent<NoticeLog>();
    return go;
}

// A model standing at `position`, seen through a skinned renderer's box two units tall on its
// feet, that writes down its notices.
inline dv::GameObject* MakeModel(const std::string& name, dv::Vector3 position) {
    auto* go = dv::GameObject::Create(name);
    go->transform().SetPosition(position);
    go->AddComponent<dv::SkinnedMeshRenderer>()->localBounds = dv::Bounds({0, 1, 0}, {1, 2, 1});
    go->AddComponent<NoticeLog>();
    return go;
}

inline NoticeLog& LogOf(dv::GameObject* go) {
    return *go->GetComponent<NoticeLog>();
}

using Notices = std::vector<std::string>;

} // namespace worldtest
