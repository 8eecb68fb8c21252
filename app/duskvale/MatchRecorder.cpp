/*
 * A four-phase state machine, driven once per frame, watches the registry's GameReady and
 * GameStart flags and turns their changes into match records. A start takes a snapshot of the
 * user's profile and counters, an end stores the ranking and the counter differences in the same
 * working record, and the next ready state adds the profile after the award and moves the record
 * to the finished list. The three steps must run in that order because they share that one record.
 * A call makes at most one phase change, and the game's managers are looked up anew each time.
 */
#include "app/duskvale/MatchRecorder.h"

#include "data/LowDataMgr.h"
#include "data/UserDataMgr.h"
#include "match/EnemySpawner.h"
#include "match/EnemySpawnerMgr.h"
#include "match/GameInfo.h"
#include "match/ItemBoxMgr.h"
#include "match/Unit.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "ui/UIMgr.h"

#include <algorithm>

namespace duskvale {

namespace {

// The first entry of CreateUnits is taken as the user. The result is null for an empty list and
// also when the reference no longer resolves, so callers test it.
const Unit* UserLeader(const GameInfo& game) {
    return game.CreateUnits.empty() ? nullptr : game.CreateUnits.front().Get();
}

// Gives 0 when the data tables do not exist.
uint32_t RankOf(uint32_t exp) {
    LowDataMgr* tables = LowDataMgr::instance();
    return tables != nullptr ? tables->GetRank(exp) : 0;
}

// Adds up both lists of each spawner that still resolves: 3 spawned and 2 ready in one spawner, 4
// and 0 in another give 9. List sizes are summed without looking at the entries.
uint32_t CivilianRecords() {
    EnemySpawnerMgr* mgr = EnemySpawnerMgr::instance();
    if (mgr == nullptr) {
        return 0;
    }
    size_t count = 0;
    for (const auto& ref : mgr->EnemySpawners) {
        if (const EnemySpawner* spawner = ref.Get()) {
            count += spawner->SpawnEnemys.size() + spawner->CreateEnemyReadys.size();
        }
    }
    return static_cast<uint32_t>(count);
}

int32_t UserPicks() {
    ItemBoxMgr* boxes = ItemBoxMgr::instance();
    return boxes != nullptr ? boxes->UserPickCount : 0;
}

} // namespace

// Sorts a copy, so the caller's list keeps its order. The comparison dereferences the pointers, so
// null entries must be left out beforehand.
std::vector<Unit*> RankedLeaders(const std::vector<Unit*>& leaders) {
    std::vector<Unit*> ranked = leaders;
    std::sort(ranked.begin(), ranked.end(), [](const Unit* a, const Unit* b) {
        return a->ChildModelNavs.size() > b->ChildModelNavs.size();
    });
    return ranked;
}

MatchRecorder::MatchRecorder(std::chrono::steady_clock::time_point launch) : m_launch(launch) {}

double MatchRecorder::SecondsInPhase() const {
    return dv::Time::GameTime() - m_phaseSince;
}

void MatchRecorder::AfterFrame() {
    // Cleared before the null check, so an end or a finish is reported for one call even if the
    // game object is gone on the next.
    m_justDone = false;
    m_justEnded = false;
    const GameInfo* game = GameInfo::_GameInfo.Get();
    if (game == nullptr) {
        return;
    }
    // One reading serves the whole call, so a phase starts at the same time that the startup
    // record notes.
    const double now = dv::Time::GameTime();
    switch (m_phase) {
    case Phase::Launching:
        if (game->GameReady && !game->GameStart && UIMgr::GetUI("InGameReadyPanel") != nullptr) {
            m_sawReady = true;
            m_startup.readyFrame = dv::Time::FrameCount();
            m_startup.readySeconds = now;
            m_startup.readyWallSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - m_launch).count();
            m_phase = Phase::Ready;
            m_phaseSince = now;
        }
        break;
    case Phase::Ready:
        if (game->GameStart) {
            BeginMatch();
            m_phase = Phase::Running;
            m_phaseSince = now;
        }
        break;
    case Phase::Running:
        if (!game->GameStart) {
            EndMatch();
            m_justEnded = true;
            m_phase = Phase::Ended;
            m_phaseSince = now;
        }
        break;
    case Phase::Ended:
        if (game->GameReady) {
            FinishMatch();
            // The registry may be ready and already started when this frame is looked at. Going
            // straight to Running keeps that match from being missed.
            m_phase = game->GameStart ? Phase::Running : Phase::Ready;
            m_phaseSince = now;
            if (game->GameStart) {
                // Must follow FinishMatch, since it clears the working record that FinishMatch
                // stores.
                BeginMatch();
            }
        }
        break;
    }
}

