// What the recruit and pickup pop-ups share: a marker that stays over a fixed world point
// (CenterPos plus offset), plays its rise and grow tweens when shown and hides itself after
// HideDelay.
#pragma once

#include "platform/core/Ref.h"
#include "ui/markers/WorldMarkerUI.h"

namespace dv {
class TweenPosition;
class TweenScale;
} // namespace dv

class WorldPopupUI : public WorldMarkerUI {
public:
    // Template references.
    dv::Ref<dv::TweenPosition> m_TweenPosition;
    dv::Ref<dv::TweenScale> m_TweenScale;

    dv::Vector3 CenterPos; // the fixed world anchor
    float HideDelay;

    dv::Vector3 GetUIPos() const;

    void LateUpdate() override;

protected:
    // `showSeconds` is how long one showing lasts; the rest as WorldMarkerUI.
    WorldPopupUI(dv::Vector3& centre, bool& centreTaken, float showSeconds)
        : WorldMarkerUI(centre, centreTaken), HideDelay(showSeconds), m_showSeconds(showSeconds) {}

    // Shows the pop-up over where `anchor` stands now (over its own place when null): active,
    // tweens from the start, the full delay. The caller then fills it and puts it in place.
    void Show(const dv::Transform* anchor);

private:
    float m_showSeconds;
    // Set by the first Show. Before it the marker has no anchor and leaves its place alone (the
    // game keeps unused markers hidden; a layout looked at on its own stays where it was put).
    bool m_initialised = false;
};
