// The pickup pop-up: the item's icon where an item box was picked up near the user. It stays
// at the box's position (CenterPos), plays its tweens and hides after HideDelay (2 s). The item
// box manager makes three from "UI/GetItemUI" and uses the first inactive one.
#pragma once

#include "platform/core/Ref.h"
#include "ui/markers/WorldPopupUI.h"

#include <cstdint>

namespace dv {
class GameObject;
class Transform;
class UISprite;
} // namespace dv

class GetItemUI : public WorldPopupUI {
public:
    static constexpr float kShowSeconds = 2.0f;
    static dv::Vector3 UI_Center_Pos;

    GetItemUI() : WorldPopupUI(UI_Center_Pos, s_centreTaken, kShowSeconds) {}

    // Template reference: "Ingame_shield_icon" for Shield, "Booster_icon" otherwise.
    dv::Ref<dv::UISprite> Sprite;

    // `type` is an eItemType value.
    void Init(dv::Transform* Target, uint8_t type);
    void Init(dv::GameObject* Target, uint8_t type);

    static void TakeScreenCentre();

private:
    static bool s_centreTaken;
};
