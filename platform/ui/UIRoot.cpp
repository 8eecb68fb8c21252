/*
 * Scales the root so that manualHeight units span the screen, and tracks the enabled roots in a
 * list.
 */
#include "platform/ui/UIRoot.h"

#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/ui/UIRegistry.h"
#include "platform/ui/UISystem.h"

namespace dv {

namespace {
uireg::EngineList<UIRoot> g_roots;
} // namespace

float UIRoot::PixelsPerUnit() const {
    const int h = Screen::Height();
    // The fallback of 1 covers a zero or negative height on either side and keeps UnitsPerPixel
    // from dividing by zero.
    return manualHeight > 0 && h > 0 ? static_cast<float>(h) / static_cast<float>(manualHeight) : 1.0f;
}

float UIRoot::UnitsPerPixel() const {
    return 1.0f / PixelsPerUnit();
}

void UIRoot::UpdateScale() {
    const float s = PixelsPerUnit();
    const Vector3 scale{s, s, s};
    // Only on a change: every write bumps the transform's version, which world systems watch.
    if (!(transform().LocalScale() == scale)) {
        transform().SetLocalScale(scale);
    }
}

const std::vector<UIRoot*>& UIRoot::All() {
    // This is the live list, not a copy: enabling or disabling a root while walking it changes it
    // underneath the loop.
    return g_roots.Items();
}

UIRoot* UIRoot::Find(const GameObject& go) {
    return go.GetComponentInParent<UIRoot>();
}

void UIRoot::Awake() {
    UpdateScale();
}

void UIRoot::OnEnable() {
    UISystem::Get();
    g_roots.Add(*this);
    UpdateScale();
}

void UIRoot::OnDisable() {
    g_roots.Remove(*this);
}

} // namespace dv
