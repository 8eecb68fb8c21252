/*
 * Fades the buildings on the line from the main camera through the match's first unit. Update
 * starts the cast in SetRay, which takes one of two routes: CastAtBuildings asks the registered
 * buildings' own colliders, while CastAtWorld asks the physics world and maps its hits back
 * through GetBuildObj. Both end in Fade. AddObject grows the registry and the cached targets
 * together, because CastAtBuildings pairs them by index.
 */
#include "match/BuildAlphaObjectMgr.h"

#include "match/BuildAlphaObject.h"
#include "match/GameInfo.h"
#include "match/Unit.h"
#include "platform/core/Layers.h"
#include "platform/core/Mathf.h"
#include "platform/world/Camera.h"
#include "platform/world/Collider.h"

#include <cmath>
#include <cstring>

void BuildAlphaObjectMgr::AddObject(BuildAlphaObject* obj) {
    if (obj == nullptr) {
        return;
    }
    for (const auto& building : BuildAlphaObjects) {
        // Objects are compared by address, so two components on one object count as shared. The
        // flag is not cleared again, so later casts keep to the world route.
        if (building && &building->gameObject() == &obj->gameObject()) {
            m_sharedObject = true;
        }
    }
    BuildAlphaObjects.emplace_back(obj);
    m_targets.emplace_back();
    // One bit per layer: a building on layer 9 adds 512 to the mask, and a second one there
    // changes nothing.
    m_buildingLayers |= 1u << obj->gameObject().Layer();
}

void BuildAlphaObjectMgr::Update() {
    if (dv::Camera::Main() == nullptr || !GameInfo::_GameInfo) {
        return;
    }
    m_newTargets.clear();
    SetRay(dv::Vector3::zero, m_newTargets);
}

void BuildAlphaObjectMgr::SetRay(const dv::Vector3& Center, std::vector<BuildAlphaObject*>& NewTargets) {
    (void)NewTargets;
    const dv::Camera* camera = dv::Camera::Main();
    if (camera == nullptr || !GameInfo::_GameInfo || GameInfo::_GameInfo->CreateUnits.empty()) {
        return;
    }
    const Unit* user = GameInfo::_GameInfo->CreateUnits[0].Get();
    if (user == nullptr) {
        return;
    }
    const dv::Vector3 origin = camera->transform().Position() + Center;
    const dv::Vector3 dir = (user->transform().Position() - origin).Normalized();
    // Not cut at the leader: buildings beyond it on the same line fade too.
    if (m_sharedObject) {
        CastAtWorld(origin, dir);
    } else {
        CastAtBuildings(origin, dir);
    }
}

void BuildAlphaObjectMgr::Fade(BuildAlphaObject& building) {
    // The time is assigned, not added, so hits in successive frames restart it in full instead of
    // piling up.
    building.CoolTime = BuildAlphaObject::kCoolTime;
    building.SetAlpha(true);
}

void BuildAlphaObjectMgr::CastAtWorld(const dv::Vector3& origin, const dv::Vector3& dir) {
    dv::PhysicsWorld::Current().RaycastAll(origin, dir, dv::Mathf::kInfinity, m_buildingLayers, m_hits);
    for (const dv::RaycastHit& hit : m_hits) {
        if (hit.collider == nullptr) {
            continue;
        }
        // A hit on a child's collider, or on an unregistered object of the same layer, finds no
        // building and is ignored.
        if (BuildAlphaObject* building = GetBuildObj(&hit.collider->gameObject())) {
            Fade(*building);
        }
    }
}

void BuildAlphaObjectMgr::Gather(BuildAlphaObject& building, Target& target) {
    const dv::GameObject& object = building.gameObject();
    m_gathered.clear();
    object.GetComponents<dv::Collider>(m_gathered);
    target.colliders.assign(m_gathered.begin(), m_gathered.end());
    // Fresh boxes make MayReach work out each one again, since the old ones belong to the previous
    // collider list.
    target.boxes.assign(target.colliders.size(), KeptBox{});
    target.componentCount = object.Components().size();
    target.gathered = true;
}

