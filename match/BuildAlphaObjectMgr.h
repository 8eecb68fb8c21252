// The see-through buildings' registry. Every frame, while a main camera and the match exist, it
// casts one ray from the main camera toward the user's leader, of unlimited length and against
// every collider, and fades each registered building it hits (buildings beyond the leader on the
// same line included).
//
// Only a collider on a registered building's own object can fade anything, so the ray is tested
// against just those colliders (the ones in the physics world, on a building layer), each through
// the physics world's own one-collider ray with the shape it keeps: the same buildings fade as when the ray
// is cast against the whole physics world, without walking every crowd member and civilian. When two
// registered buildings share an object (only the first of them fades), the manager casts against the physics
// world instead.
//
// Most buildings stand nowhere near the ray's line, so each collider's world box is kept, grown by
// a margin far above any rounding, with what it was worked out from (the world matrix stamp of the
// collider's transform and its shape settings): a collider whose grown box the line does not cross
// cannot be hit and is not asked; the others are asked as before, so the same buildings fade.
#pragma once

#include "foundation/Immortal.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"
#include "platform/world/Collider.h"
#include "platform/world/Physics.h"

#include <cstdint>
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
    // A collider's world box, grown, and what it was worked out from.
    struct KeptBox {
        uint64_t stamp = 0; // world matrix stamp of the collider's transform; 0: not worked out yet
        int settingCount = -1;
        float settings[dv::Collider::kMaxShapeSettings] = {};
        bool anywhere = false; // the box is not finite: the line may cross it anywhere
        float lo[3] = {};
        float hi[3] = {};
    };

    // A registered building's colliders, gathered again when its object's components change.
    struct Target {
        size_t componentCount = 0; // the object's component slots when gathered
        bool gathered = false;
        std::vector<dv::Ref<dv::Collider>> colliders;
        std::vector<KeptBox> boxes; // parallel to colliders
    };

    // False when the ray from `origin` along the unit `dir` cannot meet `collider`'s shape; the
    // box is brought up to date first.
    static bool MayReach(const dv::Collider& collider, KeptBox& box, const dv::Vector3& origin,
                         const dv::Vector3& dir);

    // The ray against the registered buildings' own colliders.
    void CastAtBuildings(const dv::Vector3& origin, const dv::Vector3& dir);
    // The ray against the physics world's colliders on the building layers.
    void CastAtWorld(const dv::Vector3& origin, const dv::Vector3& dir);
    static void Fade(BuildAlphaObject& building);
    void Gather(BuildAlphaObject& building, Target& target);

    std::vector<dv::RaycastHit> m_hits; // the ray's hits, kept so a frame allocates nothing
    // The layers the registered buildings lie on: only a building's own collider can answer the
    // ray, so it asks only these (the same hits as every layer, without testing every crowd
    // member and civilian). Buildings keep their layer.
    uint32_t m_buildingLayers = 0;
    std::vector<Target> m_targets; // parallel to BuildAlphaObjects
    bool m_sharedObject = false;   // two registered buildings on one object
    std::vector<dv::Collider*> m_gathered;
    std::vector<BuildAlphaObject*> m_newTargets; // always empty
};
