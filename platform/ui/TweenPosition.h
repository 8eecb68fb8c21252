// Moves its object's local position from `from` to `to` (see UITweener.h for timing fields).
//
// Template fields: from, to — [x, y, z] local positions, default (0, 0, 0) both.
#pragma once

#include "platform/core/Vector3.h"
#include "platform/ui/UITweener.h"

namespace dv {

class TweenPosition : public UITweener {
public:
    Vector3 from{0.0f, 0.0f, 0.0f};
    Vector3 to{0.0f, 0.0f, 0.0f};

    // Starts a tween on `go` (adding one if it has none) from its current position to `position`.
    static TweenPosition* Begin(GameObject& go, float seconds, const Vector3& position);

protected:
    void OnSample(float eased) override;
};

} // namespace dv
