#include "platform/ui/TweenScale.h"

#include "platform/core/GameObject.h"

namespace dv {

void TweenScale::OnSample(float eased) {
    transform().SetLocalScale(Vector3::LerpUnclamped(from, to, eased));
}

TweenScale* TweenScale::Begin(GameObject& go, float seconds, const Vector3& scale) {
    TweenScale* tween = go.GetComponent<TweenScale>();
    if (tween == nullptr) {
        tween = go.AddComponent<TweenScale>();
    }
    tween->from = go.transform().LocalScale();
    tween->to = scale;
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
