/*
 * Presses record the held state, and each frame's update fires the callbacks once the due time has
 * passed.
 */
#include "ui/UIRepeatButton.h"

#include "platform/core/Time.h"

void UIRepeatButton::OnPress(bool pressed) {
    dv::UIButton::OnPress(pressed);
    isPressed = pressed;
    if (firstEvent) {
        PressingEvent();
    }
    if (pressed) {
        nextClickTime = dv::Time::RealTime() + interval;
    }
}

void UIRepeatButton::Update() {
    dv::UIButton::Update();
    PressingEvent();
}

void UIRepeatButton::PressingEvent() {
    const double now = dv::Time::RealTime();
    if (isPressed && now > nextClickTime) {
        // Counted from now, so a long frame gives one repeat, not a burst.
        nextClickTime = now + interval;
        onPressing.Invoke(gameObject());
    }
}
