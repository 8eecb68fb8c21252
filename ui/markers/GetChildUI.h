// The recruit pop-up: "+" and the number of recruits, where a leader recruited near the user.
// It stays where the recruit stood (CenterPos), plays its rise and grow tweens and hides after
// HideDelay (1 s). The match makes twenty from "UI/GetChildUI"; recruitment takes the first
// inactive one and calls Init, or shows none when all are busy.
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
class UILabel;
} // namespace dv

class Unit;

class GetChildUI : public dv::Component {
public:
    static constexpr float kShowSeconds = 1.0f;
    static dv::Vector3 UI_Center_Pos;

    dv::Vector3 offset{0.0f, 2.0f, 0.0f};
    float screenWScale = 1.0f;
    float screenHScale = 1.0f;
    dv::Transform* cachedTransform = nullptr;

    // Template references.
    dv::Ref<dv::TweenPosition> m_TweenPosition;
    dv::Ref<dv::TweenScale> m_TweenScale;
    dv::Ref<dv::UILabel> Label;

    dv::Ref<dv::GameObject> ParentUnit; // the recruited object
    dv::Vector3 CenterPos;              // the fixed world anchor
    float HideDelay = kShowSeconds;

    // `_Unit` plays no part (callers pass none).
    void Init(Unit* _Unit, dv::GameObject* Target, uint32_t count);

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
    int64_t m_shownCount = -1; // the count in Label (-1: the template's text), so a repeat writes nothing
};
