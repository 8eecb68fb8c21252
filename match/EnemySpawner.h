// A civilian spawner of the game scene. Its children are its road points, in walking order:
// point 0 is where a route is entered, points 1 to last form a loop that is walked round and
// round (0, 1, ..., last, 1, 2, ..., last, 1, ...). At least two are needed.
//
// The spawner receives its records from EnemySpawnerMgr (Spawn), puts them on the street one at
// a time from a routine that never ends (one step, then 1 or 2 s), walks them every 0.2 s
// (velocity 4 toward the next road point, each on its own lane beside the route), takes one back
// when a leader recruits it (AddSpawnList) and puts it out again later. Before the match starts
// it keeps only 30% of its capacity on the street.
//
// Scene fields: CreateEnemyCount (capacity before the 0.7 scale; default 20).
#pragma once

#include "match/EnemyInfo.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/Transform.h"

#include <cstdint>
#include <vector>

class EnemySpawner : public dv::Component {
public:
    // Capacity. Scaled once at creation to trunc(value x 0.7), so 20 becomes 14.
    uint32_t CreateEnemyCount = 20;
    std::vector<dv::Ref<dv::Transform>> Roads; // the children, in child order (hidden)
    std::vector<EnemyInfo*> SpawnEnemys;       // on the street, in spawn order
    std::vector<EnemyInfo*> CreateEnemyReadys; // waiting to go out, first in first out
    float UpdateDealy = 0.1f;                  // count-down of the walking step (period 0.2 s)

    // Creation: road points from the children, registration with the manager, the capacity
    // scaled, the spawn routine started.
    void Awake() override;
    // Walking, every 0.2 s while the match is prepared or running.
    void Update() override;

    // Takes a record into the waiting queue unless the spawner is full. Accepted: true.
    bool Spawn(EnemyInfo* info);
    // A recruited civilian leaves the street and waits to go out again.
    void AddSpawnList(EnemyInfo* info);
    // Match reset: every civilian on the street goes back to the waiting queue.
    void ResetEnemy();

    // One spawn step, then a wait of 1 or 2 s, for as long as the spawner exists.
    dv::Routine SpawnUpdate();

    // Walking speed of civilians, units per second.
    static constexpr float kWalkSpeed = 4.0f;
    // Where parked civilians wait, far outside the city.
    static constexpr float kParkedAt = 9999.0f;

private:
    // Puts the first waiting record on the street (the spawn step's body).
    void SpawnNext();
    // Parks a record that leaves the street (recruited or reset).
    static void Park(EnemyInfo& info);

    // A road point's world position and right axis, worked out again only when its world
    // matrix stamp moves (the point or something above it changed): every civilian walking to
    // the point reads them each step.
    struct RoadPoint {
        dv::Vector3 position;
        dv::Vector3 right;
        uint64_t stamp = 0; // the point's world matrix stamp these were taken at; 0: never
    };
    // The entry of Roads[index], brought up to date.
    const RoadPoint& RoadPointAt(size_t index);
    std::vector<RoadPoint> m_roadPoints; // parallel to Roads
};
