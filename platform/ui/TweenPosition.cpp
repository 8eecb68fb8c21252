#include "platform/ui/TweenPosition.h"

#include "platform/core/GameObject.h"

namespace dv {

void TweenPosition::OnSample(float eased) {
    transform().SetLocalPosition(Vector3::LerpUnclamped(from, to, eased));
}

TweenPosition* TweenPosition::Begin(GameObject& go, float seconds, const Vector3& position) {
    TweenPosition* tween = go.GetComponent<TweenPosition>();
    if (tween == nullptr) {
        tween = go.AddComponent<TweenPosition>();
    }
    tween->from = go.transform().LocalPosition();
    tween->to = position;
    tween->duration = seconds;
    tween->style = UITweenStyle::Once;
    tween->PlayForward();
    tween->ResetToBeginning();
    if (seconds <= 0.0f) {
        tween->SetFactor(1.0f);
        tween->SetEnabled(false);
    }
    return tween;
}

} // namespace dv