void BuildAlphaObjectMgr::CastAtBuildings(const dv::Vector3& origin, const dv::Vector3& dir) {
    const dv::PhysicsWorld& physics = dv::PhysicsWorld::Current();
    dv::RaycastHit hit;
    for (size_t i = 0; i < BuildAlphaObjects.size(); ++i) {
        BuildAlphaObject* building = BuildAlphaObjects[i].Get();
        if (building == nullptr) {
            // An empty entry is skipped, not erased: erasing it would shift the indexes shared
            // with m_targets.
            continue;
        }
        const dv::GameObject& object = building->gameObject();
        const int layer = object.Layer();
        // The range is tested before the shift, which is undefined for a negative count. A
        // building since moved to a layer outside the mask is passed over, as in the world cast.
        if (layer < 0 || layer >= dv::Layers::kCount || (m_buildingLayers & (1u << layer)) == 0) {
            continue;
        }
        Target& target = m_targets[i];
        // An equal component count alone would miss a collider swapped for another component, so
        // each kept reference must also still be set.
        bool current = target.gathered && target.componentCount == object.Components().size();
        for (size_t k = 0; current && k < target.colliders.size(); ++k) {
            current = static_cast<bool>(target.colliders[k]);
        }
        if (!current) {
            Gather(*building, target);
        }
        for (size_t k = 0; k < target.colliders.size(); ++k) {
            const dv::Collider& collider = *target.colliders[k];
            if (!MayReach(collider, target.boxes[k], origin, dir)) {
                continue;
            }
            // The physics world keeps each collider's shape, so a still building is not posed again.
            if (physics.Raycast(collider, origin, dir, dv::Mathf::kInfinity, hit)) {
                Fade(*building);
                break;
            }
        }
    }
}

bool BuildAlphaObjectMgr::MayReach(const dv::Collider& collider, KeptBox& box, const dv::Vector3& origin,
                                   const dv::Vector3& dir) {
    const uint64_t stamp = collider.transform().WorldMatrixStamp();
    float settings[dv::Collider::kMaxShapeSettings] = {};
    const int settingCount = collider.ShapeSettings(settings);
    // Setting slots beyond the count stay zero from the initializer above, so the whole array can
    // be compared byte by byte.
    if (stamp != box.stamp || settingCount != box.settingCount ||
        std::memcmp(settings, box.settings, sizeof settings) != 0) {
        const dv::Bounds bounds = collider.WorldBounds();
        box.anywhere = false;
        for (int i = 0; i < 3; ++i) {
            const float c = bounds.center[i];
            const float e = bounds.extents[i];
            // Twice the physics world's own margin on its boxes, and a hundredth more.
            const float margin = 0.01f + 2e-3f * (1.0f + std::fabs(c) + e);
            // With center 100 and extent 10 the margin is 0.01 + 0.002 x 111 = 0.232, so this axis
            // runs from 89.768 to 110.232.
            box.lo[i] = c - e - margin;
            box.hi[i] = c + e + margin;
            box.anywhere = box.anywhere || !std::isfinite(box.lo[i]) || !std::isfinite(box.hi[i]);
        }
        box.stamp = stamp;
        box.settingCount = settingCount;
        std::memcpy(box.settings, settings, sizeof settings);
    }
    // A box that is not finite can rule nothing out, so the physics ray decides.
    return box.anywhere || dv::RayMayMeetBox(box.lo, box.hi, origin, dir, dv::Mathf::kInfinity);
}

BuildAlphaObject* BuildAlphaObjectMgr::GetBuildObj(const dv::GameObject* obj) const {
    for (const auto& building : BuildAlphaObjects) {
        if (building && &building->gameObject() == obj) {
            return building.Get();
        }
    }
    return nullptr;
}
