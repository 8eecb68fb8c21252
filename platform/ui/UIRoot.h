// The UI root: the top of a widget tree. Its layer is `manualHeight` units high whatever the
// screen, with square units and the origin at the screen centre.
//
// Each frame (and when it wakes) the root sets its local scale to s = Screen height / manualHeight
// on all three axes, so one UI unit under the root is s pixels: at 720 × 1560 a widget 100 units
// wide covers 121.875 pixels. The UI camera sits below the root and sees manualHeight units from
// bottom to top (see UICamera.h).
//
// Template fields:
//   manualHeight   int UI units from the bottom to the top of the screen, default 1280
#pragma once

#include "platform/core/Component.h"

#include <vector>

namespace dv {

class UIRoot : public Component {
public:
    int manualHeight = 1280;

    // Screen height / manualHeight: pixels per UI unit.
    float PixelsPerUnit() const;
    // manualHeight / Screen height: UI units per pixel (what markers multiply screen points by).
    float UnitsPerPixel() const;
    // Sets the root's scale for the current screen size.
    void UpdateScale();

    // Enabled roots on active objects, in the order they were enabled.
    static const std::vector<UIRoot*>& All();
    // The root above (or on) `go`; nullptr when none.
    static UIRoot* Find(const GameObject& go);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace dv
