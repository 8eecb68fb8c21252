// The contact component on every model of the match (a leader's model, a crowd member, a
// civilian) and the record of what the model is and whom it belongs to.
//
// When its trigger touches another collider it asks the match driver (GameInfo::Attack) whether
// the touch is an encounter. Every 0.3 s it switches a member's or a civilian's renderers off
// while the model is out of every camera's view; leaders' models are never switched.
//
// Log lines (warnings, kept as written):
//   "부모가없어?"  a model with no leader tried to start an encounter (context: the model)
#pragma once

#include "match/MatchTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

class Unit;
struct EnemyInfo;
struct ChildModelInfo;

class ModelColliderObj : public dv::Component {
public:
    // First, so that it shares the component's first cache line with what the engine's update
    // pass reads anyway: thousands of these count down every frame and do nothing else.
    float UpdateDelay = 0.3f;                  // seconds to the next renderer update
    eUnitType UnitType = eUnitType::Player;    // Player or Npc on a leader's model, Child, Enemy
    dv::Ref<Unit> Parent;                      // the model's leader (the leader itself for its model)
    bool Active = false;                       // takes part in encounters
    EnemyInfo* _EnemyInfo = nullptr;           // the civilian's record, on a civilian
    ChildModelInfo* _ChildModelInfo = nullptr; // the member's record, on a crowd member
    dv::Ref<dv::Transform> cachedTransform;    // the model's own transform
    float Delay = 0.0f;                        // game time before which encounters are ignored
    bool Hide = false;                         // out of every camera's view

    void Init(eUnitType _UnitType, Unit* _Parent);

    void Update() override;
    void OnTriggerEnter(dv::Collider& other) override;
    void OnBecameVisible() override;
    void OnBecameInvisible() override;

    // The component on `model`, added when the template did not carry one.
    static ModelColliderObj* Ensure(dv::GameObject& model);
};
