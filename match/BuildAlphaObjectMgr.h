// The see-through buildings' registry. Every frame, while a main camera and the match exist, it
// casts one ray from the main camera toward the user's leader, of unlimited length and against
// every collider, and fades each registered building it hits (buildings beyond the leader on the
// same line included).
#pragma once

#include "foundation/Immortal.h"
#include "platform/core/GameObject.h"
#include "platform/core/Vector3.h"
#include "platform/world/Physics.h"

#include <vector>

class BuildAlphaObject;

class BuildAlphaObjectMgr : public Immortal<BuildAlphaObjectMgr> {
public:
    std::vector<dv::Ref<BuildAlphaObject>> BuildAlphaObjects; // in registration order

    void AddObject(BuildAlphaObject* obj);
    // Casts the ray from the main camera's position + Center toward the user's leader and fades
    // what it hits. NewTargets is not used.
    void SetRay(const dv::Vector3& Center, std::vector<BuildAlphaObject*>& NewTargets);
    // The first registered building whose own object is `obj`, or nullptr.
    BuildAlphaObject* GetBuildObj(const dv::GameObject* obj) const;

    void Update() override;

private:
    std::vector<dv::RaycastHit> m_hits; // the ray's hits, kept so a frame allocates nothing
    // The layers the registered buildings lie on: only a building's own collider can answer the
    // ray, so it asks only these (the same hits as every layer, without testing every crowd
    // member and civilian). Buildings keep their layer.
    uint32_t m_buildingLayers = 0;
    std::vector<BuildAlphaObject*> m_newTargets; // always empty
};