void MatchRecorder::BeginMatch() {
    const GameInfo& game = *GameInfo::_GameInfo.Get();
    m_current = MatchRecord();
    // Counts from 1: with two matches finished, the next gets index 3.
    m_current.index = static_cast<int>(m_done.size()) + 1;
    m_startFrame = dv::Time::FrameCount();
    m_startTime = dv::Time::GameTime();
    if (const UserDataMgr* user = UserDataMgr::instance()) {
        const UserDataInfo& info = user->MyUserDataInfo;
        m_current.user.expBefore = info.Exp;
        m_current.user.rankBefore = RankOf(info.Exp);
        m_current.user.playCount = info.PlayCount;
        m_current.user.bestCrowdBefore = info.PrevMaxChildCount;
        m_current.user.costume = info.SelectCostumeId;
    }
    if (const Unit* me = UserLeader(game)) {
        // The counters are not assumed to start at zero, so EndMatch subtracts these values: 12
        // recruits now and 30 at the end are recorded as 18.
        m_recruitAtStart = me->RecruitCount;
        m_takeAtStart = me->TakeCount;
        m_useAtStart = me->UseItemCount;
        m_killsAtStart = me->KillCount;
    }
    m_picksAtStart = UserPicks();
}

void MatchRecorder::EndMatch() {
    const GameInfo& game = *GameInfo::_GameInfo.Get();
    // The timer ends a match only once no time is left; anything earlier was the user's leader
    // being absorbed.
    m_current.ending = game.PlayTime > 0.0f ? MatchEnding::Absorbed : MatchEnding::Timeout;
    m_current.frames = dv::Time::FrameCount() - m_startFrame;
    m_current.matchSeconds = dv::Time::GameTime() - m_startTime;
    m_current.civilians = CivilianRecords();

    std::vector<Unit*> leaders;
    for (const auto& ref : game.CreateUnits) {
        // References that no longer resolve are dropped here, which RankedLeaders relies on.
        if (Unit* unit = ref.Get()) {
            leaders.push_back(unit);
        }
    }
    uint32_t place = 1;
    for (const Unit* unit : RankedLeaders(leaders)) {
        LeaderRecord row;
        // Places run on without ties: crowds of 40, 25 and 25 get places 1, 2 and 3.
        row.place = place++;
        row.team = unit->TeamId;
        row.name = unit->PlayerName;
        row.model = unit->ModelName;
        row.crowd = static_cast<uint32_t>(unit->ChildModelNavs.size());
        row.kills = unit->KillCount;
        m_current.ranking.push_back(std::move(row));
    }
    if (const Unit* me = UserLeader(game)) {
        m_current.recruited = me->RecruitCount - m_recruitAtStart;
        m_current.taken = me->TakeCount - m_takeAtStart;
        m_current.itemsUsed = me->UseItemCount - m_useAtStart;
        m_current.absorbedLeaders = me->KillCount - m_killsAtStart;
    }
    m_current.boxesPicked = UserPicks() - m_picksAtStart;
}

void MatchRecorder::FinishMatch() {
    if (const UserDataMgr* user = UserDataMgr::instance()) {
        const UserDataInfo& info = user->MyUserDataInfo;
        m_current.user.expAfter = info.Exp;
        m_current.user.rankAfter = RankOf(info.Exp);
        m_current.user.bestCrowdAfter = info.PrevMaxChildCount;
    }
    // Compares the rank read at the start with the one just read, so it has to come after the
    // block above.
    m_current.user.rankUp = m_current.user.rankAfter > m_current.user.rankBefore;
    m_done.push_back(std::move(m_current));
    // The record was moved from, so it is replaced by a fresh one with default values.
    m_current = MatchRecord();
    m_justDone = true;
}

} // namespace duskvale
