#include "platform/world/Visibility.h"

#include "platform/world/BoundsComponent.h"
#include "platform/world/Camera.h"
#include "platform/world/Prefetch.h"

#include <algorithm>
#include <cmath>

namespace dv {

Frustum Frustum::FromMatrix(const Matrix4x4& m) {
    // Gribb and Hartmann: with OpenGL clip space every plane is the last row plus or minus one
    // of the others.
    const Vector4 r0 = m.GetRow(0);
    const Vector4 r1 = m.GetRow(1);
    const Vector4 r2 = m.GetRow(2);
    const Vector4 r3 = m.GetRow(3);
    auto add = [](const Vector4& a, const Vector4& b, float s) {
        return Vector4(a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w + b.w * s);
    };
    Frustum f;
    f.planes = {add(r3, r0, 1.0f),  add(r3, r0, -1.0f), add(r3, r1, 1.0f),
                add(r3, r1, -1.0f), add(r3, r2, 1.0f),  add(r3, r2, -1.0f)};
    return f;
}

bool Frustum::Intersects(const Bounds& box) const {
    for (const Vector4& p : planes) {
        const float distance = p.x * box.center.x + p.y * box.center.y + p.z * box.center.z + p.w;
        const float radius =
            std::fabs(p.x) * box.extents.x + std::fabs(p.y) * box.extents.y + std::fabs(p.z) * box.extents.z;
        if (distance + radius < 0.0f) {
            return false;
        }
    }
    return true;
}

void VisibilitySystem::Add(BoundsComponent& bounds) {
    if (bounds.m_system == this) {
        return;
    }
    bounds.m_system = this;
    bounds.m_visible = false;
    GameObject* object = &bounds.gameObject();
    auto found = m_groupOf.find(object->GetInstanceID());
    if (found == m_groupOf.end()) {
        m_groupOf.emplace(object->GetInstanceID(), m_groups.size());
        m_groups.push_back({object, {&bounds}, false});
    } else {
        m_groups[found->second].members.push_back(&bounds);
    }
}

void VisibilitySystem::Remove(BoundsComponent& bounds) {
    if (bounds.m_system != this) {
        return;
    }
    bounds.m_system = nullptr;
    auto found = m_groupOf.find(bounds.gameObject().GetInstanceID());
    if (found == m_groupOf.end()) {
        return;
    }
    const size_t index = found->second;
    auto& members = m_groups[index].members;
    members.erase(std::remove(members.begin(), members.end(), &bounds), members.end());
    if (!members.empty()) {
        return;
    }
    m_groupOf.erase(found);
    if (index + 1 != m_groups.size()) {
        m_groups[index] = std::move(m_groups.back());
        m_groupOf[m_groups[index].object->GetInstanceID()] = index;
    }
    m_groups.pop_back();
}

void VisibilitySystem::Step(const std::vector<Camera*>& cameras) {
    m_frusta.clear();
    for (const Camera* camera : cameras) {
        if (camera->IsWorldCamera()) {
            m_frusta.push_back(
                Frustum::FromMatrix(camera->ProjectionMatrix() * camera->WorldToCameraMatrix()));
        }
    }
    m_notices.clear();
    // Thousands of objects lie all over the heap and nearly each has one box: their objects (the
    // transform lives inside) and bounds components are asked for a few groups ahead, so that
    // those reads overlap instead of waiting on each in turn.
    const size_t groupCount = m_groups.size();
    for (size_t g = 0; g < groupCount; ++g) {
        if (g + 2 * kPrefetchAhead < groupCount) {
            const Group& ahead = m_groups[g + 2 * kPrefetchAhead];
            __builtin_prefetch(ahead.members.data());
            PrefetchWhole(ahead.object);
        }
        if (g + kPrefetchAhead < groupCount) {
            for (const BoundsComponent* member : m_groups[g + kPrefetchAhead].members) {
                PrefetchWhole(member);
            }
        }
        Group& group = m_groups[g];
        if (!group.object->ActiveInHierarchy()) {
            continue;
        }
        bool visible = false;
        for (BoundsComponent* member : group.members) {
            const Bounds box = member->WorldBounds();
            member->m_visible = std::any_of(m_frusta.begin(), m_frusta.end(),
                                            [&](const Frustum& f) { return f.Intersects(box); });
            visible = visible || member->m_visible;
        }
        if (visible != group.visible) {
            group.visible = visible;
            m_notices.push_back({Ref<GameObject>(group.object), visible});
        }
    }
    // Hooks may show, hide or destroy anything, so the notices are sent after every test.
    for (size_t i = 0; i < m_notices.size(); ++i) {
        GameObject* object = m_notices[i].object.Get();
        const bool visible = m_notices[i].visible;
        if (object == nullptr) {
            continue;
        }
        const auto& components = object->Components();
        for (size_t k = 0; k < components.size(); ++k) {
            if (!object->IsAlive() || !object->ActiveInHierarchy()) {
                break;
            }
            Component* c = components[k].get();
            if (c == nullptr || !c->IsAlive()) {
                continue;
            }
            if (visible) {
                c->OnBecameVisible();
            } else {
                c->OnBecameInvisible();
            }
        }
    }
    m_notices.clear();
}

bool VisibilitySystem::IsVisible(const GameObject& object) const {
    auto found = m_groupOf.find(object.GetInstanceID());
    return found != m_groupOf.end() && m_groups[found->second].visible;
}

} // namespace dv
