/*
 * Turns press, drag and enabled state into one colour for a target widget, and passes clicks to
 * onClick. The touch handlers and Update change the flags, then UpdateColor picks the colour and
 * hands it to a TweenColor on the widget's object.
 */
#include "platform/ui/UIButton.h"

#include "platform/core/GameObject.h"
#include "platform/ui/TweenColor.h"
#include "platform/ui/UIWidget.h"

namespace dv {

UIWidget* UIButton::TargetWidget() const {
    GameObject* target = tweenTarget ? tweenTarget.Get() : &gameObject();
    return target->GetComponentInChildren<UIWidget>(true);
}

void UIButton::CaptureDefault() {
    // Captured once only: a later read could take a pressed or disabled tint for the resting
    // colour.
    if (m_hasDefault) {
        return;
    }
    if (const UIWidget* widget = TargetWidget()) {
        m_default = widget->color;
        m_hasDefault = true;
    }
}

Color UIButton::DefaultColor() {
    CaptureDefault();
    return m_default;
}

void UIButton::SetDefaultColor(const Color& color) {
    m_default = color;
    m_hasDefault = true;
}

void UIButton::Start() {
    CaptureDefault();
    m_shownEnabled = isEnabled;
    if (!isEnabled) {
        UpdateColor(true);
    }
}

void UIButton::OnEnable() {
    CaptureDefault();
}

void UIButton::OnDisable() {
    // A button switched off mid-press would otherwise keep its pressed colour.
    if (m_pressed) {
        // Cleared before UpdateColor, which would otherwise still choose the pressed colour.
        m_pressed = false;
        UpdateColor(true);
    }
}

void UIButton::Update() {
    if (isEnabled != m_shownEnabled) {
        m_shownEnabled = isEnabled;
        if (!isEnabled) {
            // Dropping the press means a button enabled again under a held finger shows its
            // default colour.
            m_pressed = false;
        }
        UpdateColor(false);
    }
}

void UIButton::UpdateColor(bool instant) {
    UIWidget* widget = TargetWidget();
    if (widget == nullptr) {
        return;
    }
    CaptureDefault();
    // Disabled wins over pressed, and a held button whose finger has slid off shows the default.
    const Color target = !isEnabled ? disabledColor : (m_pressed && m_over ? pressed : m_default);
    TweenColor::Begin(widget->gameObject(), instant ? 0.0f : duration, target);
}

void UIButton::OnPress(bool pressedNow) {
    if (!isEnabled) {
        return;
    }
    m_pressed = pressedNow;
    m_over = true;
    UpdateColor(false);
}

void UIButton::OnDragOver(bool over) {
    if (!isEnabled || !m_pressed) {
        return;
    }
    m_over = over;
    UpdateColor(false);
}

void UIButton::OnClick() {
    if (isEnabled) {
        onClick.Invoke(gameObject());
    }
}

} // namespace dv
