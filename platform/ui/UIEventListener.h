// Click and press listeners on any object with a touch area.
//
//     UIEventListener::Get(*closeButton).onClick.Add([this] { Close(); });
//     UIEventListener::Get(*entry).onClick.Add([this](GameObject& go) { ChoiceCostume(go); });
//     UIEventListener::Get(*button).onPress.Add([](bool pressed) { ... });
//
// `Get` adds the listener when the object has none. The object still needs a UIBoxCollider to
// be touched. No template fields: the callbacks are set by code.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/UICallbacks.h"

namespace dv {

class UIEventListener : public Component, public UITouchHandler {
public:
    UICallbackList<> onClick;
    UICallbackList<bool> onPress;    // true when the finger comes down, false when it lifts
    UICallbackList<Vector2> onDrag;  // finger movement since the last frame, screen pixels
    UICallbackList<bool> onDragOver; // the finger moved back onto (true) or off the object

    // The listener on `go`, added if there is none.
    static UIEventListener& Get(GameObject& go);
    static UIEventListener* Get(GameObject* go) { return go != nullptr ? &Get(*go) : nullptr; }

    void OnPress(bool pressed) override;
    void OnClick() override;
    void OnDrag(Vector2 delta) override;
    void OnDragOver(bool over) override;
};

} // namespace dv
