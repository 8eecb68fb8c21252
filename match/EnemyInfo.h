// One civilian: a record, not a component. The model it drives is a copy of one of the civilian
// templates with its own navigation agent and contact component; the record is made once per run
// by EnemySpawnerMgr, handed to one spawner and never destroyed or made again.
//
// Life of a record: created and parked (EnemySpawnerMgr::CreateEnemys) -> accepted by a spawner
// (EnemySpawner::CreateEnemyReadys) -> on the street (EnemySpawner::SpawnEnemys, Active) ->
// recruited or reset (parked at (9999, 9999, 9999), waiting again) -> on the street again, ...
//
// A rival that hunts the user's leader keeps a record of its own with UnitType Player as its
// target (Npc::TargetEnemy); such a record belongs to no spawner.
#pragma once

#include "match/MatchTypes.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/world/NavMeshAgent.h"
#include "platform/world/Renderer.h"

#include <vector>

class ModelColliderObj;
class Unit;

struct EnemyInfo {
    bool Active = false;                // on the street
    dv::Ref<dv::GameObject> Model;      // the model; recruitment finds the civilian by this object
    dv::Ref<dv::Transform> Trn;         // the model's transform
    dv::Ref<dv::NavMeshAgent> navAgent; // radius 0.6, height 1, priority 50; off while parked
    // Rivals that chose this civilian as their target; emptied each time it goes on the street.
    std::vector<dv::Ref<Unit>> MeSelectUnits;
    dv::Ref<dv::Transform> TargetMovePos;  // the road point walked to; empty: road point 0 next
    float TargetPosAddValue = 0.0f;        // sideways lane offset, one of -6, -4, -2, 0, 2, 4
    dv::Ref<ModelColliderObj> ColliderObj; // the model's contact component, type Enemy, no parent
    eUnitType UnitType = eUnitType::Child; // Player on a rival's chase marker, else never changed
    // Every renderer under the model, for the off-screen culling of the contact component. The
    // model owns them; they live as long as it does.
    std::vector<dv::SkinnedMeshRenderer*> Renderer;
    std::vector<dv::MeshRenderer*> MeshRenderer;
};
