// Position, rotation and scale of a game object, and its place in the hierarchy.
//
// Local values are stored; world values are computed through the parent chain on request. The
// local-to-world matrix and its inverse are kept between requests until this transform or one
// above it changes (pose, parent), so asking for them again costs nothing; every change marks
// the cached matrices of the transform and of everything below it. The matrix cache is
// main-thread state: the worker pool's loops read world values through positions and rotations
// only. Those are kept too (for transforms with a parent; a root's are its local values): the
// first request after a change works them out through the parent chain, as always, and later
// ones return the same floats. Any thread may fill them; only the main thread drops them, between
// loops, as it is the only one that changes a pose.
// Conventions: y up, left-handed, +z forward, +x right; Euler angles in degrees.
#pragma once

#include "platform/core/Matrix4x4.h"
#include "platform/core/Object.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

namespace dv {

class GameObject;

class alignas(64) Transform final : public Object {
public:
    explicit Transform(GameObject& owner) : m_gameObject(&owner) {}

    GameObject& gameObject() const { return *m_gameObject; }
    const std::string& Name() const override;
    std::string ToString() const override;

    // Hierarchy
    Transform* Parent() const { return m_parent; }
    // Re-parents this transform (nullptr makes it a root). With `worldPositionStays` the world
    // pose is kept and the local values change; without it the local values are kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& Children() const { return m_children; }
    // Finds a descendant by a path of names separated by '/' ("A/B/C"), searching inactive
    // objects too. The first child with a matching name is taken at each step.
    Transform* Find(std::string_view path) const;
    Transform* Root();
    const Transform* Root() const;
    bool IsChildOf(const Transform& ancestor) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();

    // Local pose
    const Vector3& LocalPosition() const { return m_localPosition; }
    void SetLocalPosition(const Vector3& position);
    const Quaternion& LocalRotation() const { return m_localRotation; }
    void SetLocalRotation(const Quaternion& rotation);
    const Vector3& LocalScale() const { return m_localScale; }
    void SetLocalScale(const Vector3& scale);
    Vector3 LocalEulerAngles() const;
    void SetLocalEulerAngles(const Vector3& degrees);

    // World pose
    Vector3 Position() const {
        if (m_parent == nullptr) {
            return m_localPosition;
        }
        // Kept: read in place (the navigation step reads a position right after writing it).
        if ((m_kept.load(std::memory_order_acquire) & kKeptPosition) != 0) {
            return Vector3(std::atomic_ref<float>(m_worldPosition.x).load(std::memory_order_relaxed),
                           std::atomic_ref<float>(m_worldPosition.y).load(std::memory_order_relaxed),
                           std::atomic_ref<float>(m_worldPosition.z).load(std::memory_order_relaxed));
        }
        return KeptPosition();
    }
    void SetPosition(const Vector3& position);
    Quaternion Rotation() const {
        if (m_parent == nullptr) {
            return m_localRotation;
        }
        if ((m_kept.load(std::memory_order_acquire) & kKeptRotation) != 0) {
            return Quaternion(std::atomic_ref<float>(m_worldRotation.x).load(std::memory_order_relaxed),
                              std::atomic_ref<float>(m_worldRotation.y).load(std::memory_order_relaxed),
                              std::atomic_ref<float>(m_worldRotation.z).load(std::memory_order_relaxed),
                              std::atomic_ref<float>(m_worldRotation.w).load(std::memory_order_relaxed));
        }
        return KeptRotation();
    }
    void SetRotation(const Quaternion& rotation);
    Vector3 EulerAngles() const;
    void SetEulerAngles(const Vector3& degrees);
    void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);
    Vector3 LossyScale() const;

    Vector3 Forward() const;
    Vector3 Right() const;
    Vector3 Up() const;
    // Turns the transform so that its forward axis points at `target`.
    void LookAt(const Vector3& target, const Vector3& worldUp = Vector3(0, 1, 0));
    void Translate(const Vector3& delta) { SetPosition(Position() + delta); }

    Matrix4x4 LocalToWorldMatrix() const {
        if (!m_worldValid) {
            BuildWorldMatrix();
        }
        return m_world;
    }
    Matrix4x4 WorldToLocalMatrix() const;
    // A number that changes whenever the local-to-world matrix is built anew (never repeats in
    // a run): what was worked out from the matrix and kept with this number is still right while
    // it is the same. Builds the matrix if it is not cached.
    uint64_t WorldMatrixStamp() const {
        if (!m_worldValid) {
            BuildWorldMatrix();
        }
        return m_worldStamp;
    }
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const;
    Vector3 InverseTransformDirection(const Vector3& world) const;

    // Incremented on every change of the local pose of this transform (not of its parents).
    // World systems compare it to notice positions written by game code.
    uint32_t Version() const { return m_version; }

