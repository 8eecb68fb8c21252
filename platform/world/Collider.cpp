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

Pose PoseOf(const Transform& t, const Vector3& localCenter) {
    Pose p;
    p.rotation = t.Rotation();
    const Vector3 s = t.LossyScale();
    p.scale = Vector3(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z));
    p.center = localCenter == Vector3::zero ? t.Position() : t.TransformPoint(localCenter);
    return p;
}

Vector3 Axis(const Quaternion& q, int i) {
    return q * Vector3(i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f);
}

} // namespace

WorldShape Collider::ComputeWorldShape() const {
    return MakeShape(transform());
}

void Collider::OnEnable() {
    PhysicsWorld::Current().Add(*this);
}

void Collider::OnDisable() {
    if (m_world != nullptr) {
        m_world->Remove(*this);
    }
}

WorldShape BoxCollider::MakeShape(const Transform& t) const {
    const Pose p = PoseOf(t, center);
    const Vector3 axes[3] = {Axis(p.rotation, 0), Axis(p.rotation, 1), Axis(p.rotation, 2)};
    const Vector3 half(std::fabs(size.x) * 0.5f * p.scale.x, std::fabs(size.y) * 0.5f * p.scale.y,
                       std::fabs(size.z) * 0.5f * p.scale.z);
    return WorldShape::Box(p.center, axes, half);
}

WorldShape SphereCollider::MakeShape(const Transform& t) const {
    // A sphere needs no rotation.
    const Vector3 s = t.LossyScale();
    const float scale = std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
    const Vector3 c = center == Vector3::zero ? t.Position() : t.TransformPoint(center);
    return WorldShape::Sphere(c, std::fabs(radius) * scale);
}

WorldShape CapsuleCollider::MakeShape(const Transform& t) const {
    const Pose p = PoseOf(t, center);
    const int axis = std::clamp(direction, 0, 2);
    const float radialScale = std::max(p.scale[(axis + 1) % 3], p.scale[(axis + 2) % 3]);
    const float worldRadius = std::fabs(radius) * radialScale;
    const float worldHeight = std::fabs(height) * p.scale[axis];
    const float half = std::max(0.0f, worldHeight * 0.5f - worldRadius);
    const Vector3 dir = Axis(p.rotation, axis);
    return WorldShape::Capsule(p.center - dir * half, p.center + dir * half, worldRadius);
}

int BoxCollider::ShapeSettings(float* out) const {
    const float v[] = {center.x, center.y, center.z, size.x, size.y, size.z};
    std::copy(std::begin(v), std::end(v), out);
    return static_cast<int>(std::size(v));
}

int SphereCollider::ShapeSettings(float* out) const {
    const float v[] = {center.x, center.y, center.z, radius};
    std::copy(std::begin(v), std::end(v), out);
    return static_cast<int>(std::size(v));
}

int CapsuleCollider::ShapeSettings(float* out) const {
    const float v[] = {center.x, center.y, center.z, radius, height, static_cast<float>(direction)};
    std::copy(std::begin(v), std::end(v), out);
    return static_cast<int>(std::size(v));
}

} // namespace dv
