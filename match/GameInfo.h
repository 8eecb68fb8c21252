// The match driver and the registry of the match's world.
//
// One GameInfo lives on the object "GameInfo" of the game scene; the game state makes it when
// the scene has loaded and calls Init. Every match of a run is played in that scene with that
// one driver, and every other part of the match reaches it through GameInfo::_GameInfo.
//
// It owns the eight leaders (CreateUnits: entry 0 the user's Player, team 0; entries 1-7 the
// Npc rivals, teams 1-7), the crowd-member pools, the marker and effect pools and the sampled
// spawn positions. Everything is made before play and recycled: during a match the only thing
// ever made is one member copy when a pool runs down to its last member.
//
// States: Preparing (Init .. GameReadyDone) -> Ready (ready screen; GameReady) -> Running
// (StartGame; GameReady and GameStart, 120 s) -> Ended (GameEnd: result or failure panel) ->
// ResetGame + GameReadyDone -> Ready again.
//
// Per frame, in this order: drag steering and the match timer while the match runs; the recruit
// effects' expiry; spawn-position sampling (10 tries a frame while fewer than 100 are held).
//
// Log lines (warnings):
//   "왜들어오는거야?"  a contact with a model the match does not hold (context: the object)
#pragma once

#include "match/ChildModelInfo.h"
#include "match/EffectInfo.h"
#include "match/MatchTypes.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Unit;
class Player;
class ModelColliderObj;
class ChildCountUI;
class MainCheckUI;
class GetChildUI;
class ItemPosUI;

class GameInfo : public dv::Component {
public:
    static constexpr float kMatchSeconds = 120.0f;

    // The match driver of the loaded game scene; empty outside it.
    static dv::Ref<GameInfo> _GameInfo;

    float PlayTime = kMatchSeconds;                   // seconds left in the running match
    std::vector<dv::Vector3> StartPoss;               // start positions; entry 0 is the user's leader's
    bool GameReady = false;                           // prepared and on the ready screen, or running
    bool GameStart = false;                           // running
    static uint32_t LoadMapLevel;                     // map number; 1 is "GameScene_1"
    std::vector<dv::Ref<Unit>> CreateUnits;           // the leaders, the user's first
    std::vector<dv::Ref<ChildCountUI>> ChildCountUIs; // crowd counters, entry i for leader i
    std::vector<dv::Ref<MainCheckUI>> MainCheckUIs;   // leader marks, entry i for leader i
    std::vector<dv::Ref<GetChildUI>> GetChildUIs;     // recruit pop-ups
    std::vector<dv::Ref<ItemPosUI>> ItemPosUIs;       // item-box locators
    std::vector<std::unique_ptr<EffectInfo>> Effects; // recruit effects (40)
    std::vector<std::unique_ptr<EffectInfo>> FastMoveEffects; // speed-item effects (10)
    std::vector<std::unique_ptr<EffectInfo>> ShieldEffects;   // shield-item effects (10)
    dv::Vector2 StartTouchPos;                                // where the current drag began; (0, 0): no drag
    std::vector<dv::Vector3> CreatePos; // sampled walkable spawn positions, used up by GetCreatePos
    // Crowd-member pools by model name: taken from the front, returned to the back.
    std::map<std::string, std::vector<ChildModelInfo*>> ModelPools;

    // ---- lifecycle ----
    void Init();
    dv::Routine StartReady();
    void GameReadyDone();
    void StartGame();
    void Update() override;
    void GameEnd(bool Fail);
    void ResetGame();
    void RestartGame();
    void OnDestroy() override;

    // ---- crowds ----
    void CreatePlayer();
    void CreateNpc();
    void CreateEnemy();
    // A new object "unit" with a Player or an Npc, initialised with (type, TeamId).
    static Unit* CreateUnit(eUnitType type, uint8_t TeamId);
    // The next sampled spawn position (with PlayerDisCheck, the first more than 10 units from
    // the user's leader); a random point of the 140 x 140 square around the origin when none.
    dv::Vector3 GetCreatePos(bool PlayerDisCheck);
    // One new pooled member of parent's model.
    void CreateModelInfo(Unit* parent);
    // A member taken from pool `name` and set up for `parent`; the caller adds it to the crowd.
    ChildModelInfo* GetModel(const std::string& name, Unit* parent);
    // Recruitment feedback at Target within 40 units of the user's leader: "+count" and an effect.
    void AddChild(Unit* ParentUnit, dv::GameObject* Target, uint32_t count);
    // Every leader's bonus members, in formation.
    void CreateAddUnit();
    Unit* GetPlayer(uint8_t TeamId);
    uint32_t GetPlayerCount(uint8_t TeamId);

    // ---- encounters ----
    // One encounter between MyModelColliderObj (whose leader is parent) and Col_2; true when one
    // took place. UnitType and Col_1 are not used.
    bool Attack(eUnitType UnitType, Unit* parent, ModelColliderObj* MyModelColliderObj, dv::GameObject* Col_1,
                dv::GameObject* Col_2);

    // ---- helpers for the rest of the match ----
    // The user's leader (CreateUnits[0]) as its class; null before Init.
    Player* UserPlayer() const;
    // Every member record made by the pools, for checks and the developer overlay.
    size_t ModelRecordCount() const { return m_records.size(); }

private:
    void SteerFromTouch();
    void SampleSpawnPositions();
    void ExpireEffects();
    void FillPool(Unit* leader);
    // Back to its pool: hidden or parked, agent and contacts off, layer 0.
    void ReturnToPool(ChildModelInfo* member, bool park);
    // Takes `count` members into P's crowd around `at` (along `forward`, 0.2 to 1 units).
    void GrowCrowd(Unit* P, uint32_t count, const dv::Vector3& at, const dv::Vector3& forward);
    void AskNames(bool updateCounters);
    ChildModelInfo* MakeRecord(dv::GameObject* copy);

    std::vector<std::unique_ptr<ChildModelInfo>> m_records; // every member record, in making order
    dv::Ref<Player> m_player;                               // CreateUnits[0] as its class
    bool m_touchOnUI = false;                               // the current touch came down on a UI touch area
    bool m_namesArrived = false;
    uint64_t m_namesRequest = 0;
};
