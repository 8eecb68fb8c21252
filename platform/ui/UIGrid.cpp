/*
 * Turns child order into local positions: a counter numbers the children that take a cell, and the
 * line length splits that number into column and row.
 */
#include "platform/ui/UIGrid.h"

#include "platform/core/GameObject.h"

namespace dv {

void UIGrid::Reposition() {
    int index = 0;
    Transform& self = transform();
    for (int i = 0; i < self.ChildCount(); ++i) {
        Transform* child = self.GetChild(i);
        if (child == nullptr || (hideInactive && !child->gameObject().ActiveSelf())) {
            continue;
        }
        // Place along the line, and which line (lines are rows for Horizontal, columns for Vertical).
        const int along = maxPerLine > 0 ? index % maxPerLine : index;
        const int line = maxPerLine > 0 ? index / maxPerLine : 0;
        const bool horizontal = arrangement == UIGridArrangement::Horizontal;
        const int column = horizontal ? along : line;
        const int row = horizontal ? line : along;
        const Vector3 old = child->LocalPosition();
        child->SetLocalPosition(
            {static_cast<float>(column) * cellWidth, -static_cast<float>(row) * cellHeight, old.z});
        ++index;
    }
    // Cleared before the callbacks, so a request made by a listener stays set for a later Update.
    repositionNow = false;
    onReposition.Invoke(gameObject());
}

void UIGrid::Start() {
    Reposition();
}

void UIGrid::Update() {
    if (repositionNow) {
        Reposition();
    }
}

} // namespace dv
