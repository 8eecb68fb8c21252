// What the recruit and pickup pop-ups share: a marker that stays over a fixed world point
// (CenterPos plus offset), plays its rise and grow tweens when shown and hides itself after
// HideDelay. Each pop-up keeps its own class-wide screen centre and passes it in.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"

namespace dv {
class Transform;
class TweenPosition;
class TweenScale;
} // namespace dv

class WorldPopupUI : public dv::Component {
public:
    dv::Vector3 offset{0.0f, 2.0f, 0.0f};
    float screenWScale = 1.0f;
    float screenHScale = 1.0f;
    dv::Transform* cachedTransform = nullptr;

    // Template references.
    dv::Ref<dv::TweenPosition> m_TweenPosition;
    dv::Ref<dv::TweenScale> m_TweenScale;

    dv::Vector3 CenterPos; // the fixed world anchor
    float HideDelay;

    dv::Vector3 GetUIPos() const;
    dv::Vector3 WorldToUIPosition(const dv::Vector3& worldPos) const;

    void Awake() override;
    void LateUpdate() override;

protected:
    // `centre` and `centreTaken` are the pop-up class's own screen centre and whether it was
    // taken; `showSeconds` is how long one showing lasts.
    WorldPopupUI(dv::Vector3& centre, bool& centreTaken, float showSeconds);

    // Shows the pop-up over where `anchor` stands now (over its own place when null): active,
    // tweens from the start, the full delay. The caller then fills it and puts it in place.
    void Show(const dv::Transform* anchor);

private:
    dv::Vector3& m_centre;
    bool& m_centreTaken;
    float m_showSeconds;
    // Set by the first Show. Before it the marker has no anchor and leaves its place alone (the
    // game keeps unused markers hidden; a layout looked at on its own stays where it was put).
    bool m_initialised = false;
};
