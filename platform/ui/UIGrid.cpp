#include "platform/ui/UIGrid.h"

#include "platform/core/GameObject.h"

namespace dv {

void UIGrid::Reposition() {
    int index = 0;
    const int perLine = maxPerLine > 0 ? maxPerLine : 0;
    Transform& self = transform();
    for (int i = 0; i < self.ChildCount(); ++i) {
        Transform* child = self.GetChild(i);
        if (child == nullptr || (hideInactive && !child->gameObject().ActiveSelf())) {
            continue;
        }
        int column = 0;
        int row = 0;
        if (arrangement == UIGridArrangement::Horizontal) {
            column = perLine > 0 ? index % perLine : index;
            row = perLine > 0 ? index / perLine : 0;
        } else {
            row = perLine > 0 ? index % perLine : index;
            column = perLine > 0 ? index / perLine : 0;
        }
        const Vector3 old = child->LocalPosition();
        child->SetLocalPosition(
            {static_cast<float>(column) * cellWidth, -static_cast<float>(row) * cellHeight, old.z});
        ++index;
    }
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
