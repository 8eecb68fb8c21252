// The pickup pop-up: the item's icon where an item box was picked up near the user. It stays
// at the box's position (CenterPos), plays its tweens and hides after HideDelay (2 s). The item
// box manager makes three from "UI/GetItemUI" and uses the first inactive one.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"

#include <cstdint>

namespace dv {
class GameObject;
class Transform;
class TweenPosition;
class TweenScale;
class UISprite;
} // namespace dv

class GetItemUI : public dv::Component {
public:
    static constexpr float kShowSeconds = 2.0f;
    static dv::Vector3 UI_Center_Pos;

    dv::Vector3 offset{0.0f, 2.0f, 0.0f};
    float screenWScale = 1.0f;
    float screenHScale = 1.0f;
    dv::Transform* cachedTransform = nullptr;

    // Template references.
    dv::Ref<dv::UISprite> Sprite; // "Ingame_shield_icon" for Shield, "Booster_icon" otherwise
    dv::Ref<dv::TweenPosition> m_TweenPosition;
    dv::Ref<dv::TweenScale> m_TweenScale;

    dv::Vector3 CenterPos;
    float HideDelay = kShowSeconds;

    // `type` is an eItemType value.
    void Init(dv::Transform* Target, uint8_t type);
    void Init(dv::GameObject* Target, uint8_t type);

    dv::Vector3 GetUIPos() const;
    dv::Vector3 WorldToUIPosition(const dv::Vector3& worldPos) const;

    static void TakeScreenCentre();

    void Awake() override;
    void LateUpdate() override;

private:
    static bool s_centreTaken;
    // Set by the first Init. Before it the marker has no anchor and leaves its place alone (the
    // game keeps unused markers hidden; a layout looked at on its own stays where it was put).
    bool m_initialised = false;
};
