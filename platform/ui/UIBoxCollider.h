// Box-shaped touch areas. UICamera sends touches only to objects that have one.
//
//     auto* box = startButton->GetComponent<UIBoxCollider>();
//     box->size = {900, 780, 0};
//     box->center = {0, 265, 0};
//
// Template fields:
//   size       [x, y, z] in the object's local units (default 100, 100, 0); z may be 0: the
//              box is then a flat rectangle facing the camera
//   center     [x, y, z] in the object's local units (default 0, 0, 0)
//   fitWidget  bool, default false: every frame size and centre follow the rectangle of the
//              widget on the same object (size z is kept)
//
// A touch goes to the front-most area it hits: the one whose panel is nearest the camera, then
// of the higher panel depth, then of the higher widget depth (the widget on the object, or the
// first one below it), then the nearer box, then the later one in tree order. Inactive objects,
// disabled colliders, buttons whose isEnabled is false and areas cut away by a clipping panel are
// not hit.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Vector3.h"

#include <vector>

namespace dv {

class UIBoxCollider : public Component {
public:
    Vector3 size{100.0f, 100.0f, 0.0f};
    Vector3 center{0.0f, 0.0f, 0.0f};
    bool fitWidget = false;

    // Sets size (x, y; z kept) and centre from the widget on this object; false when none.
    bool FitToWidget();

    // Enabled colliders on active objects, in the order they were enabled.
    static const std::vector<UIBoxCollider*>& All();

    void OnEnable() override;
    void OnDisable() override;
};

} // namespace dv
