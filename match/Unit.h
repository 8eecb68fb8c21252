// A crowd leader: the user's (Player) or a rival's (Npc).
//
// A unit owns its visible model (a copy of "Model/" + ModelName under the unit's object), a
// navigation agent on its own object, the path it follows at its own speed, the crowd of members
// that trails it (ChildModelNavs, in join order; its length is the crowd size everywhere) and the
// timed items active on it.
//
// Per frame, in this order (the subclasses call it from their own Update):
//   1. nothing unless Active;
//   2. path following while MoveUpdate is set;
//   3. the user's leader sets the camera rig's distance from its crowd size;
//   4. the crowd: members run at the leader (every 0.005 s); the user's members are pushed apart
//      (every 0.003 s, off-screen members every 0.1 s each);
//   5. at most one item that has run out ends.
//
// Log lines (warnings):
//   "navAgent 없거나 꺼져있따"  a path was asked for without an enabled agent
#pragma once

#include "match/ChildModelInfo.h"
#include "match/CrowdSeparation.h"
#include "match/EffectInfo.h"
#include "match/MatchTypes.h"
#include "match/UseItemInfo.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/core/Vector3.h"
#include "platform/world/NavMeshAgent.h"
#include "platform/world/NavPath.h"

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Unit : public dv::Component {
public:
    // A member, its position and its distance to the leader when a separation pass began.
    struct ChildCenterUpdateInfo {
        dv::Transform* Trn = nullptr;
        float Dis = 0.0f;
        dv::Vector3 Position;
    };

    bool InitDone = false;              // Init has finished (the match's ready routine waits for it)
    bool Active = false;                // takes part in the match; the update does nothing while false
    std::string ModelName = "Model_1";  // template "Model/" + ModelName; Player and Npc set their own
    dv::Ref<dv::GameObject> Model;      // the model copy, a child of the unit's object
    dv::Ref<dv::NavMeshAgent> navAgent; // on the unit's own object, added by SetData
    dv::Ref<dv::Transform> cachedTransform;
    eUnitType UnitType = eUnitType::Player;
    uint8_t TeamId = 0;         // 0 the user, 1-7 the rivals; model layer kTeamLayerBase + TeamId
    dv::NavPath movePath;       // the current path; CalculatePath edits its corners in place
    int32_t movePathIndex = 0;  // corner being approached; ClearPath sets 1 (corner 0 is the start)
    float _MoveSpeed = 3.0f;    // units per second; Player and Npc set 8.3
    float AddMoveSpeed = 0.0f;  // the speed item's bonus (+4 while it runs)
    bool Invincibility = false; // shield on: no member can be taken and the leader is not absorbed
    bool MoveUpdate = false;    // follow the path every frame
    dv::Vector3 TargetMovePos;  // last destination given to CalculatePath, before snapping
    std::string PlayerName;     // shown by the crowd counters; Init sets "Player"
    std::vector<ChildModelInfo*> ChildModelNavs; // the crowd, in join order
    int32_t KillCount = 0;                       // leaders absorbed by this unit this match
    float ChildPosUpdateDelay = 1.0f;            // count-down of the separation step (period 0.003 s)
    float ChildMoveUpdateDelay = 0.01f;          // count-down of the follow step (period 0.005 s)
    dv::Vector3 targetPos;                       // corner steered at, height forced to 0
    std::vector<UseItemInfo> UseItemInfos;       // active items, in start order
    dv::Ref<dv::GameObject> FastMoveEffect;      // the user's speed effect in front of the camera
    // Pooled effect records shown on this unit now, per item type (records of GameInfo's pools).
    std::map<eItemType, std::vector<EffectInfo*>> UseEffectDic;

    // Statistics for match reports, counted since the unit was made; no rule reads them.
    int32_t RecruitCount = 0; // civilians recruited by this crowd
    int32_t TakeCount = 0;    // members taken from other crowds
    int32_t UseItemCount = 0; // UseItem calls

    // The uniform scale of every leader model, crowd member and civilian model.
    static float ModelSize;

    float MoveSpeed() const { return _MoveSpeed + AddMoveSpeed; }
    void MoveSpeed(float value) { _MoveSpeed = value; }

    // args[0]: eUnitType, args[1]: uint8_t team id. Loads the model, adds the agent, InitDone.
    virtual void Init(const std::vector<std::any>& args);
    virtual void LoadModel();
    virtual void SetData();
    void Update() override;

    // Destroys the current model and loads "Model/" + name in its place.
    void ChangeModel(const std::string& name);
    // Match start: Active, Reset, the model's contact record live on its team layer.
    void SetActive();
    // Match reset: kills, items and the model's contact record cleared.
    void Reset();

    // A path toward TargetPos (snapped onto the mesh), pushed off walls and with close corners
    // merged. False, changing nothing, when TargetPos.x is not a number. `end` has no effect.
    bool CalculatePath(const dv::Vector3& TargetPos, bool end = false);
    // Steers the agent at the current corner; false once the path is used up. NextUpdateDelay
    // has no effect.
    bool MoveToPath(float movespeed, float NextUpdateDelay = 0.0f);
    void ClearPath();
    void LookAt(const dv::Vector3& target, float delta);
    // Start's rotation turned toward Dest by delta (clamped to [0, 1]), keeping only the yaw.
    static dv::Quaternion GetYRotation(const dv::Vector3& Dest, const dv::Transform& Start, float delta);
    // Quaternion::Euler(0, rotation.eulerAngles().y, 0), to the last bit, at about half the cost.
    static dv::Quaternion YawRotation(const dv::Quaternion& rotation);
    // A jump: agent off, position set, agent on.
    void SetPosition(const dv::Vector3& newPos);

    // Items last 5 s; using one that runs already adds 5 s to it.
    void UseItem(uint32_t type);
    void StartItem(uint32_t type);
    void EndItem(uint32_t type);

    // The crowd's follow and separation steps, each behind its count-down.
    void ChildUnitUpdate();

private:
    void FollowStep(float deltaTime);
    void SeparationStep(float deltaTime);
    // Takes the first free record of `pool` onto this unit; null when every record is busy.
    EffectInfo* TakeEffect(std::vector<std::unique_ptr<EffectInfo>>& pool, const dv::Vector3& localPosition,
                           const dv::Vector3& localScale);

    // Scratch of the separation step, kept between passes.
    std::vector<ChildCenterUpdateInfo> m_separation;
    std::vector<dv::Vector3> m_points;
    CrowdSeparation m_pushApart;
};
