#include "platform/core/Transform.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

namespace dv {

namespace {
uint64_t g_worldStamps = 0; // world matrices built so far (main thread)

// Kept values go through std::atomic_ref: two threads may fill the same one.
Vector3 LoadKept(Vector3& v) {
    return Vector3(std::atomic_ref<float>(v.x).load(std::memory_order_relaxed),
                   std::atomic_ref<float>(v.y).load(std::memory_order_relaxed),
                   std::atomic_ref<float>(v.z).load(std::memory_order_relaxed));
}

void StoreKept(Vector3& kept, const Vector3& v) {
    std::atomic_ref<float>(kept.x).store(v.x, std::memory_order_relaxed);
    std::atomic_ref<float>(kept.y).store(v.y, std::memory_order_relaxed);
    std::atomic_ref<float>(kept.z).store(v.z, std::memory_order_relaxed);
}

Quaternion LoadKept(Quaternion& q) {
    return Quaternion(std::atomic_ref<float>(q.x).load(std::memory_order_relaxed),
                      std::atomic_ref<float>(q.y).load(std::memory_order_relaxed),
                      std::atomic_ref<float>(q.z).load(std::memory_order_relaxed),
                      std::atomic_ref<float>(q.w).load(std::memory_order_relaxed));
}

void StoreKept(Quaternion& kept, const Quaternion& q) {
    std::atomic_ref<float>(kept.x).store(q.x, std::memory_order_relaxed);
    std::atomic_ref<float>(kept.y).store(q.y, std::memory_order_relaxed);
    std::atomic_ref<float>(kept.z).store(q.z, std::memory_order_relaxed);
    std::atomic_ref<float>(kept.w).store(q.w, std::memory_order_relaxed);
}
} // namespace

const std::string& Transform::Name() const {
    return m_gameObject->Name();
}

std::string Transform::ToString() const {
    return m_gameObject->Name() + " (Transform)";
}

// ---- hierarchy ---------------------------------------------------------------------------------

void Transform::DetachFromParent() {
    if (m_parent != nullptr) {
        auto& siblings = m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        m_parent->m_hasChildren = !siblings.empty();
        m_parent = nullptr;
        DropWorldMatrices();
    }
}

void Transform::Changed() {
    ++m_version;
    m_localValid = false;
    m_plain = m_localRotation.x == 0.0f && m_localRotation.y == 0.0f && m_localRotation.z == 0.0f &&
              m_localRotation.w == 1.0f && m_localScale.x == 1.0f && m_localScale.y == 1.0f &&
              m_localScale.z == 1.0f;
    DropWorldMatrices();
}

void Transform::PositionChanged() {
    ++m_version;
    m_local.m[12] = m_localPosition.x;
    m_local.m[13] = m_localPosition.y;
    m_local.m[14] = m_localPosition.z;
    DropWorldMatrices();
}

void Transform::DropWorldMatrices() {
    const uint8_t kept = m_kept.load(std::memory_order_relaxed);
    if (!m_worldValid && (kept & kKeptBelow) == 0) {
        return; // nothing below has a matrix or a kept pose either
    }
    if (m_worldValid && (kept & kWatched) != 0) {
        NoticeChange();
    }
    m_worldValid = false;
    m_inverseValid = false;
    m_kept.store(m_kept.load(std::memory_order_relaxed) & (kWatched | kNoticed), std::memory_order_relaxed);
    if (m_hasChildren) {
        for (Transform* child : m_children) {
            child->DropWorldMatrices();
        }
    }
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (!IsAlive() || parent == m_parent) {
        return;
    }
    if (parent != nullptr && (!parent->IsAlive() || parent == this || parent->IsChildOf(*this))) {
        return; // would make a cycle
    }
    if (parent != nullptr && parent->m_gameObject->m_destroying) {
        // Its children have been taken down already; one added now would outlive its parent.
        Log::Warning(m_gameObject->Name() + " was not parented under " + parent->Name() +
                         ", which is being destroyed",
                     m_gameObject);
        return;
    }
    Vector3 worldPosition = Position();
    Quaternion worldRotation = Rotation();
    Vector3 worldScale = LossyScale();
    bool survived = m_gameObject->SurvivesLoads();

    DetachFromParent();
    if (parent != nullptr) {
        m_parent = parent;
        parent->m_children.push_back(this);
        parent->m_hasChildren = true;
    } else {
        // A tree taken out of its parent stays where the parent was: among the objects that
        // survive scene loads, or in the scene.
        m_gameObject->m_survivesLoads = survived;
    }
    if (worldPositionStays) {
        if (m_parent != nullptr) {
            m_localPosition = m_parent->InverseTransformPoint(worldPosition);
            m_localRotation = Quaternion::Inverse(m_parent->Rotation()) * worldRotation;
            Vector3 parentScale = m_parent->LossyScale();
            auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
            m_localScale = Vector3(safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                                   safeDiv(worldScale.z, parentScale.z));
        } else {
            m_localPosition = worldPosition;
            m_localRotation = worldRotation;
            m_localScale = worldScale;
        }
    }
    Changed();
    m_gameObject->RefreshActiveInHierarchy();
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) {
        return nullptr;
    }
    return m_children[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty()) {
            continue;
        }
        const Transform* next = nullptr;
        for (Transform* child : current->m_children) {
            if (child->Name() == part) {
                next = child;
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        current = next;
    }
    return const_cast<Transform*>(current);
}

const Transform* Transform::Root() const {
    const Transform* t = this;
    while (t->m_parent != nullptr) {
        t = t->m_parent;
    }
    return t;
}

Transform* Transform::Root() {
    return const_cast<Transform*>(std::as_const(*this).Root());
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t != nullptr; t = t->m_parent) {
        if (t == &ancestor) {
            return true;
        }
    }
    return false;
}

