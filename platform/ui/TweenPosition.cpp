/*
 * Moves an object by writing its local position at each sample, unclamped so that an eased value
 * outside 0 to 1 overshoots the endpoints.
 */
#include "platform/ui/TweenPosition.h"

#include "platform/core/GameObject.h"

namespace dv {

void TweenPosition::OnSample(float eased) {
    transform().SetLocalPosition(Vector3::LerpUnclamped(from, to, eased));
}

TweenPosition* TweenPosition::Begin(GameObject& go, float seconds, const Vector3& position) {
    TweenPosition* tween = FindOrAdd<TweenPosition>(go);
    tween->from = go.transform().LocalPosition();
    tween->to = position;
    tween->PlayOnce(seconds);
    return tween;
}

} // namespace dv
