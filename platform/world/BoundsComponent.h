// The base of every component whose box is tested against the cameras: renderers and the
// visibility probe.
//
// The box is tested whatever the component's enabled flag (game code switches renderers off
// while they are off screen and still needs to hear when they come back), only while its
// object is active, and starts as not visible. See Visibility.h for the notices.
#pragma once

#include "platform/core/Component.h"
#include "platform/world/Bounds.h"

#include <cstddef>
#include <cstdint>

namespace dv {

class BoundsComponent;
class VisibilitySystem;

// A bounds component's box in its object's local space. It reads as a Bounds, and every write
// (of the whole box, its centre or its extents) tells the visibility step, which reads the box
// again at its next step: so the step reads the few boxes written since instead of comparing
// every component's box with the one it last saw.
class LocalBounds {
public:
    // The centre or the half-extents: read as a Vector3, written by assignment.
    template <size_t Offset> class Part {
    public:
        Part(const Part&) = delete;
        Part& operator=(const Part& other) { return *this = other.m_value; }
        Part& operator=(const Vector3& value) {
            m_value = value;
            // This part lies `Offset` bytes into its box (the two parts come first, in order).
            reinterpret_cast<LocalBounds*>(reinterpret_cast<char*>(this) - Offset)->Written();
            return *this;
        }
        operator const Vector3&() const { return m_value; }

    private:
        friend class LocalBounds;
        explicit Part(const Vector3& value) : m_value(value) {}
        Vector3 m_value;
    };
    static_assert(sizeof(Vector3) == 3 * sizeof(float));

    Part<0> center;
    Part<sizeof(Vector3)> extents; // half the size along each axis

    LocalBounds(BoundsComponent& owner, const Bounds& box)
        : center(box.center), extents(box.extents), m_owner(&owner) {}
    LocalBounds(const LocalBounds&) = delete;
    LocalBounds& operator=(const LocalBounds& other) { return *this = other.Get(); }
    LocalBounds& operator=(const Bounds& box) {
        center.m_value = box.center;
        extents.m_value = box.extents;
        Written();
        return *this;
    }

    Bounds Get() const {
        Bounds box;
        box.center = center.m_value;
        box.extents = extents.m_value;
        return box;
    }
    operator Bounds() const { return Get(); }
    bool operator==(const Bounds& box) const { return Get() == box; }

    // As Bounds has them.
    Vector3 Size() const { return Get().Size(); }
    void SetSize(const Vector3& size) { extents = size * 0.5f; }
    Vector3 Min() const { return Get().Min(); }
    Vector3 Max() const { return Get().Max(); }
    bool Intersects(const Bounds& box) const { return Get().Intersects(box); }
    bool Contains(const Vector3& p) const { return Get().Contains(p); }
    void Encapsulate(const Vector3& p) {
        Bounds box = Get();
        box.Encapsulate(p);
        *this = box;
    }
    Bounds Transformed(const Matrix4x4& m) const { return Get().Transformed(m); }

private:
    void Written();
    BoundsComponent* m_owner;
};

class BoundsComponent : public Component {
public:
    // The box in the object's local space (centre and size); template data until models bring
    // their own. Default: a unit cube around the object's origin.
    LocalBounds localBounds{*this, Bounds{Vector3::zero, Vector3::one}};

    // The local box carried into world space by the object's current pose.
    Bounds WorldBounds() const;
    // Inside some world camera's view at the last visibility step.
    bool IsVisible() const { return m_visible; }

    void Awake() override;
    void OnDestroy() override;

private:
    friend class LocalBounds;
    friend class VisibilitySystem;
    VisibilitySystem* m_system = nullptr;
    bool m_visible = false;
    uint32_t m_slot = 0; // where the system keeps this component's world box
};

// Bounds that produce visibility notices and nothing else: a model's template puts one where
// the notices should go, so that switching the model's renderers off never silences them.
class VisibilityProbe final : public BoundsComponent {};

} // namespace dv
