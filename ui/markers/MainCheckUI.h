// The plain mark over a leader: follows it every frame, no pull-in, no pinning, no throttle.
// The match makes ten from "UI/MainCheckUI" and calls Init(leader i) on marker i when a match
// starts. Its scales are taken on its first active frame.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"

namespace dv {
class Transform;
}

class Unit;

class MainCheckUI : public dv::Component {
public:
    static dv::Vector3 UI_Center_Pos;

    dv::Vector3 offset{0.0f, 2.0f, 0.0f};
    float screenWScale = 1.0f;
    float screenHScale = 1.0f;
    dv::Transform* cachedTransform = nullptr;

    dv::Ref<Unit> ParentUnit;

    void Init(Unit* parent);

    dv::Vector3 GetUIPos() const;
    dv::Vector3 WorldToUIPosition(const dv::Vector3& worldPos) const;

    static void TakeScreenCentre();

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

private:
    static bool s_centreTaken;
    // Set by the first Init. Before it the marker has no anchor and leaves its place alone (the
    // game keeps unused markers hidden; a layout looked at on its own stays where it was put).
    bool m_initialised = false;
    bool m_scalesTaken = false;
    void TakeScales();
};
