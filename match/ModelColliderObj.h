// The contact component on every model of the match (a leader's model, a crowd member, a
// civilian) and the record of what the model is and whom it belongs to.
//
// When its trigger touches another collider it asks the match driver (GameInfo::Attack) whether
// the touch is an encounter. Every 0.3 s it switches a member's or a civilian's renderers off
// while the model is out of every camera's view; leaders' models are never switched.
//
// The 0.3 s count-downs of the hundreds of live models are kept by ModelColliderObjMgr, which
// counts them all down in one update instead of one update per model, on the frames each model's
// own update would have run: from the frame it is started on, while it is switched on, except on
// a frame it was switched on during the updates themselves. (A model switched off during the
// updates by a component that comes before the manager is not counted that frame; the only such
// switches are the UI's button presses, and the UI camera that delivers them comes before every
// model, as it came before every model's own update.)
//
// Log lines (warnings, kept as written):
//   "부모가없어?"  a model with no leader tried to start an encounter (context: the model)
#pragma once

#include "foundation/Immortal.h"
#include "match/MatchTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

#include <cstdint>
#include <vector>

class Unit;
class ModelColliderObjMgr;
struct EnemyInfo;
struct ChildModelInfo;

class ModelColliderObj : public dv::Component {
public:
    eUnitType UnitType = eUnitType::Player;    // Player or Npc on a leader's model, Child, Enemy
    dv::Ref<Unit> Parent;                      // the model's leader (the leader itself for its model)
    bool Active = false;                       // takes part in encounters
    EnemyInfo* _EnemyInfo = nullptr;           // the civilian's record, on a civilian
    ChildModelInfo* _ChildModelInfo = nullptr; // the member's record, on a crowd member
    dv::Ref<dv::Transform> cachedTransform;    // the model's own transform
    float Delay = 0.0f;                        // game time before which encounters are ignored
    bool Hide = false;                         // out of every camera's view

    void Init(eUnitType _UnitType, Unit* _Parent);

    // Notes that the engine has started it: it counts down from this frame's updates on.
    void Start() override;
    // Switched on and off: joins and leaves the manager's count-downs.
    void OnEnable() override;
    void OnDisable() override;
    // Seconds to the next renderer update (0.3 s at first; held while switched off).
    float UpdateDelay() const;
    void OnTriggerEnter(dv::Collider& other) override;
    void OnBecameVisible() override;
    void OnBecameInvisible() override;

    // The component on `model`, added when the template did not carry one.
    static ModelColliderObj* Ensure(dv::GameObject& model);

    static constexpr float kRendererPeriod = 0.3f;

private:
    friend class ModelColliderObjMgr;
    // The count-down has run out: switches the renderers to !Hide.
    void SwitchRenderers();
    // The count-down while switched off; the manager keeps it while the model is live.
    float m_updateDelay = kRendererPeriod;
    bool m_started = false;                 // its Start has run
    dv::Ref<ModelColliderObjMgr> m_manager; // the manager counting it down while it is live
    int m_slot = -1;                        // its place in the manager's list; -1 outside it
};

// The renderer count-downs of every live ModelColliderObj, in the order they were switched on
// (the order the engine would have updated them in).
class ModelColliderObjMgr : public Immortal<ModelColliderObjMgr> {
public:
    void Init() override;
    void OnDestroy() override;
    void Update() override;

    void Join(ModelColliderObj& model);
    void Leave(ModelColliderObj& model);
    void Started(ModelColliderObj& model);
    float UpdateDelay(const ModelColliderObj& model) const;
    // Advanced just before every update pass: models switched on since are not counted down in it.
    uint64_t Pass() const { return m_pass; }
    size_t LiveCount() const { return m_models.size() - m_holes; }

private:
    // The live models' count-downs, one array per field, so that a frame reads the dense list of
    // count-downs four at a time and touches a model only when its count-down runs out. The
    // order is the one the models were switched on in.
    std::vector<ModelColliderObj*> m_models; // null where a model has left, until the next update
    std::vector<float> m_delays;
    // All bits set while the model's count-down runs (its model is live and has started).
    std::vector<int32_t> m_counted;
    // m_pass when it was switched on; never decreasing along the list, as models are added at the
    // end and the pass number only grows.
    std::vector<uint64_t> m_liveSince;
    size_t m_holes = 0;
    uint64_t m_pass = 1;
    int m_stage = 0; // the callback that advances m_pass
};
