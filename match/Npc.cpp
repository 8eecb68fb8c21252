/*
 * Steers a rival leader through one decision tick at a time. Update runs the base update each
 * frame and, when its count-down ends, hands over to a chain of steps in which the first one that
 * returns true ends the tick; a new goal is chosen only when none does. The steps share their goal
 * through TargetEnemy, TargetItemBoxInfo and the flight fields, so a goal set in one tick is
 * walked toward from the next. The user's rank picks the thresholds that the random draws are
 * compared with.
 */
#include "match/Npc.h"

#include "data/LowDataMgr.h"
#include "data/UserDataMgr.h"
#include "match/EnemySpawnerMgr.h"
#include "match/GameInfo.h"
#include "match/ItemBoxMgr.h"
#include "platform/core/FrameProfiler.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"

#include <algorithm>
#include <string>

namespace {

constexpr float kMoveSpeed = 8.3f;
constexpr float kWanderArrival = 3.0f;
constexpr int kForcedFlightCheck = 1000;  // above any draw: the threat check becomes a flight check
constexpr size_t kCandidateReserve = 512; // more than the city's civilians, so a choice never allocates

// Threat checks at or below this draw hunt for prey; above it, look for danger.
int ChaseThreshold(uint32_t rank) {
    // Tested from the highest rank down, so the first match wins: rank 12 gives 400, and draws of
    // 401 to 999 hunt.
    if (rank >= 20) {
        return 200;
    }
    if (rank >= 15) {
        return 300;
    }
    if (rank >= 11) {
        return 400;
    }
    if (rank >= 8) {
        return 500;
    }
    if (rank >= 5) {
        return 600;
    }
    return 700;
}

// An idle rival goes for an item box when a draw from 0 to 999 lies above this.
int ItemThreshold(uint32_t rank) {
    if (rank >= 8) {
        return 150;
    }
    if (rank >= 5) {
        return 300;
    }
    if (rank >= 3) {
        return 500;
    }
    return 700;
}

// How many of the nearest civilians a rival picks among (the farthest of them never).
size_t ChoicePool(uint32_t rank) {
    if (rank >= 7) {
        return 2;
    }
    if (rank >= 3) {
        return 3;
    }
    return 5;
}

// Reads the team id from the second argument. any_cast matches the exact type only, so a byte and
// an int are tried in turn; anything else gives team 0.
uint8_t TeamFrom(const std::vector<std::any>& args) {
    if (args.size() > 1) {
        if (const auto* team = std::any_cast<uint8_t>(&args[1])) {
            return *team;
        }
        if (const auto* team = std::any_cast<int>(&args[1])) {
            return static_cast<uint8_t>(*team);
        }
    }
    return 0;
}

} // namespace

void Npc::Init(const std::vector<std::any>& args) {
    const int number = TeamFrom(args) + 1;
    // The padding zero is part of the prefix: team 3 gives number 4 and "TT_zombie_M_04", while a
    // number of 10 or more takes the prefix without it.
    ModelName = (number <= 9 ? "TT_zombie_M_0" : "TT_zombie_M_") + std::to_string(number);
    _MoveSpeed = kMoveSpeed;
    m_enemyCandidates.reserve(kCandidateReserve);
    m_unitCandidates.reserve(8);
    Unit::Init(args);
}

uint32_t Npc::UserRank() {
    const LowDataMgr* data = LowDataMgr::instance();
    const UserDataMgr* profile = UserDataMgr::instance();
    // Without either manager the rank is 1, which falls into the lowest tier of each table above.
    return data != nullptr && profile != nullptr ? data->GetRank(profile->MyUserDataInfo.Exp) : 1;
}

void Npc::Update() {
    Unit::Update();
    if (!Active || !GameInfo::_GameInfo) {
        return;
    }
    const float dt = dv::Time::DeltaTime();
    UpdateDelay -= dt;
    if (UpdateDelay > 0.0f) {
        return;
    }
    // Set before the tick, because FollowTarget may put it back to 0 to get another tick on the
    // next frame. The overshoot is dropped: with frames of 0.03 s a tick comes on every fourth
    // frame, 0.12 s apart.
    UpdateDelay = kDecisionPeriod;
    dv::FrameProfiler::Scope profile("AI");
    DecisionTick(dt);
}

void Npc::DecisionTick(float deltaTime) {
    // The order is the priority, and a step that is not reached does not run its timers: the
    // threat check's count-down stands still during a flight.
    if (KeepFleeing(deltaTime) || CheckThreats(deltaTime) || FollowItemBox() || FollowTarget(deltaTime)) {
        return;
    }
    ChooseAnew();
}