int Transform::GetSiblingIndex() const {
    if (m_parent == nullptr) {
        return 0;
    }
    auto& siblings = m_parent->m_children;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (m_parent == nullptr) {
        return;
    }
    auto& siblings = m_parent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(static_cast<int>(m_parent ? m_parent->m_children.size() : 0));
}

// ---- pose --------------------------------------------------------------------------------------

void Transform::SetLocalPosition(const Vector3& position) {
    m_localPosition = position;
    PositionChanged();
}

void Transform::SetLocalRotation(const Quaternion& rotation) {
    m_localRotation = rotation;
    Changed();
}

void Transform::SetLocalScale(const Vector3& scale) {
    m_localScale = scale;
    Changed();
}

Vector3 Transform::LocalEulerAngles() const {
    return m_localRotation.eulerAngles();
}

void Transform::SetLocalEulerAngles(const Vector3& degrees) {
    SetLocalRotation(Quaternion::Euler(degrees));
}

void Transform::BuildWorldMatrix() const {
    if (!m_localValid) {
        m_local = Matrix4x4::TRS(m_localPosition, m_localRotation, m_localScale);
        m_localValid = true;
    }
    if (m_parent != nullptr) {
        if (!m_parent->m_worldValid) {
            m_parent->BuildWorldMatrix();
        }
        // Both affine: m_local is a TRS matrix, a world matrix a product of them.
        m_world = m_parent->m_world.MultiplyAffine(m_local);
    } else {
        m_world = m_local;
    }
    m_worldValid = true;
    m_worldStamp = ++g_worldStamps;
}

Matrix4x4 Transform::WorldToLocalMatrix() const {
    if (!m_inverseValid) {
        m_worldInverse = LocalToWorldMatrix().Inverse();
        m_inverseValid = true;
    }
    return m_worldInverse;
}

void Transform::MarkKept(uint8_t what) const {
    // Acquire and release throughout: a store that copies another thread's value bit then also
    // hands on that thread's values to whoever reads the bit.
    const uint8_t own = m_kept.load(std::memory_order_acquire);
    m_kept.store(static_cast<uint8_t>(own | what | kKeptBelow), std::memory_order_release);
    for (const Transform* t = m_parent; t != nullptr; t = t->m_parent) {
        const uint8_t kept = t->m_kept.load(std::memory_order_acquire);
        if ((kept & kKeptBelow) != 0) {
            break; // and so is everything above it
        }
        t->m_kept.store(static_cast<uint8_t>(kept | kKeptBelow), std::memory_order_release);
    }
}

Vector3 Transform::KeptPosition() const {
    if ((m_kept.load(std::memory_order_acquire) & kKeptPosition) != 0) {
        return LoadKept(m_worldPosition);
    }
    const Vector3 p = m_parent->TransformPoint(m_localPosition);
    StoreKept(m_worldPosition, p);
    MarkKept(kKeptPosition);
    return p;
}

void Transform::SetPosition(const Vector3& position) {
    m_localPosition = m_parent != nullptr ? m_parent->InverseTransformPoint(position) : position;
    PositionChanged();
    // Under a root without rotation or scale (a spawner's civilians) the world position comes
    // back as three sums: kept now, the very floats the next Position() would work out and keep
    // (the navigation step reads it right after the write).
    if (m_parent != nullptr && m_parent->m_plain && m_parent->m_parent == nullptr) {
        StoreKept(m_worldPosition, m_parent->TransformPoint(m_localPosition));
        MarkKept(kKeptPosition);
    }
}

Quaternion Transform::KeptRotation() const {
    if ((m_kept.load(std::memory_order_acquire) & kKeptRotation) != 0) {
        return LoadKept(m_worldRotation);
    }
    Quaternion q = m_localRotation;
    for (const Transform* t = m_parent; t != nullptr; t = t->m_parent) {
        q = t->m_localRotation * q;
    }
    StoreKept(m_worldRotation, q);
    MarkKept(kKeptRotation);
    return q;
}

void Transform::SetRotation(const Quaternion& rotation) {
    m_localRotation = m_parent != nullptr ? Quaternion::Inverse(m_parent->Rotation()) * rotation : rotation;
    Changed();
}

