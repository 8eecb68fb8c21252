// Buttons: press colouring of a target widget, and click callbacks.
//
//     button->onClick.Add([this] { UIMgr::Open("OptionPanel", {}); });
//     button->isEnabled = false;          // disabled colour; touches pass through it
//
// While the finger is down on the button the target widget turns `pressed`; when it lifts, or
// slides off the button, it goes back to its default colour (the widget's colour when the button
// woke, unless `defaultColor` was set). Each change is a colour tween of `duration` seconds of
// real time. Touch input has no hover, so `hover` is only kept for templates that set it.
//
// Template fields:
//   tweenTarget    {"ref": path} the object whose widget is coloured; default this object
//   defaultColor   colour at rest (default: the target widget's colour at start-up)
//   hover          colour kept for pointer hover, default (225, 200, 150)/255
//   pressed        colour while held, default (183, 163, 123)/255
//   disabledColor  colour while isEnabled is false, default grey (128, 128, 128)/255
//   duration       float seconds, default 0.2
//   isEnabled      bool, default true. A button that is not enabled takes no touches (they go to
//                  whatever lies behind it) and shows disabledColor.
//
// Subclasses that add press handling (a repeat button) override OnPress and call
// UIButton::OnPress first.
#pragma once

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/UICallbacks.h"

namespace dv {

class UIWidget;

class UIButton : public Component, public UITouchHandler {
public:
    Ref<GameObject> tweenTarget;
    Color hover = Color::FromBytes(225, 200, 150);
    Color pressed = Color::FromBytes(183, 163, 123);
    Color disabledColor = Color::FromBytes(128, 128, 128);
    float duration = 0.2f;
    bool isEnabled = true;
    UICallbackList<> onClick;

    Color DefaultColor();
    void SetDefaultColor(const Color& color);
    // The widget that is coloured: on tweenTarget (or this object), or the first one below it.
    UIWidget* TargetWidget() const;
    // True while a finger holds the button down and is over it.
    bool IsPressed() const { return m_pressed && m_over; }

    void OnPress(bool pressedNow) override;
    void OnClick() override;
    void OnDragOver(bool over) override;

    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    // Tweens the target widget to the colour of the current state.
    void UpdateColor(bool instant);

private:
    void CaptureDefault();

    Color m_default = Color::white;
    bool m_hasDefault = false;
    bool m_pressed = false;
    bool m_over = false;
    bool m_shownEnabled = true;
};

} // namespace dv
