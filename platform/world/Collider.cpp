#include "platform/world/Collider.h"

#include "platform/core/GameObject.h"
#include "platform/world/Physics.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace dv {

namespace {

// The world pose of a shape's centre. Two thousand colliders are posed every physics step, so
// this walks the parent chain with quaternions instead of building matrices.
struct Pose {
    Vector3 center;
    Quaternion rotation;
    Vector3 scale; // absolute world scale per local axis
};

// The world position of the local point `local`, worked out as Transform::TransformPoint does
// (the object's position itself when `local` is zero), with the first step of the chain, the
// point turned and scaled by the object's own transform, kept in `parts`.
Vector3 CenterOf(const Transform& t, const Vector3& local, Collider::RigidParts& parts) {
    parts.centered = local == Vector3::zero;
    parts.turnedKept = false;
    if (parts.centered) {
        return t.Position();
    }
    const Vector3& s = t.LocalScale();
    parts.offset = t.LocalRotation() * Vector3(local.x * s.x, local.y * s.y, local.z * s.z);
    const Vector3 p = parts.offset + t.LocalPosition();
    return t.Parent() != nullptr ? t.Parent()->TransformPoint(p) : p;
}

// The same point from kept parts whose rotation and scale still hold. Under a root parent, the
// two steps of the parent's TransformPoint (turn and scale, then add its position) are taken
// here, and the first one is kept while the collider's own transform stays: the parent's
// rotation and scale hold as well, so only the position is added again.
Vector3 CenterOf(const Transform& t, Collider::RigidParts& parts, bool ownMoved) {
    if (parts.centered) {
        return t.Position();
    }
    const Transform* parent = t.Parent();
    if (parent == nullptr) {
        return parts.offset + t.LocalPosition();
    }
    if (parent->Parent() != nullptr) {
        return parent->TransformPoint(parts.offset + t.LocalPosition());
    }
    if (ownMoved || !parts.turnedKept) {
        const Vector3 p = parts.offset + t.LocalPosition();
        const Vector3& s = parent->LocalScale();
        parts.turned = parent->LocalRotation() * Vector3(p.x * s.x, p.y * s.y, p.z * s.z);
        parts.turnedKept = true;
    }
    return parts.turned + parent->LocalPosition();
}

Pose PoseOf(const Transform& t, const Vector3& localCenter, Collider::RigidParts& parts) {
    Pose p;
    p.rotation = t.Rotation();
    const Vector3 s = t.LossyScale();
    p.scale = Vector3(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z));
    p.center = CenterOf(t, localCenter, parts);
    return p;
}

Vector3 Axis(const Quaternion& q, int i) {
    return q * Vector3(i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f);
}

} // namespace

WorldShape Collider::ComputeWorldShape() const {
    return MakeShape(transform(), nullptr);
}

void Collider::OnEnable() {
    PhysicsWorld::Current().Add(*this);
}

void Collider::OnDisable() {
    if (m_world != nullptr) {
        m_world->Remove(*this);
    }
}

void Collider::Moved(const Transform& t, RigidParts& parts, bool ownMoved, WorldShape& shape) {
    const Vector3 c = CenterOf(t, parts, ownMoved);
    switch (shape.kind) {
    case ShapeKind::Sphere:
        shape.PlaceSphere(c);
        break;
    case ShapeKind::Capsule:
        shape.PlaceCapsule(c - parts.capsuleHalf, c + parts.capsuleHalf);
        break;
    case ShapeKind::Box:
        shape.PlaceBox(c);
        break;
    }
}

WorldShape BoxCollider::MakeShape(const Transform& t, RigidParts* parts) const {
    RigidParts own;
    const Pose p = PoseOf(t, center, parts != nullptr ? *parts : own);
    const Vector3 axes[3] = {Axis(p.rotation, 0), Axis(p.rotation, 1), Axis(p.rotation, 2)};
    const Vector3 half(std::fabs(size.x) * 0.5f * p.scale.x, std::fabs(size.y) * 0.5f * p.scale.y,
                       std::fabs(size.z) * 0.5f * p.scale.z);
    return WorldShape::Box(p.center, axes, half);
}

WorldShape SphereCollider::MakeShape(const Transform& t, RigidParts* parts) const {
    // A sphere needs no rotation.
    RigidParts own;
    const Vector3 s = t.LossyScale();
    const float scale = std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
    const Vector3 c = CenterOf(t, center, parts != nullptr ? *parts : own);
    return WorldShape::Sphere(c, std::fabs(radius) * scale);
}

WorldShape CapsuleCollider::MakeShape(const Transform& t, RigidParts* parts) const {
    RigidParts own;
    RigidParts& kept = parts != nullptr ? *parts : own;
    const Pose p = PoseOf(t, center, kept);
    const int axis = std::clamp(direction, 0, 2);
    const float radialScale = std::max(p.scale[(axis + 1) % 3], p.scale[(axis + 2) % 3]);
    const float worldRadius = std::fabs(radius) * radialScale;
    const float worldHeight = std::fabs(height) * p.scale[axis];
    const float half = std::max(0.0f, worldHeight * 0.5f - worldRadius);
    kept.capsuleHalf = Axis(p.rotation, axis) * half;
    return WorldShape::Capsule(p.center - kept.capsuleHalf, p.center + kept.capsuleHalf, worldRadius);
}

} // namespace dv
