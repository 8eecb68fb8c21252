// Grids: place their children in cells, in child order.
//
//     entry->transform().SetParent(&grid->transform(), false);
//     grid->repositionNow = true;          // laid out in the grid's next Update
//     grid->Reposition();                  // or at once
//
// Child i (counting only the laid-out children) goes to the cell (column, row) = (i mod n,
// i div n) for Horizontal, (i div n, i mod n) for Vertical, where n = maxPerLine (0: one line
// with no end). A cell's local position is (column × cellWidth, −row × cellHeight, z kept): the
// first child sits on the grid's origin, rows grow downwards and columns to the right.
// The grid lays out once when it starts, and again whenever `repositionNow` is set.
//
// Template fields:
//   arrangement    "Horizontal" or "Vertical" (or 0, 1), default "Horizontal"
//   cellWidth      float local units, default 200
//   cellHeight     float local units, default 200
//   maxPerLine     int, default 0 (no limit)
//   hideInactive   bool, default true: inactive children take no cell
//   repositionNow  bool, default false
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/UICallbacks.h"

namespace dv {

enum class UIGridArrangement : uint8_t { Horizontal, Vertical };

class UIGrid : public Component {
public:
    UIGridArrangement arrangement = UIGridArrangement::Horizontal;
    float cellWidth = 200.0f;
    float cellHeight = 200.0f;
    int maxPerLine = 0;
    bool hideInactive = true;
    bool repositionNow = false;
    UICallbackList<> onReposition; // after each layout

    void Reposition();

    void Start() override;
    void Update() override;
};

} // namespace dv
