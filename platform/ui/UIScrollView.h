// Scroll views: content that the finger drags inside a clipping panel.
//
// Layout: the scroll view's object carries a clipping UIPanel and this component; the content
// (a grid of entries, say) lies below it. Dragging moves the scroll view's object and shifts the
// panel's clipOffset the other way, so the clip area stays put on screen while the content
// slides through it. A drag starts on any touch area inside the scroll view (entries keep their
// click listeners: a touch that turns into a drag sends no click), or on an empty spot of the
// clip area.
//
// After the finger lifts the content glides on (momentum) and, when it has left the clip area,
// springs back: content larger than the area keeps it covered; smaller content goes back to
// the area's top (Vertical) or left edge (Horizontal).
//
// Template fields:
//   movement              "Horizontal", "Vertical" or "Unrestricted" (or 0, 1, 2), default
//                         "Horizontal"
//   dragEffect            "None", "Momentum" or "MomentumAndSpring" (or 0, 1, 2), default
//                         "MomentumAndSpring"
//   momentumAmount        float, default 35: how far the content glides after a fast flick
//   restrictWithinPanel   bool, default true: keep the content within the clip area
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/render/Batch2D.h"

#include <optional>
#include <vector>

namespace dv {

class UIPanel;
class UIWidget;

enum class UIScrollMovement : uint8_t { Horizontal, Vertical, Unrestricted };
enum class UIScrollDragEffect : uint8_t { None, Momentum, MomentumAndSpring };

class UIScrollView : public Component {
public:
    UIScrollMovement movement = UIScrollMovement::Horizontal;
    UIScrollDragEffect dragEffect = UIScrollDragEffect::MomentumAndSpring;
    float momentumAmount = 35.0f;
    bool restrictWithinPanel = true;

    UIPanel* Panel() const;
    // Bounds of the widgets below the scroll view, in the panel's local units; none when empty.
    std::optional<Rect2D> ContentBounds() const;
    // Moves the content by `delta` (the scroll view's parent's local units), the clip area kept.
    void MoveRelative(const Vector3& delta);
    // Puts the content back within the clip area (at once, or with the spring).
    void RestrictWithinBounds(bool instant);
    // Puts the content at its start: top-left edge on the clip area's.
    void ResetPosition();
    bool IsDragging() const { return m_dragging; }

    // Called by UICamera: a drag begins or ends, and the finger moved by `screenDelta` pixels.
    void Press(bool pressed);
    void Drag(Vector2 screenDelta);

    void Update() override;
    void OnDisable() override;

private:
    // The offset that would bring the content back within the clip area (panel-local units).
    Vector2 ConstrainOffset() const;
    Vector3 ScreenToParent(Vector2 screenDelta) const;
    // Moves the content relative to the clip area by `offset` panel-local units.
    void MoveByPanelOffset(Vector2 offset);
    // Past an edge of the clip area: the glide stops and the content goes back within it.
    void StopPastAnEdge();

    bool m_dragging = false;
    Vector3 m_momentum{0.0f, 0.0f, 0.0f}; // parent units per second
    bool m_springing = false;
    // ContentBounds' scratch list, kept between calls: gliding and springing ask every frame.
    mutable std::vector<UIWidget*> m_contentWidgets;
};

} // namespace dv
