/*
 * Builds the small world that tests of rivals run in: the real city, a match registry filled by
 * hand, and leaders with crowds. The city is loaded first, then the registry is made, then leaders
 * are added to it. The user's rank and the random draws go through program-wide state, so a
 * setting lasts until something changes it.
 */
#include "tests/match/MatchWorldKit.h"

#include "data/DataComponents.h"
#include "data/LowDataMgr.h"
#include "data/UserDataMgr.h"
#include "foundation/FoundationComponents.h"
#include "match/MatchComponents.h"
#include "match/Npc.h"
#include "platform/assets/SceneManager.h"
#include "platform/ui/UIComponents.h"
#include "platform/world/NavMesh.h"
#include "platform/world/WorldComponents.h"
#include "ui/GameUIComponents.h"

#include <gtest/gtest.h>

namespace matchtest {

void RegisterAll() {
    dv::RegisterWorldComponents();
    dv::RegisterUIComponents();
    RegisterFoundationComponents();
    RegisterDataComponents();
    RegisterGameUIComponents();
    RegisterMatchComponents();
}

bool LoadCity() {
    RegisterAll();
    return dv::SceneManager::LoadScene("GameScene_1") && dv::NavMesh::IsLoaded();
}

GameInfo* MakeRegistry(bool ready, bool started) {
    dv::GameObject* go = dv::GameObject::Create("GameInfo");
    auto* game = go->AddComponent<GameInfo>();
    game->SetEnabled(false);
    game->GameReady = ready;
    game->GameStart = started;
    GameInfo::_GameInfo = game;
    return game;
}

void AddSpawnPositions(GameInfo& game, int count, const dv::Vector3& first, const dv::Vector3& step) {
    for (int i = 0; i < count; ++i) {
        game.CreatePos.push_back(first + step * static_cast<float>(i));
    }
}

Unit* AddLeader(GameInfo& game, eUnitType type, uint8_t team, const dv::Vector3& at) {
    dv::GameObject* go = dv::GameObject::Create("unit");
    Unit* unit = nullptr;
    if (type == eUnitType::Npc) {
        unit = go->AddComponent<Npc>();
    } else {
        unit = go->AddComponent<Unit>();
        // Named before Init; an Npc gets no name here, and NpcTest expects its team to decide it:
        // team 1 wears TT_zombie_M_02.
        unit->ModelName = "TT_zombie_M_01";
    }
    unit->Init({type, team});
    unit->SetPosition(at);
    unit->SetActive();
    game.CreateUnits.emplace_back(unit);
    return unit;
}

void Crowds::Give(Unit& leader, int count) {
    for (int i = 0; i < count; ++i) {
        auto record = std::make_unique<ChildModelInfo>();
        dv::GameObject* member = dv::GameObject::Create("member");
        member->transform().SetPosition(leader.transform().Position());
        record->Trn = &member->transform();
        // The leader keeps only a bare pointer, so this Crowds object must outlive the leader's
        // use of its members. Calls add up: 5 and then 1 makes 6.
        leader.ChildModelNavs.push_back(record.get());
        m_records.push_back(std::move(record));
    }
}

void SetUserRank(uint32_t rank) {
    LowDataMgr* data = LowDataMgr::instance();
    if (data->_DuskvaleTableLowData.ExpInfoList.empty()) {
        data->LoadData();
    }
    for (const auto& row : data->_DuskvaleTableLowData.ExpInfoList) {
        if (row.level == rank) {
            UserDataMgr::instance()->MyUserDataInfo.Exp = row.exp();
            // Reads the rank back the way rivals do. A failure here leaves only this function; the
            // calling test runs on.
            ASSERT_EQ(Npc::UserRank(), rank);
            return;
        }
    }
    FAIL() << "no rank " << rank << " in the experience table";
}

// Tries seeds from 1 until a throwaway generator's first draw matches, then gives that seed to the
// shared one, still undrawn. The value must be 0 to 999 or the search never ends, and any other
// draw made first uses it up.
void NextThousandDrawIs(int value) {
    for (uint64_t seed = 1;; ++seed) {
        dv::RandomGenerator probe(seed);
        if (probe.Range(0, 1000) == value) {
            dv::Random::InitState(seed);
            return;
        }
    }
}

} // namespace matchtest