Vector3 Transform::EulerAngles() const {
    return Rotation().eulerAngles();
}

void Transform::SetEulerAngles(const Vector3& degrees) {
    SetRotation(Quaternion::Euler(degrees));
}

void Transform::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
    // SetPosition and then SetRotation, with one drop of what this transform and those below it
    // keep (the parent's values, which both read, do not depend on this transform's).
    if (m_parent != nullptr) {
        m_localPosition = m_parent->InverseTransformPoint(position);
        m_localRotation = Quaternion::Inverse(m_parent->Rotation()) * rotation;
    } else {
        m_localPosition = position;
        m_localRotation = rotation;
    }
    ++m_version; // one version for each of the two changes
    Changed();
}

Vector3 Transform::LossyScale() const {
    Vector3 s = m_localScale;
    for (const Transform* t = m_parent; t != nullptr; t = t->m_parent) {
        s = Vector3(s.x * t->m_localScale.x, s.y * t->m_localScale.y, s.z * t->m_localScale.z);
    }
    return s;
}

Vector3 Transform::Forward() const {
    return Rotation() * Vector3::forward;
}
Vector3 Transform::Right() const {
    return Rotation() * Vector3::right;
}
Vector3 Transform::Up() const {
    return Rotation() * Vector3::up;
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    Vector3 direction = target - Position();
    if (direction.SqrMagnitude() < 1e-12f) {
        return;
    }
    SetRotation(Quaternion::LookRotation(direction, worldUp));
}

namespace {

// Through a level without rotation or scale (Transform::m_plain), a point that is finite comes
// out of the general product as it went in, save the sign of a zero: the scale's products are
// exact, and with the rotation's axis all zeros and w one, v + t*w + Cross(axis, t) adds only
// zeros to v. Added to the position, such a zero's sign is lost unless the position's
// coordinate is zero too. So where no coordinate is zero in both, the general result is the sum,
// to the last bit; otherwise (and for infinities and NaNs) the general product is taken.
bool PlainSum(const Vector3& v, const Vector3& position, Vector3& out) {
    constexpr float kMax = std::numeric_limits<float>::max();
    const bool finite = std::fabs(v.x) <= kMax && std::fabs(v.y) <= kMax && std::fabs(v.z) <= kMax;
    const bool signed0 = (v.x == 0.0f && position.x == 0.0f) || (v.y == 0.0f && position.y == 0.0f) ||
                         (v.z == 0.0f && position.z == 0.0f);
    if (!finite || signed0) {
        return false;
    }
    out = Vector3(v.x + position.x, v.y + position.y, v.z + position.z);
    return true;
}

// As PlainSum, the other way: the general inverse (the inverse rotation's axis is zeros too, and
// division by one is exact) gives the difference itself where none of its coordinates is zero.
bool PlainDifference(const Vector3& v, const Vector3& position, Vector3& out) {
    constexpr float kMax = std::numeric_limits<float>::max();
    const Vector3 d(v.x - position.x, v.y - position.y, v.z - position.z);
    if (!(std::fabs(d.x) <= kMax && std::fabs(d.y) <= kMax && std::fabs(d.z) <= kMax) || d.x == 0.0f ||
        d.y == 0.0f || d.z == 0.0f) {
        return false;
    }
    out = d;
    return true;
}

} // namespace

Vector3 Transform::TransformPoint(const Vector3& local) const {
    Vector3 p;
    if (!m_plain || !PlainSum(local, m_localPosition, p)) {
        Vector3 scaled(local.x * m_localScale.x, local.y * m_localScale.y, local.z * m_localScale.z);
        p = m_localRotation * scaled + m_localPosition;
    }
    return m_parent != nullptr ? m_parent->TransformPoint(p) : p;
}

Quaternion Transform::InverseLocalRotation() const {
    if ((m_kept.load(std::memory_order_acquire) & kKeptInverseRotation) != 0) {
        return LoadKept(m_inverseLocalRotation);
    }
    const Quaternion q = Quaternion::Inverse(m_localRotation);
    StoreKept(m_inverseLocalRotation, q);
    MarkKept(kKeptInverseRotation);
    return q;
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    Vector3 p = m_parent != nullptr ? m_parent->InverseTransformPoint(world) : world;
    Vector3 plain;
    if (m_plain && PlainDifference(p, m_localPosition, plain)) {
        return plain;
    }
    Vector3 unrotated = InverseLocalRotation() * (p - m_localPosition);
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return Vector3(safeDiv(unrotated.x, m_localScale.x), safeDiv(unrotated.y, m_localScale.y),
                   safeDiv(unrotated.z, m_localScale.z));
}

Vector3 Transform::TransformDirection(const Vector3& local) const {
    return Rotation() * local;
}

Vector3 Transform::InverseTransformDirection(const Vector3& world) const {
    return Quaternion::Inverse(Rotation()) * world;
}

} // namespace dv