void Npc::RepathIfMoved(const dv::Vector3& destination) {
    if (dv::Vector3::Distance(TargetMovePos, destination) > kRepathDistance) {
        CalculatePath(destination);
    }
}

bool Npc::KeepFleeing(float deltaTime) {
    // Also runs down below zero when there is no flight; CheckThreats overwrites it when one
    // starts.
    RunningAwayTime -= deltaTime;
    if (RunningAwayTime <= 0.0f) {
        return false;
    }
    MoveUpdate = true;
    // The heading stays fixed for the whole flight, but the destination moves along with the
    // rival, so a new path is needed after roughly each 2 units run.
    RepathIfMoved(transform().Position() + RunningAwayLook * kFleeAhead);
    return true;
}

bool Npc::CheckThreats(float deltaTime) {
    RunningAwayCheckTime -= deltaTime;
    if (RunningAwayCheckTime > 0.0f) {
        return false;
    }
    RunningAwayCheckTime = kThreatCheckPeriod;
    int e = ChaseThreshold(UserRank());
    if (TargetEnemy != nullptr && TargetEnemy->UnitType == eUnitType::Player) {
        // A chase never outlasts a threat check: drop it and look for danger instead.
        TargetEnemy = nullptr;
        e = kForcedFlightCheck;
    }
    const int f = dv::Random::Range(0, 1000);
    const dv::Vector3 own = transform().Position();
    const size_t ownCrowd = ChildModelNavs.size();
    const auto& units = GameInfo::_GameInfo->CreateUnits;
    // A draw above the threshold looks only for prey. Crowds of equal size are neither prey nor
    // threat, since both comparisons are strict.
    if (e < f) {
        Unit* user = units.empty() ? nullptr : units[0].Get();
        if (user != nullptr && dv::Vector3::Distance(user->transform().Position(), own) < kSenseDistance &&
            user->ChildModelNavs.size() < ownCrowd) {
            StartChase(*user);
            // Replaces the usual period with 2 to 7, which also bounds the chase, as the next
            // check drops it.
            RunningAwayCheckTime = static_cast<float>(dv::Random::Range(2, 8));
            return true;
        }
        return false;
    }
    m_unitCandidates.clear();
    for (const auto& ref : units) {
        Unit* unit = ref.Get();
        if (unit == nullptr || unit->TeamId == TeamId) {
            continue;
        }
        const float dis = dv::Vector3::Distance(unit->transform().Position(), own);
        if (dis < kSenseDistance && unit->ChildModelNavs.size() > ownCrowd) {
            m_unitCandidates.push_back({unit, dis});
        }
    }
    if (m_unitCandidates.empty()) {
        return false;
    }
    std::sort(m_unitCandidates.begin(), m_unitCandidates.end(),
              [](const SelectUnitData& a, const SelectUnitData& b) { return a.Dis < b.Dis; });
    // Points from the nearest threat to this rival: at x = 5 with the threat at x = 2, the
    // difference of 3 becomes a heading of +1 along x.
    RunningAwayLook = (own - m_unitCandidates.front().Target->transform().Position()).Normalized();
    RunningAwayCheckTime = kAfterFlightCheck;
    RunningAwayTime = kFlightTime;
    return true;
}

bool Npc::FollowItemBox() {
    if (TargetItemBoxInfo == nullptr) {
        return false;
    }
    if (TargetItemBoxInfo->Active && TargetItemBoxInfo->Model) {
        MoveUpdate = true;
        RepathIfMoved(TargetItemBoxInfo->Model->transform().Position());
    } else {
        // Someone else took it.
        TargetItemBoxInfo = nullptr;
        MoveUpdate = false;
    }
    // Ends the tick even when the box is gone, so a new choice waits for a later one.
    return true;
}

bool Npc::FollowTarget(float deltaTime) {
    if (TargetEnemy == nullptr) {
        return false;
    }
    if (!TargetEnemy->Active || !TargetEnemy->Model) {
        // Recruited by someone or reset. Our entry in its chooser list stays until it is put on
        // the street again.
        TargetEnemy = nullptr;
        MoveUpdate = false;
        return true;
    }
    MoveUpdate = true;
    TargetMovePosUpdateDelay -= deltaTime;
    if (TargetMovePosUpdateDelay <= 0.0f) {
        TargetMovePosUpdateDelay = kTargetRepathPeriod;
        RepathIfMoved(TargetEnemy->Model->transform().Position());
    }
    ChangeDelay -= deltaTime;
    if (ChangeDelay <= 0.0f) {
        // For a chase of the user this finds nothing to erase, because the marker's chooser list
        // is kept empty.
        Unselect(*TargetEnemy);
        TargetEnemy = nullptr;
        UpdateDelay = 0.0f; // choose again on the next frame
    }
    return true;
}

