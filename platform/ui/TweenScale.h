// Scales its object's local scale from `from` to `to` (see UITweener.h for timing fields).
//
// Template fields: from, to — [x, y, z] local scales, default (1, 1, 1) both.
#pragma once

#include "platform/core/Vector3.h"
#include "platform/ui/UITweener.h"

namespace dv {

class TweenScale : public UITweener {
public:
    Vector3 from{1.0f, 1.0f, 1.0f};
    Vector3 to{1.0f, 1.0f, 1.0f};

    // Starts a tween on `go` (adding one if it has none) from its current scale to `scale`.
    static TweenScale* Begin(GameObject& go, float seconds, const Vector3& scale);

protected:
    void OnSample(float eased) override;
};

} // namespace dv
