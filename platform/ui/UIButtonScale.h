// Press scaling: the target grows a little while the finger holds it down.
//
// Template fields:
//   tweenTarget  {"ref": path} the object scaled; default this object
//   pressed      [x, y, z] scale factor while held, default (1.05, 1.05, 1.05)
//   hover        [x, y, z] kept for pointer hover, default (1.1, 1.1, 1.1)
//   duration     float seconds of real time, default 0.2
//
// The rest scale is the target's local scale when this component starts.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"
#include "platform/ui/UICallbacks.h"

namespace dv {

class UIButtonScale : public Component, public UITouchHandler {
public:
    Ref<GameObject> tweenTarget;
    Vector3 pressed{1.05f, 1.05f, 1.05f};
    Vector3 hover{1.1f, 1.1f, 1.1f};
    float duration = 0.2f;

    void OnPress(bool pressedNow) override;
    void OnDragOver(bool over) override;
    void Start() override;
    void OnDisable() override;

private:
    GameObject* Target();
    void ScaleTo(bool held);

    Vector3 m_rest{1.0f, 1.0f, 1.0f};
    bool m_started = false;
    bool m_pressed = false;
};

} // namespace dv
