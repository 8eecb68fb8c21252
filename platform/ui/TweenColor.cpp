/*
 * Blends a widget's colour between two endpoints, channel by channel with alpha included. Begin
 * takes the colour on show as the start, so a tween restarted halfway carries on without a jump.
 */
#include "platform/ui/TweenColor.h"

#include "platform/core/GameObject.h"
#include "platform/ui/UIWidget.h"

namespace dv {

namespace {
Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
} // namespace

void TweenColor::OnSample(float eased) {
    if (UIWidget* widget = gameObject().GetComponent<UIWidget>()) {
        widget->color = Lerp(from, to, eased);
    }
}

TweenColor* TweenColor::Begin(GameObject& go, float seconds, const Color& color) {
    UIWidget* widget = go.GetComponent<UIWidget>();
    if (widget == nullptr) {
        return nullptr;
    }
    TweenColor* tween = FindOrAdd<TweenColor>(go);
    tween->from = widget->color;
    tween->to = color;
    // The tween may be one already on the object, and a delay left on it would carry over to this
    // one.
    tween->delay = 0.0f;
    tween->PlayOnce(seconds);
    return tween;
}

} // namespace dv
