// Colliders: box, sphere and capsule shapes on a game object, trigger or solid.
//
// A collider takes part in physics while it is enabled and its object is active in the
// hierarchy; it uses its object's layer. Contacts (OnTriggerEnter / Stay / Exit) need at least
// one trigger in the pair and two layers that touch in the layer-contact matrix
// (LayerContacts.h); solid colliders never push each other, this engine has no dynamics. Ray
// casts see every collider, triggers included.
//
// Moving colliders (the default) are found through a uniform grid rebuilt every physics step.
// `isStatic` marks scenery that does not move (buildings, item boxes): such colliders are kept
// out of the grid and tested against it directly, and they never make contacts with each other.
//
// Local shape values are in the object's local units; the object's world scale applies (taken
// per axis, so scaled parents under rotated ones are approximated, as in common engines).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Transform.h"
#include "platform/core/Vector3.h"
#include "platform/world/CollisionShapes.h"

#include <cstdint>

namespace dv {

class PhysicsWorld;

class Collider : public Component {
public:
    bool isTrigger = false;
    bool isStatic = false;
    Vector3 center; // local offset of the shape's centre

    // The shape in world space as the object stands now. (The physics world keeps each of its
    // colliders' shapes between calls while nothing they are made from has changed, so the
    // step and the ray casts of one frame pose each collider once.)
    WorldShape ComputeWorldShape() const;
    // World box around the shape as the object stands now.
    Bounds WorldBounds() const { return ComputeWorldShape().aabb; }
    // True while the collider is registered with the physics world (enabled, object active).
    bool InPhysics() const { return m_world != nullptr; }

    // What of a world shape follows from the rotations and scales of the transforms up the
    // chain and the settings alone: while those stay as they were, the shape only needs its new
    // position (see Moved).
    struct RigidParts {
        Vector3 offset;      // the centre turned and scaled by the collider's own transform
        Vector3 capsuleHalf; // capsule: from the midpoint to either end cap's centre
        // A centre off the position on an object whose parent is a root: the centre in the
        // parent's space turned and scaled by the parent, before the parent's position is added.
        // It holds while the collider's own transform stays, so a parent that only moved adds its
        // new position to it.
        Vector3 turned;
        bool centered = false; // the centre is the object's position
        bool turnedKept = false;
    };

    void OnEnable() override;
    void OnDisable() override;

    static constexpr int kMaxShapeSettings = 8;
    // The settings MakeShape reads besides the transforms (centre included), at most
    // kMaxShapeSettings of them; a kept shape is kept while they stay the same. Not virtual: the
    // physics world asks for them for every collider every step.
    int ShapeSettings(float* out) const;

protected:
    // `parts`, when given, receives what Moved needs.
    virtual WorldShape MakeShape(const Transform& transform, RigidParts* parts) const = 0;
    // `shape`, made by MakeShape with `parts`, moved to where the transform stands now, given
    // that no rotation, scale or setting it was made from has changed: the same floats MakeShape
    // would give. `ownMoved`: the collider's own transform changed since `parts` were last used
    // (else only transforms above it did).
    static void Moved(const Transform& transform, RigidParts& parts, bool ownMoved, WorldShape& shape);

    explicit Collider(ShapeKind kind) : m_shapeKind(kind) {}

private:
    friend class PhysicsWorld;

    const ShapeKind m_shapeKind; // the kind MakeShape makes, which says what ShapeSettings reads

    PhysicsWorld* m_world = nullptr;
    int m_slot = -1;       // index in the world's collider list
    uint32_t m_serial = 0; // changes on every registration, so stale contact events are dropped
};

class BoxCollider final : public Collider {
public:
    BoxCollider() : Collider(ShapeKind::Box) {}

    Vector3 size{1.0f, 1.0f, 1.0f}; // full size along the local axes

protected:
    WorldShape MakeShape(const Transform& transform, RigidParts* parts) const override;
};

class SphereCollider final : public Collider {
public:
    SphereCollider() : Collider(ShapeKind::Sphere) {}

    float radius = 0.5f; // scaled by the largest axis of the world scale

protected:
    WorldShape MakeShape(const Transform& transform, RigidParts* parts) const override;
};

// A cylinder with half-sphere caps. `height` is the whole length, caps included (a height below
// twice the radius gives a sphere); `direction` is the local axis: 0 = x, 1 = y (default), 2 = z.
class CapsuleCollider final : public Collider {
public:
    CapsuleCollider() : Collider(ShapeKind::Capsule) {}

    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;

protected:
    WorldShape MakeShape(const Transform& transform, RigidParts* parts) const override;
};

inline int Collider::ShapeSettings(float* out) const {
    out[0] = center.x;
    out[1] = center.y;
    out[2] = center.z;
    switch (m_shapeKind) {
    case ShapeKind::Box: {
        const Vector3& size = static_cast<const BoxCollider&>(*this).size;
        out[3] = size.x;
        out[4] = size.y;
        out[5] = size.z;
        return 6;
    }
    case ShapeKind::Sphere:
        out[3] = static_cast<const SphereCollider&>(*this).radius;
        return 4;
    case ShapeKind::Capsule: {
        const auto& capsule = static_cast<const CapsuleCollider&>(*this);
        out[3] = capsule.radius;
        out[4] = capsule.height;
        out[5] = static_cast<float>(capsule.direction);
        return 6;
    }
    }
    return 3;
}

} // namespace dv
