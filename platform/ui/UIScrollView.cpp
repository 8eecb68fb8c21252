/*
 * Moves content under a finger, then lets it glide and spring back. A drag runs as Press(true),
 * Drag for each movement and Press(false); Drag gathers momentum, and Update spends it once the
 * finger is up. ConstrainOffset is the common measure: its result says both whether the content is
 * past an edge and how far it must move to return. Movement ends in MoveRelative, which works in
 * the parent's units, while bounds and offsets are in panel units, so MoveByPanelOffset converts
 * between them.
 */
#include "platform/ui/UIScrollView.h"

#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Time.h"
#include "platform/ui/UICamera.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIWidget.h"

#include <algorithm>
#include <cmath>

namespace dv {

namespace {
constexpr float kSpringStrength = 13.0f; // per second: how fast the content springs back
constexpr float kMomentumDamping = 9.0f; // per second: how fast a glide slows down
constexpr float kRest = 0.05f;           // units: closer than this is at rest

Matrix4x4 ParentToWorld(const Transform& t) {
    return t.Parent() != nullptr ? t.Parent()->LocalToWorldMatrix() : Matrix4x4::identity;
}
} // namespace

UIPanel* UIScrollView::Panel() const {
    return gameObject().GetComponentInParent<UIPanel>();
}

std::optional<Rect2D> UIScrollView::ContentBounds() const {
    const UIPanel* panel = Panel();
    const Transform* frame = panel != nullptr ? &panel->transform() : &transform();
    std::vector<UIWidget*>& widgets = m_contentWidgets;
    widgets.clear();
    // Begins at the children, so a widget on the scroll view's own object does not count as
    // content.
    for (Transform* child : transform().Children()) {
        child->gameObject().GetComponentsInChildren<UIWidget>(widgets);
    }
    std::optional<Rect2D> bounds;
    for (const UIWidget* w : widgets) {
        if (!w->IsActiveAndEnabled()) {
            continue;
        }
        const Rect2D r = uigeom::Bounds(uigeom::LocalTo(frame, w->transform()), w->LocalRect());
        // The first rectangle starts the bounds; a union with a zero rectangle would wrongly pull
        // in the origin.
        bounds = bounds ? uigeom::Union(*bounds, r) : r;
    }
    return bounds;
}

Vector2 UIScrollView::ConstrainOffset() const {
    const UIPanel* panel = Panel();
    const std::optional<Rect2D> content = ContentBounds();
    // Zero reads as "nothing to correct" for the callers, so without a clipping panel or content
    // there is no spring.
    if (panel == nullptr || !panel->clipping || !content) {
        return {0.0f, 0.0f};
    }
    const Rect2D view = panel->ClipRect();
    Vector2 offset{0.0f, 0.0f};
    if (movement != UIScrollMovement::Vertical) {
        // For a view from -150 to 150 and content 500 wide: a left edge at -100 leaves a gap and
        // gives -50; a left edge at -400 puts the right edge at 100 and gives +50; positions in
        // between that cover the view give 0.
        if (content->width <= view.width || content->x > view.x) {
            offset.x = view.x - content->x; // small content keeps to the left edge
        } else if (content->Right() < view.Right()) {
            offset.x = view.Right() - content->Right();
        }
    }
    if (movement != UIScrollMovement::Horizontal) {
        // Local y grows upwards, so content whose top lies below the view's top is moved up.
        if (content->height <= view.height || content->Top() < view.Top()) {
            offset.y = view.Top() - content->Top(); // small content keeps to the top edge
        } else if (content->y > view.y) {
            offset.y = view.y - content->y;
        }
    }
    return offset;
}

void UIScrollView::MoveRelative(const Vector3& delta) {
    Transform& t = transform();
    t.SetLocalPosition(t.LocalPosition() + delta);
    UIPanel* panel = Panel();
    // A panel on an ancestor does not move with this object, so its clip area needs no shift.
    if (panel != nullptr && &panel->gameObject() == &gameObject()) {
        // The clip area moves with the object; shift it back so it stays put on screen.
        const Matrix4x4 local = Matrix4x4::TRS(Vector3::zero, t.LocalRotation(), t.LocalScale());
        if (const std::optional<Matrix4x4> inverse = local.TryInverse()) {
            // The delta is in parent units but clipOffset is in the panel's own: at local scale 2,
            // a delta of 10 shifts the clip area by 5. Translation is left out because a delta is
            // a direction, not a point.
            const Vector3 d = inverse->MultiplyVector(delta);
            panel->clipOffset -= Vector2(d.x, d.y);
        }
    }
}

void UIScrollView::MoveByPanelOffset(Vector2 offset) {
    const UIPanel* panel = Panel();
    const Transform& frame = panel != nullptr ? panel->transform() : transform();
    // Panel units to the parent's: the content moves, relative to the clip area, by the offset.
    const Vector3 world = frame.LocalToWorldMatrix().MultiplyVector({offset.x, offset.y, 0.0f});
    // With no inverse, as under a parent scaled to zero, the content stays where it is.
    if (const std::optional<Matrix4x4> toParent = ParentToWorld(transform()).TryInverse()) {
        MoveRelative(toParent->MultiplyVector(world));
    }
}

void UIScrollView::RestrictWithinBounds(bool instant) {
    const Vector2 offset = ConstrainOffset();
    if (offset.SqrMagnitude() < kRest * kRest) {
        m_springing = false;
        return;
    }
    // Only MomentumAndSpring returns gradually; the other effects jump back even when `instant` is
    // false.
    if (instant || dragEffect != UIScrollDragEffect::MomentumAndSpring) {
        MoveByPanelOffset(offset);
        m_springing = false;
        return;
    }
    // Nothing moves yet: Update carries the content back over the following frames.
    m_springing = true;
}

void UIScrollView::ResetPosition() {
    m_momentum = Vector3::zero;
    m_springing = false;
    const UIPanel* panel = Panel();
    const std::optional<Rect2D> content = ContentBounds();
    if (panel == nullptr || !content) {
        return;
    }
    const Rect2D view = panel->ClipRect();
    Vector2 offset{0.0f, 0.0f};
    if (movement != UIScrollMovement::Vertical) {
        // Aligns the start edges regardless of whether the content already covers the view, unlike
        // ConstrainOffset, and also when the panel does not clip.
        offset.x = view.x - content->x;
    }
    if (movement != UIScrollMovement::Horizontal) {
        offset.y = view.Top() - content->Top();
    }
    MoveByPanelOffset(offset);
}

Vector3 UIScrollView::ScreenToParent(Vector2 screenDelta) const {
    const UICamera* camera = UICamera::ForObject(gameObject());
    if (camera == nullptr) {
        return Vector3::zero;
    }
    // A view 1280 units high on 1920 pixels makes a 30-pixel drag 20 units; the floor of 1 avoids
    // dividing by zero.
    const float upp = camera->ViewHeight() / static_cast<float>(std::max(1, Screen::Height()));
    const Vector3 world = camera->transform().LocalToWorldMatrix().MultiplyVector(
        {screenDelta.x * upp, screenDelta.y * upp, 0.0f});
    const std::optional<Matrix4x4> toParent = ParentToWorld(transform()).TryInverse();
    if (!toParent) {
        return Vector3::zero;
    }
    Vector3 d = toParent->MultiplyVector(world);
    d.z = 0.0f;
    // The axis is locked after the conversion, so it is the parent's axis even when the camera or
    // parent is rotated.
    if (movement == UIScrollMovement::Horizontal) {
        d.y = 0.0f;
    } else if (movement == UIScrollMovement::Vertical) {
        d.x = 0.0f;
    }
    return d;
}

void UIScrollView::Press(bool pressed) {
    if (pressed) {
        m_dragging = true;
        m_springing = false;
        m_momentum = Vector3::zero;
        return;
    }
    m_dragging = false;
    if (dragEffect == UIScrollDragEffect::None) {
        m_momentum = Vector3::zero;
    }
    if (restrictWithinPanel) {
        StopPastAnEdge();
    }
}

void UIScrollView::StopPastAnEdge() {
    // Within the clip area this does nothing, so a glide keeps its momentum after release.
    if (ConstrainOffset().SqrMagnitude() >= kRest * kRest) {
        m_momentum = Vector3::zero; // spring back, do not glide further out
        RestrictWithinBounds(false);
    }
}

void UIScrollView::Drag(Vector2 screenDelta) {
    // A drag that arrives without a press starts one, which also cancels a running glide or
    // spring.
    if (!m_dragging) {
        Press(true);
    }
    Vector3 delta = ScreenToParent(screenDelta);
    if (restrictWithinPanel && dragEffect == UIScrollDragEffect::MomentumAndSpring) {
        // Past an edge the content follows the finger at half speed, so the edge is felt.
        const Vector2 before = ConstrainOffset();
        // The offset points back towards the view, so a delta of opposite sign leads further out:
        // with offset 50, a delta of -10 becomes -5 while +10 stays whole.
        if ((before.x > 0.0f && delta.x < 0.0f) || (before.x < 0.0f && delta.x > 0.0f)) {
            delta.x *= 0.5f;
        }
        if ((before.y > 0.0f && delta.y < 0.0f) || (before.y < 0.0f && delta.y > 0.0f)) {
            delta.y *= 0.5f;
        }
    }
    MoveRelative(delta);
    if (restrictWithinPanel && dragEffect != UIScrollDragEffect::MomentumAndSpring) {
        RestrictWithinBounds(true);
    }
    // The floor of one millisecond keeps a zero or tiny frame time from producing an enormous
    // velocity.
    const float dt = std::max(Time::UnscaledDeltaTime(), 1e-3f);
    if (dragEffect != UIScrollDragEffect::None) {
        // At the default amount the factor is 1: 10 units in 0.02 s is 500 units per second.
        // Blending by half from rest gives 250, then 375 after a second equal step, which evens
        // out jerky input.
        const Vector3 velocity = delta / dt * (momentumAmount / 35.0f);
        m_momentum = Vector3::Lerp(m_momentum, velocity, 0.5f);
    }
}

void UIScrollView::Update() {
    // Unscaled, so a slowed or stopped game clock does not hold up scrolling.
    const float dt = Time::UnscaledDeltaTime();
    if (m_dragging) {
        // A finger held still slows the glide it would give on release.
        m_momentum *= std::exp(-kMomentumDamping * dt);
        return;
    }
    if (m_momentum.SqrMagnitude() > kRest * kRest) {
        MoveRelative(m_momentum * dt);
        // The exponential makes the decay independent of frame rate: two half-length frames damp
        // as much as one full frame.
        m_momentum *= std::exp(-kMomentumDamping * dt);
        if (restrictWithinPanel) {
            // Checked after the move, so a glide that crosses an edge ends in this frame and the
            // spring below can start at once.
            StopPastAnEdge();
        }
    } else {
        m_momentum = Vector3::zero;
    }
    if (m_springing) {
        const Vector2 offset = ConstrainOffset();
        if (offset.SqrMagnitude() < kRest * kRest) {
            MoveByPanelOffset(offset); // the last bit at once
            m_springing = false;
            return;
        }
        // Covers a share of the distance still left, measured afresh each frame: at 60 frames per
        // second about a fifth, so 50 units away moves roughly 10. It slows as it nears the edge,
        // hence the cut-off above.
        MoveByPanelOffset(offset * (1.0f - std::exp(-kSpringStrength * dt)));
    }
}

void UIScrollView::OnDisable() {
    // Dropping this state keeps a view that is enabled again from resuming an old drag or glide.
    m_dragging = false;
    m_momentum = Vector3::zero;
    m_springing = false;
}

} // namespace dv