void Npc::ChooseAnew() {
    MoveUpdate = false;
    const uint32_t rank = UserRank();
    // The draw comes first, whether or not a box is out.
    ItemBoxMgr* boxes = ItemBoxMgr::instance();
    if (dv::Random::Range(0, 1000) > ItemThreshold(rank) && boxes != nullptr &&
        boxes->GetActiveItemCount() >= 1) {
        TargetItemBoxInfo = boxes->GetActiveItem();
        return;
    }
    EnemySpawnerMgr* civilians = EnemySpawnerMgr::instance();
    if (!GameInfo::_GameInfo || civilians == nullptr) {
        return;
    }
    const dv::Vector3 own = transform().Position();
    m_enemyCandidates.clear();
    for (EnemyInfo* info : civilians->TotlaSpawnEnemys) {
        // A civilian that already has a chooser is passed over, so rivals spread out over
        // different ones.
        if (info->Active && info->MeSelectUnits.empty() && info->Trn) {
            m_enemyCandidates.push_back({info, dv::Vector3::Distance(info->Trn->Position(), own)});
        }
    }
    if (m_enemyCandidates.empty()) {
        Wander();
        return;
    }
    // Only the nearest few are ever chosen, so only they need to be in order.
    const size_t pool = rank >= 10 ? 1 : std::min(ChoicePool(rank), m_enemyCandidates.size());
    std::partial_sort(m_enemyCandidates.begin(),
                      m_enemyCandidates.begin() + static_cast<std::ptrdiff_t>(pool), m_enemyCandidates.end(),
                      [](const SelectEnemyData& a, const SelectEnemyData& b) { return a.Dis < b.Dis; });
    size_t index = 0;
    if (rank >= 10) {
        ChangeDelay = static_cast<float>(dv::Random::Range(3, 6));
    } else {
        // The farthest of the pool is never chosen: with a pool of 2 the nearest always is.
        index = pool <= 1 ? 0 : static_cast<size_t>(dv::Random::Range(0, static_cast<int>(pool) - 1));
        // The upper bound is exclusive, giving 5 to 9 here; likewise a pool of 5 draws an index
        // from 0 to 3.
        ChangeDelay = static_cast<float>(dv::Random::Range(5, 10));
    }
    EnemyInfo* choice = m_enemyCandidates[index].Target;
    TargetEnemy = choice;
    CalculatePath(choice->Model ? choice->Model->transform().Position() : choice->Trn->Position());
    choice->MeSelectUnits.emplace_back(this);
    // Lets FollowTarget compare the civilian's position with the path on its first tick, without
    // waiting out a period.
    TargetMovePosUpdateDelay = 0.0f;
}

void Npc::Wander() {
    if (RandomPos == dv::Vector3::zero) {
        RandomPos = GameInfo::_GameInfo->GetCreatePos(false);
    }
    if (dv::Vector3::Distance(TargetMovePos, RandomPos) > kRepathDistance) {
        CalculatePath(RandomPos);
    } else if (dv::Vector3::Distance(transform().Position(), RandomPos) < kWanderArrival) {
        RandomPos = dv::Vector3::zero; // a new one is drawn next time
    }
    // Undoes the stop made at the start of ChooseAnew. Wandering sets no target, so the next tick
    // that gets this far looks for a box or a free civilian again.
    MoveUpdate = true;
}

void Npc::StartChase(Unit& user) {
    // Presents the user's leader as a civilian's record, so that FollowTarget can pursue it
    // unchanged; the Player type is what CheckThreats recognises a chase by.
    m_chaseMarker.Active = true;
    m_chaseMarker.Model = user.Model;
    m_chaseMarker.navAgent = user.navAgent;
    m_chaseMarker.Trn = &user.transform();
    m_chaseMarker.UnitType = eUnitType::Player;
    m_chaseMarker.MeSelectUnits.clear();
    TargetEnemy = &m_chaseMarker;
}

void Npc::Unselect(EnemyInfo& info) {
    auto& list = info.MeSelectUnits;
    const auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) {
        list.erase(it);
    }
}
