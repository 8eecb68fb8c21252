// Visibility: which objects are inside the view of some world camera, with notices on change.
//
// Runs in FrameStage::Visibility, after LateUpdate. Every bounds component (renderers and
// visibility probes, BoundsComponent.h) on an active object is tested against the view volume
// of every enabled world camera (Camera.h). An object counts as visible when any of its own
// bounds components is; when that changes, OnBecameVisible or OnBecameInvisible goes to every
// component of that object (disabled ones too, as for trigger notices) — never to its parent
// or children, which answer for their own bounds. Objects start as not visible, so the first
// step that sees one sends OnBecameVisible. With no world camera nothing is visible.
//
// An inactive object is not tested and keeps its state; when it is shown again it is tested at
// the next step and notified if the state differs (a pooled model shown off screen hears
// OnBecameInvisible, one shown on screen after being hidden off screen hears OnBecameVisible).
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Ref.h"
#include "platform/world/Bounds.h"

#include <array>
#include <unordered_map>
#include <vector>

namespace dv {

class BoundsComponent;
class Camera;

// The six planes of a camera's view volume, pointing inwards.
struct Frustum {
    std::array<Vector4, 6> planes;

    static Frustum FromMatrix(const Matrix4x4& viewProjection);
    // Conservative: a box near a corner of the volume may count as inside.
    bool Intersects(const Bounds& box) const;
};

class VisibilitySystem {
public:
    void Add(BoundsComponent& bounds);
    void Remove(BoundsComponent& bounds);

    // Tests everything against these cameras and sends the notices of what changed.
    void Step(const std::vector<Camera*>& cameras);

    // The object's state as of the last step (false for objects without bounds).
    bool IsVisible(const GameObject& object) const;

private:
    struct Group {
        GameObject* object;
        std::vector<BoundsComponent*> members;
        bool visible = false;
    };
    struct Notice {
        Ref<GameObject> object;
        bool visible;
    };

    std::vector<Group> m_groups;
    std::unordered_map<int, size_t> m_groupOf; // object instance id -> index in m_groups
    std::vector<Frustum> m_frusta;
    std::vector<Notice> m_notices;
};

} // namespace dv