    // Asks for what WorldMatrixStamp() and LocalToWorldMatrix() read, for passes that read them
    // for thousands of scattered transforms a few items ahead.
    void PrefetchWorldMatrix() const {
        __builtin_prefetch(this);
        __builtin_prefetch(&m_worldStamp);
        __builtin_prefetch(&m_world);
        __builtin_prefetch(reinterpret_cast<const char*>(&m_world + 1) - 1);
    }

private:
    friend class GameObject;
    friend class Engine;
    void DetachFromParent();
    // A change of the local pose or of the parent: a new version, and the cached world matrices
    // of this transform and its descendants are dropped.
    void Changed();
    // As Changed, for a change of the local position alone: the rotation and scale part of the
    // kept local matrix still holds.
    void PositionChanged();
    void DropWorldMatrices();
    void BuildWorldMatrix() const;
    // The world position and rotation of a transform with a parent, from the kept values or worked
    // out through the parent chain (and kept).
    Vector3 KeptPosition() const;
    Quaternion KeptRotation() const;
    Quaternion InverseLocalRotation() const;
    // Notes that this transform keeps something: it and every transform above it then know that
    // a change must walk down to it.
    void MarkKept(uint8_t what) const;

    // Laid out for the passes over thousands of transforms, each a cache miss: the first 64 bytes
    // (the transform is aligned to them) hold what a world position needs, the parent, the local
    // position and the kept world position; the next 64 the rotations and the scale.
    Transform* m_parent = nullptr;
    Vector3 m_localPosition{0, 0, 0};
    // Kept world position and rotation (kKeptPosition, kKeptRotation). kKeptBelow: this transform
    // or one below it keeps one, so a change walks down from here; without it nothing below keeps
    // anything and dropping stops. Filled by plain loads and stores: two threads filling the same
    // transform at once can at worst lose the other's value bit (the value is worked out again
    // later); every store carries kKeptBelow, which is what dropping relies on. The values are
    // read and written through std::atomic_ref, as two threads may write the same floats.
    static constexpr uint8_t kKeptPosition = 1;
    static constexpr uint8_t kKeptRotation = 2;
    static constexpr uint8_t kKeptBelow = 4;
    static constexpr uint8_t kKeptInverseRotation = 8;
    mutable Vector3 m_worldPosition;
    mutable std::atomic<uint8_t> m_kept{0};
    // Cached world matrices. A transform whose matrix is not cached has no descendant with one
    // (a descendant's matrix is built from its parent's), so dropping stops there.
    mutable bool m_worldValid = false;
    mutable bool m_inverseValid = false;
    bool m_hasChildren = false; // !m_children.empty(), which is out of the first 64 bytes
    uint32_t m_version = 0;
    Quaternion m_localRotation{0, 0, 0, 1};
    mutable Quaternion m_worldRotation;
    Vector3 m_localScale{1, 1, 1};
    // Quaternion::Inverse(m_localRotation), kept (kKeptInverseRotation) for InverseTransformPoint:
    // every SetPosition of a child goes through its parent's.
    mutable Quaternion m_inverseLocalRotation;
    // The local matrix (TRS of the local pose), kept while the local pose stays: a child's world
    // matrix is then one product when its parent moves. A new local position is written straight
    // into its translation column, which is what TRS would put there.
    mutable bool m_localValid = false;
    // The local rotation is exactly the identity and the local scale exactly one (kept by
    // Changed): points pass through this level as a sum (see TransformPoint).
    bool m_plain = true;
    GameObject* m_gameObject;
    std::vector<Transform*> m_children;
    mutable uint64_t m_worldStamp = 0;
    mutable Matrix4x4 m_local;
    mutable Matrix4x4 m_world;
    mutable Matrix4x4 m_worldInverse;

public:
    // Change notices for a system that keeps what it worked out from world matrices (the
    // visibility step keeps world boxes): a watched transform appends the watcher's number for
    // it to the watcher's list when its cached world matrix is dropped (it moved, or something
    // above it did) or its object's active state changes, once until the watcher takes the
    // notice. So while a watched transform has no notice pending, its WorldMatrixStamp() and its
    // object's active state are what they were when the notice was last taken. One watcher per
    // transform; main thread only.
    using ChangeList = std::vector<uint32_t>;
    // Starts watching into `list` with the watcher's number `tag` (nullptr: stops). A notice
    // still pending stays in the old list: the watcher takes it out.
    void Watch(ChangeList* list, uint32_t tag) {
        m_watchList = list;
        m_watchTag = tag;
        const uint8_t kept = m_kept.load(std::memory_order_relaxed);
        m_kept.store(list != nullptr ? static_cast<uint8_t>(kept | kWatched)
                                     : static_cast<uint8_t>(kept & ~kWatched),
                     std::memory_order_relaxed);
    }
    uint32_t WatchTag() const { return m_watchTag; }
    bool ChangeNoticed() const { return (m_kept.load(std::memory_order_relaxed) & kNoticed) != 0; }
    void TakeChangeNotice() {
        const uint8_t kept = m_kept.load(std::memory_order_relaxed);
        m_kept.store(static_cast<uint8_t>(kept & ~kNoticed), std::memory_order_relaxed);
    }

private:
    // Two more bits of m_kept, which a drop reads anyway (so an unwatched transform's drop reads
    // nothing more, and a watcher taking a notice touches no other line): watched, and a notice
    // pending. Every store of m_kept keeps them.
    static constexpr uint8_t kWatched = 16;
    static constexpr uint8_t kNoticed = 32;
    void NoticeChange() {
        const uint8_t kept = m_kept.load(std::memory_order_relaxed);
        if ((kept & (kWatched | kNoticed)) == kWatched) {
            m_kept.store(static_cast<uint8_t>(kept | kNoticed), std::memory_order_relaxed);
            m_watchList->push_back(m_watchTag);
        }
    }
    ChangeList* m_watchList = nullptr;
    uint32_t m_watchTag = 0;
};

} // namespace dv
