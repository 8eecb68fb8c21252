// A button that repeats while it is held: `onPressing` runs when the finger comes down (with
// `firstEvent`) and then every `interval` seconds of real time until it lifts, so the repeat
// keeps its pace whatever the game's time scale. Press colouring is the toolkit button's.
// Only layouts use it; nothing in the game's code refers to it.
#pragma once

#include "platform/ui/UIButton.h"
#include "platform/ui/UICallbacks.h"

class UIRepeatButton : public dv::UIButton {
public:
    // Template fields.
    float interval = 0.01f; // seconds of real time between two repeats, at least
    bool firstEvent = true; // also run at once when pressed

    bool isPressed = false;
    double nextClickTime = 0.0; // real time since start-up of the earliest next repeat
    dv::UICallbackList<> onPressing;

    void OnPress(bool pressed) override;
    void Update() override;
    void PressingEvent();
};
