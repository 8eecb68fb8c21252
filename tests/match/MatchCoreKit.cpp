/*
 * Brings up a whole match for a test and gives it direct control over leaders and crowds. SetUp
 * loads the scene, tables and profile, MakeMatch creates the GameInfo and can step it to the ready
 * screen, and Start closes that screen and begins play. The crowd helpers work through the game
 * pointer that MakeMatch sets, so it has to be called before them.
 */
#include "tests/match/MatchCoreKit.h"

#include "data/DataComponents.h"
#include "data/LowDataMgr.h"
#include "data/UserDataMgr.h"
#include "foundation/FoundationComponents.h"
#include "match/MatchComponents.h"
#include "match/ModelColliderObj.h"
#include "platform/assets/SceneManager.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UIComponents.h"
#include "platform/world/NavMesh.h"
#include "platform/world/NavMeshAgent.h"
#include "platform/world/WorldComponents.h"
#include "ui/GameUIComponents.h"
#include "ui/InGameReadyPanel.h"
#include "ui/UIMgr.h"

namespace matchcore {

void MatchFixture::SetUp() {
    dv::RegisterWorldComponents();
    dv::RegisterUIComponents();
    RegisterFoundationComponents();
    RegisterDataComponents();
    RegisterGameUIComponents();
    RegisterMatchComponents();
    // A failed assertion here ends SetUp, and the test body is then skipped.
    ASSERT_TRUE(dv::SceneManager::LoadScene("GameScene_1")) << world.log().Dump();
    ASSERT_TRUE(dv::NavMesh::IsLoaded());
    LowDataMgr::instance()->LoadData();
    UserDataMgr::instance()->LoadLocalData();
}

void MatchFixture::TearDown() {
    // This static pointer outlives the test's world; left set, the next test would find a
    // destroyed match.
    GameInfo::_GameInfo = nullptr;
}

GameInfo* MatchFixture::MakeMatch(bool ready) {
    dv::GameObject* go = dv::GameObject::Create("GameInfo");
    game = go->AddComponent<GameInfo>();
    game->Init();
    if (ready) {
        // Since the function returns a value it cannot use a fatal assertion, so after a timeout
        // the test carries on with the failure recorded.
        EXPECT_TRUE(world.StepUntil([this] { return game->GameReady; }, 900)) << world.log().Dump();
        world.Step(1); // panels enter the manager's lists on their first frame
    }
    return game;
}

void MatchFixture::Start() {
    // As the ready screen's start button does: the panel closes, then the match starts.
    if (dv::GameObject* ready = UIMgr::GetUI("InGameReadyPanel")) {
        UIMgr::Close(ready);
    }
    game->StartGame();
    world.Step(1);
}

Player& MatchFixture::User() const {
    return *game->UserPlayer();
}

Unit& MatchFixture::Rival(int team) const {
    return *game->CreateUnits[static_cast<size_t>(team)].Get();
}

void MatchFixture::Place(Unit& leader, const dv::Vector3& at) {
    leader.SetPosition(at);
    // Read back so that the members gather where the leader really ended up, even if that differs
    // from the requested point.
    const dv::Vector3 p = leader.transform().Position();
    for (ChildModelInfo* member : leader.ChildModelNavs) {
        if (member->Nav) {
            // The agent is off while its transform is moved, so it resumes from the new place.
            member->Nav->SetEnabled(false);
        }
        member->Trn->SetPosition(p);
        if (member->Nav) {
            member->Nav->SetEnabled(true);
        }
    }
}

void MatchFixture::LetHandOutsSettle() {
    world.StepSeconds(0.25);
}

void MatchFixture::SetCrowd(Unit& leader, int count) {
    // Surplus members leave from the back and are hidden, stopped and made inactive for contacts
    // before going back to the pool under the leader's model name, the same name GetModel is given
    // below. Going from 8 to 3 returns five.
    while (static_cast<int>(leader.ChildModelNavs.size()) > count) {
        ChildModelInfo* member = leader.ChildModelNavs.back();
        leader.ChildModelNavs.pop_back();
        member->Trn->gameObject().SetActive(false);
        if (member->Nav) {
            member->Nav->SetEnabled(false);
        }
        member->ColliderObj->Active = false;
        member->Trn->gameObject().SetLayer(0);
        game->ModelPools[leader.ModelName].push_back(member);
    }
    while (static_cast<int>(leader.ChildModelNavs.size()) < count) {
        ChildModelInfo* member = game->GetModel(leader.ModelName, &leader);
        // This leaves SetCrowd alone; the caller goes on with a crowd that is too small.
        ASSERT_NE(member, nullptr);
        leader.ChildModelNavs.push_back(member);
        member->Trn->SetPosition(leader.transform().Position());
        if (member->Nav) {
            member->Nav->SetEnabled(true);
        }
    }
}

// Shrinking a crowd moves members from CrowdCount to this sum, so the two together stay the same.
size_t MatchFixture::PooledCount() const {
    size_t n = 0;
    for (const auto& [name, pool] : game->ModelPools) {
        n += pool.size();
    }
    return n;
}

size_t MatchFixture::CrowdCount() const {
    size_t n = 0;
    for (const auto& unit : game->CreateUnits) {
        n += unit->ChildModelNavs.size();
    }
    return n;
}

bool MatchFixture::PanelOpen(const std::string& path) const {
    // A panel that is not found counts as closed, the same as a hidden one.
    dv::GameObject* panel = UIMgr::GetUI(path);
    return panel != nullptr && panel->ActiveSelf();
}

} // namespace matchcore
