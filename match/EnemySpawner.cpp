#include "match/EnemySpawner.h"

#include "match/EnemySpawnerMgr.h"
#include "match/GameInfo.h"
#include "match/ModelColliderObj.h"
#include "match/Unit.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"

#include <algorithm>

namespace {

constexpr float kCapacityScale = 0.7f;
// Before the match starts a spawner keeps only this share of its capacity on the street.
constexpr float kShareBeforeStart = 0.3f;
constexpr float kWalkPeriod = 0.2f;
// A civilian this close to its lane point turns to the next road point.
constexpr float kReachDistance = 4.0f;
constexpr float kTurnRate = 40.0f;

} // namespace

void EnemySpawner::Awake() {
    dv::Transform& self = transform();
    for (dv::Transform* road : self.Children()) {
        Roads.emplace_back(road);
    }
    for (const auto& road : Roads) {
        road->gameObject().SetActive(false);
    }
    if (Roads.size() < 2) {
        dv::Log::Warning("EnemySpawner needs at least two road points; its civilians stay off the street",
                         this);
    }
    if (EnemySpawnerMgr* manager = EnemySpawnerMgr::instance()) { // none while the application quits
        manager->AddObject(this);
    }
    // Float arithmetic on purpose: the scene's capacities are tuned against trunc(count x 0.7f).
    CreateEnemyCount = static_cast<uint32_t>(static_cast<float>(CreateEnemyCount) * kCapacityScale);
    SpawnEnemys.reserve(CreateEnemyCount);
    CreateEnemyReadys.reserve(CreateEnemyCount);
    StartRoutine(SpawnUpdate(), "SpawnUpdate");
}

dv::Routine EnemySpawner::SpawnUpdate() {
    for (;;) {
        const bool started = GameInfo::_GameInfo && GameInfo::_GameInfo->GameStart;
        if (!CreateEnemyReadys.empty() &&
            (started || static_cast<float>(SpawnEnemys.size()) <
                            static_cast<float>(CreateEnemyCount) * kShareBeforeStart)) {
            SpawnNext();
        }
        // A named wait: GCC 12 destroys temporaries of a co_await expression twice.
        const dv::WaitForSeconds wait(dv::Random::Range(1, 3));
        co_await wait;
    }
}

void EnemySpawner::SpawnNext() {
    if (Roads.size() < 2) {
        return;
    }
    EnemyInfo* info = CreateEnemyReadys.front();
    CreateEnemyReadys.erase(CreateEnemyReadys.begin());
    info->Active = true;
    if (info->navAgent) {
        info->navAgent->SetEnabled(false);
    }
    info->TargetPosAddValue = 2.0f * static_cast<float>(dv::Random::Range(-3, 3));
    if (info->Model) {
        info->Model->SetLayer(kCivilianLayer);
    }
    // The last road point is never a spawn point.
    const int b = dv::Random::Range(0, static_cast<int>(Roads.size()) - 1);
    const dv::Transform* road = Roads[static_cast<size_t>(b)].Get();
    if (info->Trn && road != nullptr) {
        info->Trn->SetPosition(road->Position() + road->Right() * info->TargetPosAddValue);
    }
    if (info->navAgent) {
        info->navAgent->SetEnabled(true);
    }
    if (info->ColliderObj) {
        info->ColliderObj->SetEnabled(true);
        info->ColliderObj->Active = true;
    }
    info->MeSelectUnits.clear();
    SpawnEnemys.push_back(info);
}

void EnemySpawner::Update() {
    if (!GameInfo::_GameInfo || !GameInfo::_GameInfo->GameReady) {
        return;
    }
    const float dt = dv::Time::DeltaTime();
    UpdateDealy -= dt;
    if (UpdateDealy > 0.0f) {
        return;
    }
    UpdateDealy = kWalkPeriod;
    if (m_roadPoints.size() != Roads.size()) {
        m_roadPoints.assign(Roads.size(), RoadPoint{});
    }
    for (EnemyInfo* info : SpawnEnemys) {
        if (!info->Model || !info->Model->ActiveInHierarchy() || !info->Trn) {
            continue;
        }
        if (!info->TargetMovePos) {
            info->TargetMovePos = Roads.empty() ? dv::Ref<dv::Transform>() : Roads[0];
            continue;
        }
        const dv::Transform* road = info->TargetMovePos.Get();
        size_t at = 0;
        while (at < Roads.size() && Roads[at].Get() != road) {
            ++at;
        }
        RoadPoint outside; // a target that is not one of this spawner's points is read directly
        if (at == Roads.size()) {
            outside.position = road->Position();
            outside.right = road->Right();
        }
        const RoadPoint& point = at < Roads.size() ? RoadPointAt(at) : outside;
        // Each civilian keeps to its own lane beside the route, but faces the road point itself.
        const dv::Vector3 aim = point.position + point.right * info->TargetPosAddValue;
        const dv::Vector3 dir = aim - info->Trn->Position();
        if (info->navAgent) {
            info->navAgent->SetVelocity(dir.Normalized() * kWalkSpeed);
        }
        info->Trn->SetRotation(Unit::GetYRotation(point.position, *info->Trn, dt * kTurnRate));
        if (dir.Magnitude() < kReachDistance) {
            // Road point 0 only leads into the loop of points 1 to last.
            const size_t next = (at == Roads.size() || at + 1 == Roads.size()) ? 1 : at + 1;
            info->TargetMovePos = Roads[std::min(next, Roads.size() - 1)];
        }
    }
}

const EnemySpawner::RoadPoint& EnemySpawner::RoadPointAt(size_t index) {
    RoadPoint& point = m_roadPoints[index];
    const dv::Transform& road = *Roads[index];
    const uint64_t stamp = road.WorldMatrixStamp();
    if (point.stamp != stamp) {
        point.position = road.Position();
        point.right = road.Right();
        point.stamp = stamp;
    }
    return point;
}

bool EnemySpawner::Spawn(EnemyInfo* info) {
    if (info == nullptr || SpawnEnemys.size() + CreateEnemyReadys.size() >= CreateEnemyCount) {
        return false;
    }
    CreateEnemyReadys.push_back(info);
    return true;
}

void EnemySpawner::Park(EnemyInfo& info) {
    info.Active = false;
    if (info.navAgent) {
        info.navAgent->SetEnabled(false);
    }
    if (info.ColliderObj) {
        info.ColliderObj->SetEnabled(false);
        info.ColliderObj->Active = false;
        info.ColliderObj->_EnemyInfo = &info;
    }
    if (info.Trn) {
        info.Trn->SetPosition(dv::Vector3(kParkedAt, kParkedAt, kParkedAt));
    }
    if (info.Model) {
        info.Model->SetLayer(0);
    }
}

void EnemySpawner::AddSpawnList(EnemyInfo* info) {
    if (info == nullptr) {
        return;
    }
    Park(*info);
    info->TargetMovePos = nullptr;
    const auto it = std::find(SpawnEnemys.begin(), SpawnEnemys.end(), info);
    if (it != SpawnEnemys.end()) {
        SpawnEnemys.erase(it);
    }
    CreateEnemyReadys.push_back(info);
}

void EnemySpawner::ResetEnemy() {
    // TargetMovePos is kept: a civilian put out again heads for the road point it last walked to.
    for (EnemyInfo* info : SpawnEnemys) {
        Park(*info);
        CreateEnemyReadys.push_back(info);
    }
    SpawnEnemys.clear();
}
