/*
 * Keeps the shared list of enabled colliders that raycasts walk, and can fit a box to the widget
 * on the same object.
 */
#include "platform/ui/UIBoxCollider.h"

#include "platform/core/GameObject.h"
#include "platform/ui/UIRegistry.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UIWidget.h"

namespace dv {

namespace {
uireg::EngineList<UIBoxCollider> g_colliders;
} // namespace

bool UIBoxCollider::FitToWidget() {
    const UIWidget* widget = gameObject().GetComponent<UIWidget>();
    if (widget == nullptr) {
        return false;
    }
    const Rect2D r = widget->LocalRect();
    size = {r.width, r.height, size.z};
    // The rectangle is held by its corner, so half its size is added: x -50 with width 100 gives
    // centre 0.
    center = {r.x + r.width * 0.5f, r.y + r.height * 0.5f, center.z};
    return true;
}

const std::vector<UIBoxCollider*>& UIBoxCollider::All() {
    return g_colliders.Items();
}

void UIBoxCollider::OnEnable() {
    UISystem::Get();
    g_colliders.Add(*this);
}

void UIBoxCollider::OnDisable() {
    g_colliders.Remove(*this);
}

} // namespace dv
