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
        if (building && &building->gameObject() == &obj->gameObject()) {
            m_sharedObject = true;
        }
    }
    BuildAlphaObjects.emplace_back(obj);
    m_targets.emplace_back();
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
    building.CoolTime = BuildAlphaObject::kCoolTime;
    building.SetAlpha(true);
}

void BuildAlphaObjectMgr::CastAtWorld(const dv::Vector3& origin, const dv::Vector3& dir) {
    dv::PhysicsWorld::Current().RaycastAll(origin, dir, dv::Mathf::kInfinity, m_buildingLayers, m_hits);
    for (const dv::RaycastHit& hit : m_hits) {
        if (hit.collider == nullptr) {
            continue;
        }
        if (BuildAlphaObject* building = GetBuildObj(&hit.collider->gameObject())) {
            Fade(*building);
        }
    }
}

int BuildAlphaObjectMgr::KindOf(const dv::Collider& collider) {
    if (dynamic_cast<const dv::BoxCollider*>(&collider) != nullptr) {
        return kBox;
    }
    if (dynamic_cast<const dv::SphereCollider*>(&collider) != nullptr) {
        return kSphere;
    }
    if (dynamic_cast<const dv::CapsuleCollider*>(&collider) != nullptr) {
        return kCapsule;
    }
    return kOther;
}

BuildAlphaObjectMgr::ShapeInputs BuildAlphaObjectMgr::InputsOf(const dv::Collider& collider, int kind) {
    const dv::Vector3& c = collider.center;
    switch (kind) {
    case kBox: {
        const auto& box = static_cast<const dv::BoxCollider&>(collider);
        return {{c.x, c.y, c.z, box.size.x, box.size.y, box.size.z}};
    }
    case kSphere:
        return {{c.x, c.y, c.z, static_cast<const dv::SphereCollider&>(collider).radius}};
    case kCapsule: {
        const auto& capsule = static_cast<const dv::CapsuleCollider&>(collider);
        return {{c.x, c.y, c.z, capsule.radius, capsule.height, static_cast<float>(capsule.direction)}};
    }
    default:
        return {};
    }
}

void BuildAlphaObjectMgr::Gather(BuildAlphaObject& building, Target& target) {
    const dv::GameObject& object = building.gameObject();
    m_gathered.clear();
    object.GetComponents<dv::Collider>(m_gathered);
    target.shapes.clear();
    for (dv::Collider* collider : m_gathered) {
        KeptShape kept;
        kept.collider = collider;
        kept.kind = KindOf(*collider);
        target.shapes.push_back(std::move(kept));
    }
    target.componentCount = object.Components().size();
    target.gathered = true;
}

void BuildAlphaObjectMgr::CastAtBuildings(const dv::Vector3& origin, const dv::Vector3& direction) {
    // The physics world's ray normalises the direction it is given and turns these away.
    const dv::Vector3 dir = direction.Normalized();
    if (dir == dv::Vector3::zero || !std::isfinite(origin.x) || !std::isfinite(origin.y) ||
        !std::isfinite(origin.z)) {
        return;
    }
    for (size_t i = 0; i < BuildAlphaObjects.size(); ++i) {
        BuildAlphaObject* building = BuildAlphaObjects[i].Get();
        if (building == nullptr) {
            continue;
        }
        const dv::GameObject& object = building->gameObject();
        const int layer = object.Layer();
        if (layer < 0 || layer >= dv::Layers::kCount || (m_buildingLayers & (1u << layer)) == 0) {
            continue;
        }
        Target& target = m_targets[i];
        bool current = target.gathered && target.componentCount == object.Components().size();
        for (size_t k = 0; current && k < target.shapes.size(); ++k) {
            current = static_cast<bool>(target.shapes[k].collider);
        }
        if (!current) {
            Gather(*building, target);
        }
        for (KeptShape& kept : target.shapes) {
            const dv::Collider& collider = *kept.collider;
            if (!collider.InPhysics()) {
                continue;
            }
            const uint64_t stamp = collider.transform().WorldMatrixStamp();
            // Compared bit for bit, as the physics world compares the settings of its kept shapes.
            const ShapeInputs inputs = InputsOf(collider, kept.kind);
            if (kept.kind == kOther || stamp != kept.stamp ||
                std::memcmp(&inputs, &kept.inputs, sizeof inputs) != 0) {
                kept.shape = collider.ComputeWorldShape();
                kept.stamp = stamp;
                kept.inputs = inputs;
            }
            if (dv::RayCastShape(kept.shape, origin, dir, dv::Mathf::kInfinity)) {
                Fade(*building);
                break;
            }
        }
    }
}

BuildAlphaObject* BuildAlphaObjectMgr::GetBuildObj(const dv::GameObject* obj) const {
    for (const auto& building : BuildAlphaObjects) {
        if (building && &building->gameObject() == obj) {
            return building.Get();
        }
    }
    return nullptr;
}
