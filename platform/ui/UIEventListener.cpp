/*
 * Passes each touch event the object receives on to the matching callback list, with the object
 * itself as the first argument.
 */
#include "platform/ui/UIEventListener.h"

#include "platform/core/GameObject.h"

namespace dv {

// Repeated calls return the same listener, so callbacks added from different places share its
// lists.
UIEventListener& UIEventListener::Get(GameObject& go) {
    if (UIEventListener* existing = go.GetComponent<UIEventListener>()) {
        return *existing;
    }
    return *go.AddComponent<UIEventListener>();
}

void UIEventListener::OnPress(bool pressed) {
    onPress.Invoke(gameObject(), pressed);
}

void UIEventListener::OnClick() {
    onClick.Invoke(gameObject());
}

void UIEventListener::OnDrag(Vector2 delta) {
    onDrag.Invoke(gameObject(), delta);
}

void UIEventListener::OnDragOver(bool over) {
    onDragOver.Invoke(gameObject(), over);
}

} // namespace dv
