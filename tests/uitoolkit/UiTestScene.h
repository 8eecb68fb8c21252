// A UI tree for the toolkit's tests: an engine with scripted input, a screen of a given size,
// a UI root with its camera, and helpers that add panels and widgets and turn UI units into the
// screen pixels a finger would touch.
#pragma once

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/ui/UIBoxCollider.h"
#include "platform/ui/UICamera.h"
#include "platform/ui/UIComponents.h"
#include "platform/ui/UIEventListener.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UISystem.h"
#include "platform/world/Camera.h"
#include "tests/support/TestWorld.h"

#include <string>
#include <vector>

namespace uitest {

class UiScene {
public:
    explicit UiScene(int width = 720, int height = 1560) {
        dv::Screen::SetSize(width, height);
        dv::RegisterUIComponents();
        root = dv::GameObject::Create("UIRoot");
        uiRoot = root->AddComponent<dv::UIRoot>();
        cameraObject = dv::GameObject::Create("Camera");
        cameraObject->transform().SetParent(&root->transform(), false);
        camera = cameraObject->AddComponent<dv::Camera>();
        camera->orthographic = true;
        uiCamera = cameraObject->AddComponent<dv::UICamera>();
    }

    dv::GameObject* Child(dv::GameObject* parent, const std::string& name, dv::Vector3 position = {0, 0, 0}) {
        dv::GameObject* go = dv::GameObject::Create(name);
        go->transform().SetParent(&(parent != nullptr ? parent : cameraObject)->transform(), false);
        go->transform().SetLocalPosition(position);
        return go;
    }

    // A panel under the camera at local z `z`.
    dv::UIPanel* Panel(const std::string& name, float z, int depth = 0) {
        dv::GameObject* go = Child(nullptr, name, {0, 0, z});
        auto* panel = go->AddComponent<dv::UIPanel>();
        panel->depth = depth;
        return panel;
    }

    // A sprite with a touch area of its size that records what it is told.
    dv::GameObject* Button(dv::GameObject* parent, const std::string& name, dv::Vector2 center,
                           dv::Vector2 size, int depth = 0) {
        dv::GameObject* go = Child(parent, name, {center.x, center.y, 0});
        auto* sprite = go->AddComponent<dv::UISprite>();
        sprite->spriteName = "Button_close";
        sprite->SetDimensions(size.x, size.y);
        sprite->depth = depth;
        auto* box = go->AddComponent<dv::UIBoxCollider>();
        box->size = {size.x, size.y, 0};
        Record(go);
        return go;
    }

    void Record(dv::GameObject* go) {
        auto& listener = dv::UIEventListener::Get(*go);
        listener.onPress.Add(
            [this](dv::GameObject& g, bool down) { events.push_back(g.Name() + (down ? ":down" : ":up")); });
        listener.onClick.Add([this](dv::GameObject& g) { events.push_back(g.Name() + ":click"); });
    }

    // Screen pixels of a point given in camera units.
    dv::Vector2 Px(dv::Vector2 units) const { return uiCamera->CameraToScreen(units); }

    void Tap(dv::Vector2 units) {
        world.input().Tap(Px(units));
        world.Step(2);
    }

    dvtest::TestWorld world;
    dv::GameObject* root = nullptr;
    dv::UIRoot* uiRoot = nullptr;
    dv::GameObject* cameraObject = nullptr;
    dv::Camera* camera = nullptr;
    dv::UICamera* uiCamera = nullptr;
    std::vector<std::string> events;
};

} // namespace uitest
