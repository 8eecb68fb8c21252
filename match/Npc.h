// A rival leader (teams 1-7). Ten times a second it takes one decision, in this order: keep
// fleeing; now and then look around for a threat (a bigger crowd close by: flee) or a prey (the
// user's leader with a smaller crowd close by: chase it); head for the chosen item box; chase the
// chosen civilian; choose anew (an item box, a civilian near it, or a random walkable place).
// How bold it is follows the user's rank: at higher ranks it hunts the user more often, goes for
// item boxes more often and aims at the nearest civilian rather than a random near one.
//
// Timers: UpdateDelay runs on the frame time. Every other timer below is decreased only on a
// decision tick, and then by that one frame's time, so they run slower than real time by
// 0.1 s / frame time (at 60 frames a second a flight of 2 lasts 12 s). The game's difficulty was
// tuned with these slow timers; they are kept.
#pragma once

#include "match/EnemyInfo.h"
#include "match/ItemBoxInfo.h"
#include "match/Unit.h"
#include "platform/core/Vector3.h"

#include <cstdint>
#include <vector>

class Npc : public Unit {
public:
    struct SelectEnemyData {
        EnemyInfo* Target = nullptr;
        float Dis = 0.0f;
    };
    struct SelectUnitData {
        Unit* Target = nullptr;
        float Dis = 0.0f;
    };

    static constexpr float kDecisionPeriod = 0.1f;
    static constexpr float kTargetRepathPeriod = 0.2f;
    static constexpr float kThreatCheckPeriod = 0.8f;
    static constexpr float kFlightTime = 2.0f;
    static constexpr float kAfterFlightCheck = 3.0f;
    static constexpr float kSenseDistance = 20.0f; // threats and prey are looked for this close
    static constexpr float kRepathDistance = 2.0f; // a destination that moved less keeps its path
    static constexpr float kFleeAhead = 10.0f;

    EnemyInfo* TargetEnemy = nullptr;         // the chosen civilian, or the chase marker
    ItemBoxInfo* TargetItemBoxInfo = nullptr; // the chosen item box
    dv::Vector3 RandomPos;                    // wander destination; zero: none
    float ChangeDelay = 0.0f;                 // time left on the current civilian
    float UpdateDelay = 0.0f;                 // count-down of the decision tick (period 0.1 s)
    float TargetMovePosUpdateDelay = 0.0f;    // count-down to the next path toward the target
    float RunningAwayCheckTime = 0.0f;        // count-down to the next threat check
    float RunningAwayTime = 0.0f;             // flight left
    dv::Vector3 RunningAwayLook;              // unit flight direction

    // Model "TT_zombie_M_0" + (team + 1) (numbers 02 to 08), speed 8.3, then Unit::Init.
    void Init(const std::vector<std::any>& args) override;
    // The Unit update, then a decision tick every 0.1 s while active.
    void Update() override;

    // The user's rank from the saved experience.
    static uint32_t UserRank();

private:
    void DecisionTick(float deltaTime);
    // Steps of the tick; each returns true when the tick ends there.
    bool KeepFleeing(float deltaTime);
    bool CheckThreats(float deltaTime);
    bool FollowItemBox();
    bool FollowTarget(float deltaTime);
    void ChooseAnew();
    void Wander();
    // Starts hunting `user` with the chase marker.
    void StartChase(Unit& user);
    // Drops this rival from `info`'s chooser list.
    void Unselect(EnemyInfo& info);
    // Asks for a path to `destination` unless the last one asked for lies within 2 of it.
    void RepathIfMoved(const dv::Vector3& destination);

    // The marker a chase of the user's leader keeps in TargetEnemy; one per rival, reused.
    EnemyInfo m_chaseMarker;
    std::vector<SelectEnemyData> m_enemyCandidates; // scratch of a new choice, kept
    std::vector<SelectUnitData> m_unitCandidates;   // scratch of a threat check, kept
};
