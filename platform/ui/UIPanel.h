// Panels: groups of widgets drawn together, with a depth, an alpha and an optional clip area.
//
// Every widget belongs to its nearest panel. Panels are ordered by their local z along the UI
// camera's view first (smaller is nearer and is drawn later), then by `depth` (larger on top);
// the same order decides which touch area is hit first. A clipping panel cuts the drawing of
// its widgets to its clip area and lets no touch through to its touch areas outside it; a
// panel nested in a clipping panel is cut by both.
//
// Template fields:
//   depth        int, default 0: a larger depth draws on top of panels at the same z
//   alpha        float 0..1, default 1: multiplies the alpha of every widget of the panel (and
//                of panels below it)
//   clipping     bool, default false: clip to the area below
//   clipCenter   [x, y] centre of the clip area, panel-local units (default 0, 0)
//   clipSize     [w, h] size of the clip area, panel-local units (default 300, 300)
//   clipOffset   [x, y] moves the clip area (a scroll view shifts it against its own movement,
//                so the area stays put on screen while the content moves; default 0, 0)
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Vector2.h"
#include "platform/render/Batch2D.h"

namespace dv {

class UIPanel : public Component {
public:
    static constexpr ComponentKind kKind = ComponentKind::UIPanel;
    using KindClass = UIPanel;
    UIPanel() { MarkKind(kKind); }

    int depth = 0;
    float alpha = 1.0f;
    bool clipping = false;
    Vector2 clipCenter{0.0f, 0.0f};
    Vector2 clipSize{300.0f, 300.0f};
    Vector2 clipOffset{0.0f, 0.0f};

    // The clip area in panel-local units (meaningful when `clipping`).
    Rect2D ClipRect() const;
    // The panel's own alpha times that of every panel above it.
    float FinalAlpha() const;
    // The nearest panel above this one (not this one); nullptr when none.
    UIPanel* ParentPanel() const;
};

} // namespace dv
