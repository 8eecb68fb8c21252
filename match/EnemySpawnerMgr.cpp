/*
 * Makes a stock of civilian records as large as the registered spawners' summed capacity, then
 * deals them out from the front of the stock, one spawner after another. A spawner must register
 * before the routine first runs, because the capacities are summed only then. Each record stays in
 * m_records at a fixed address while plain pointers to it move between the lists, so recruiting or
 * resetting a civilian frees and makes nothing here.
 */
#include "match/EnemySpawnerMgr.h"

#include "foundation/ResourceMgr.h"
#include "match/EnemySpawner.h"
#include "match/GameInfo.h"
#include "match/ModelColliderObj.h"
#include "match/Unit.h"
#include "platform/assets/Template.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"

#include <string>

namespace {

// The creation routine hands the records out once the match has sampled this many walkable
// spawn positions.
constexpr size_t kSpawnPositionsNeeded = 50;

constexpr float kAgentRadius = 0.6f;
constexpr float kAgentHeight = 1.0f;
constexpr int kAgentPriority = 50;
constexpr size_t kRivals = 7;

} // namespace

void EnemySpawnerMgr::AddObject(EnemySpawner* spawner) {
    if (spawner != nullptr) {
        EnemySpawners.emplace_back(spawner);
    }
}

void EnemySpawnerMgr::StartSpawn() {
    // Stopping the earlier routine first keeps two of them from dealing out of the same
    // CreateEnemys.
    StopRoutine(std::string_view(kRoutineName));
    StartRoutine(CreateEnemyUpdate(), kRoutineName);
}

dv::Routine EnemySpawnerMgr::CreateEnemyUpdate() {
    if (FirestEnter) {
        // A later start skips the making and deals out whatever records are still left in
        // CreateEnemys.
        FirestEnter = false;
        MaxEnemyCount = 0;
        for (const auto& spawner : EnemySpawners) {
            if (spawner) {
                // Three spawners with a capacity of 14 each give 42 records.
                MaxEnemyCount += spawner->CreateEnemyCount;
            }
        }
        m_records.reserve(MaxEnemyCount);
        CreateEnemys.reserve(MaxEnemyCount);
        TotlaSpawnEnemys.reserve(MaxEnemyCount);
        for (uint32_t i = 0; i < MaxEnemyCount; ++i) {
            // A failed record is left out rather than stored as null, so the hand-out can use
            // every entry unchecked.
            if (EnemyInfo* info = CreateRecord()) {
                CreateEnemys.push_back(info);
            }
        }
    }
    // The wait also covers the time before a match exists, since _GameInfo is set in
    // GameInfo::Init.
    while (!GameInfo::_GameInfo || GameInfo::_GameInfo->CreatePos.size() < kSpawnPositionsNeeded) {
        const dv::NextFrame nextFrame; // named: GCC 12 destroys co_await temporaries twice
        co_await nextFrame;
    }
    for (const auto& spawner : EnemySpawners) {
        if (!spawner) {
            continue;
        }
        for (uint32_t j = 0; j < spawner->CreateEnemyCount && !CreateEnemys.empty(); ++j) {
            EnemyInfo* info = CreateEnemys.front();
            // A refused record stays at the front and is offered again, at first to this spawner
            // until its turns run out and then to the next one. Nothing is lost by a refusal.
            if (spawner->Spawn(info)) {
                TotlaSpawnEnemys.push_back(info);
                CreateEnemys.erase(CreateEnemys.begin());
            }
        }
    }
    if (!CreateEnemys.empty()) {
        dv::Log::Info("남은 몬스터 " + std::to_string(CreateEnemys.size()), this);
    }
}

EnemyInfo* EnemySpawnerMgr::CreateRecord() {
    const char* path = kModelPaths[dv::Random::Range(0, 4)];
    const dv::Resource* original = ResourceMgr::Load(path);
    // The models hang under the manager, so they live as long as the records do.
    dv::GameObject* model = original != nullptr ? dv::Instantiate(*original, &transform()) : nullptr;
    if (model == nullptr) {
        dv::Log::Error(std::string("EnemySpawnerMgr: no civilian template at \"") + path +
                           "\"; one civilian fewer",
                       this);
        return nullptr;
    }
    auto record = std::make_unique<EnemyInfo>();
    EnemyInfo* info = record.get();
    info->Active = false;
    info->MeSelectUnits.reserve(kRivals); // choosing a civilian never allocates during play
    info->Model = model;
    info->Trn = &model->transform();
    info->Trn->SetLocalPosition(dv::Vector3(1.0f, 1.0f, 1.0f));
    info->Trn->SetLocalScale(dv::Vector3::one * Unit::ModelSize);
    info->Trn->SetLocalRotation(dv::Quaternion::identity);

    info->ColliderObj = ModelColliderObj::Ensure(*model);
    if (info->ColliderObj) {
        info->ColliderObj->Init(eUnitType::Enemy, nullptr);
    }
    model->GetComponentsInChildren(info->Renderer, true);
    model->GetComponentsInChildren(info->MeshRenderer, true);

    // Made switched off, so the agent is never placed at the creation spot.
    auto agent = std::make_unique<dv::NavMeshAgent>();
    agent->radius = kAgentRadius;
    agent->height = kAgentHeight;
    agent->obstacleAvoidanceType = dv::ObstacleAvoidanceType::LowQuality;
    agent->avoidancePriority = kAgentPriority;
    agent->SetEnabled(false);
    info->navAgent = static_cast<dv::NavMeshAgent*>(model->AddComponent(std::move(agent)));

    info->Trn->SetLocalPosition(
        dv::Vector3(EnemySpawner::kParkedAt, EnemySpawner::kParkedAt, EnemySpawner::kParkedAt));
    // Moving the unique_ptr does not move the EnemyInfo itself, so info stays valid here and when
    // m_records grows.
    m_records.push_back(std::move(record));
    return info;
}

bool EnemySpawnerMgr::EnemyDieSpawn(dv::GameObject* Enemy) {
    if (Enemy == nullptr) {
        return false;
    }
    for (const auto& spawner : EnemySpawners) {
        if (!spawner) {
            continue;
        }
        for (EnemyInfo* info : spawner->SpawnEnemys) {
            if (info->Model.Get() == Enemy) {
                // The return must follow at once: AddSpawnList takes the record off the list that
                // this loop is walking.
                spawner->AddSpawnList(info);
                return true;
            }
        }
    }
    return false;
}

void EnemySpawnerMgr::ResetEnemy() {
    for (const auto& spawner : EnemySpawners) {
        if (spawner) {
            spawner->ResetEnemy();
        }
    }
}
