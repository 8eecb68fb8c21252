/*
 * Scales a target up or down from its rest scale while it is pressed, and back when the finger
 * lifts or slides off.
 */
#include "platform/ui/UIButtonScale.h"

#include "platform/core/GameObject.h"
#include "platform/ui/TweenScale.h"

namespace dv {

GameObject* UIButtonScale::Target() {
    return tweenTarget ? tweenTarget.Get() : &gameObject();
}

void UIButtonScale::Start() {
    m_rest = Target()->transform().LocalScale();
    m_started = true;
}

void UIButtonScale::ScaleTo(bool held) {
    if (!m_started) {
        Start();
    }
    // Multiplied from the rest scale, not the current one, so repeated presses don't compound:
    // rest 2 with factor 1.05 gives 2.1 each time.
    const Vector3 scale = held ? Vector3::Scale(m_rest, pressed) : m_rest;
    TweenScale::Begin(*Target(), duration, scale);
}

void UIButtonScale::OnPress(bool pressedNow) {
    m_pressed = pressedNow;
    ScaleTo(pressedNow);
}

void UIButtonScale::OnDragOver(bool over) {
    if (m_pressed) {
        ScaleTo(over);
    }
}

void UIButtonScale::OnDisable() {
    if (m_started && m_pressed) {
        m_pressed = false;
        Target()->transform().SetLocalScale(m_rest);
    }
}

} // namespace dv
