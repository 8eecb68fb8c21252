// The civilians' manager: makes every civilian record once per run and hands them out to the
// spawners of the game scene, takes back the civilians that leaders recruit and resets the
// spawners between matches. The rival AI scans TotlaSpawnEnemys to choose its targets.
//
// The records themselves are owned here for the whole run; every list (here, in the spawners,
// in a rival's target) holds plain pointers to them.
#pragma once

#include "foundation/Immortal.h"
#include "match/EnemyInfo.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

#include <cstdint>
#include <memory>
#include <vector>

class EnemySpawner;

class EnemySpawnerMgr : public Immortal<EnemySpawnerMgr> {
public:
    std::vector<dv::Ref<EnemySpawner>> EnemySpawners; // in registration order
    std::vector<EnemyInfo*> CreateEnemys;             // made, not yet accepted by a spawner
    std::vector<EnemyInfo*> TotlaSpawnEnemys;         // every record accepted: all civilians
    bool FirestEnter = true;                          // the records have not been made yet
    uint32_t MaxEnemyCount = 343; // replaced at the first start by the spawners' capacities

    // The civilian templates; each record takes one of them at random.
    static constexpr const char* kModelPaths[4] = {"Model/F_police", "Model/F_civilian_06",
                                                   "Model/F_civilian_11", "Model/F_civilian_13"};
    static constexpr const char* kRoutineName = "CreateEnemyUpdate";

    void AddObject(EnemySpawner* spawner);
    // (Re)starts the creation routine. Called once per run, when the match is set up.
    void StartSpawn();
    // A leader recruited the civilian whose model is `Enemy`: it leaves the street and waits at
    // its spawner. False (and nothing changes) when no spawner has it on its street.
    bool EnemyDieSpawn(dv::GameObject* Enemy);
    // Match reset: every spawner, in registration order.
    void ResetEnemy();

    // Makes the records on its first run, waits for 50 spawn positions, then hands the records
    // out to the spawners in registration order.
    dv::Routine CreateEnemyUpdate();

private:
    // One record: its model, contact component, renderers and parked, disabled agent.
    EnemyInfo* CreateRecord();

    std::vector<std::unique_ptr<EnemyInfo>> m_records; // every record made, for the whole run
};
