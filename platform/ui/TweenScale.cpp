/*
 * Resizes an object by writing its local scale at each sample; Begin starts from the current
 * scale, so a restarted tween continues from there.
 */
#include "platform/ui/TweenScale.h"

#include "platform/core/GameObject.h"

namespace dv {

void TweenScale::OnSample(float eased) {
    transform().SetLocalScale(Vector3::LerpUnclamped(from, to, eased));
}

TweenScale* TweenScale::Begin(GameObject& go, float seconds, const Vector3& scale) {
    TweenScale* tween = FindOrAdd<TweenScale>(go);
    tween->from = go.transform().LocalScale();
    tween->to = scale;
    tween->PlayOnce(seconds);
    return tween;
}

} // namespace dv
