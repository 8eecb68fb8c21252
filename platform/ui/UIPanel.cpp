/*
 * Works out a panel's clip rectangle and its alpha combined with the panels above.
 */
#include "platform/ui/UIPanel.h"

#include "platform/core/GameObject.h"

#include <algorithm>

namespace dv {

Rect2D UIPanel::ClipRect() const {
    const float w = std::max(0.0f, clipSize.x);
    const float h = std::max(0.0f, clipSize.y);
    const Vector2 c = clipCenter + clipOffset;
    return {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
}

UIPanel* UIPanel::ParentPanel() const {
    const Transform* parent = transform().Parent();
    // Starting at the parent keeps the panel from finding itself, which would make FinalAlpha loop
    // forever.
    return parent != nullptr ? parent->gameObject().GetComponentInParent<UIPanel>() : nullptr;
}

float UIPanel::FinalAlpha() const {
    float a = alpha;
    for (const UIPanel* p = ParentPanel(); p != nullptr; p = p->ParentPanel()) {
        a *= p->alpha;
    }
    // Clamped once, after the product: alphas 2 and 0.25 give 0.5.
    return std::clamp(a, 0.0f, 1.0f);
}

} // namespace dv
