// The base of every component whose box is tested against the cameras: renderers and the
// visibility probe.
//
// The box is tested whatever the component's enabled flag (game code switches renderers off
// while they are off screen and still needs to hear when they come back), only while its
// object is active, and starts as not visible. See Visibility.h for the notices.
#pragma once

#include "platform/core/Component.h"
#include "platform/world/Bounds.h"

#include <cstdint>

namespace dv {

class VisibilitySystem;

class BoundsComponent : public Component {
public:
    // The box in the object's local space (centre and size); template data until models bring
    // their own. Default: a unit cube around the object's origin.
    Bounds localBounds{Vector3::zero, Vector3::one};

    // The local box carried into world space by the object's current pose.
    Bounds WorldBounds() const;
    // Inside some world camera's view at the last visibility step.
    bool IsVisible() const { return m_visible; }

    void Awake() override;
    void OnDestroy() override;

private:
    friend class VisibilitySystem;
    VisibilitySystem* m_system = nullptr;
    bool m_visible = false;
    uint32_t m_slot = 0; // where the system keeps this component's world box
};

// Bounds that produce visibility notices and nothing else: a model's template puts one where
// the notices should go, so that switching the model's renderers off never silences them.
class VisibilityProbe final : public BoundsComponent {};

} // namespace dv
