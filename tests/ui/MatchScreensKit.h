// A small stand-in for a match, for the screen and marker tests: the shipped layouts and tables,
// a profile in the test's data folder, a GameInfo that is switched off (so it samples nothing and
// runs no timer) holding leaders that stand still, and a main camera looking down +z from behind
// the origin.
#pragma once

#include "data/LowDataMgr.h"
#include "data/UserDataMgr.h"
#include "foundation/FoundationComponents.h"
#include "match/ChildModelInfo.h"
#include "match/GameInfo.h"
#include "match/MatchComponents.h"
#include "match/MatchTypes.h"
#include "match/Unit.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/ui/UICamera.h"
#include "platform/ui/UIComponents.h"
#include "platform/world/Camera.h"
#include "platform/world/WorldComponents.h"
#include "tests/support/TestWorld.h"
#include "ui/GameUIComponents.h"
#include "ui/UIMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace screenskit {

// A leader that does nothing by itself: tests move it and size its crowd.
class StillUnit : public Unit {
public:
    void Update() override {}
};

inline constexpr float kCameraZ = -60.0f;

// A new user's profile and no news pending: the settings of an earlier test in the same program
// may still hold a profile.
inline void ResetProfile() {
    UserDataMgr* users = UserDataMgr::instance();
    users->LoadLocalData();
    users->MyUserDataInfo = UserDataInfo{};
    users->RankUp = false;
    users->ChangeCostume = false;
    users->IngameReset();
}

class MatchScreensFixture : public ::testing::Test {
protected:
    MatchScreensFixture() {
        RegisterFoundationComponents();
        dv::RegisterWorldComponents();
        dv::RegisterUIComponents();
        RegisterGameUIComponents();
        RegisterMatchComponents();
        dv::Screen::SetSize(540, 960);
        ResetProfile();
        LowDataMgr::instance()->LoadData();
        UIMgr::instance();
        dv::GameObject* info = dv::GameObject::Create("GameInfo");
        game = info->AddComponent<GameInfo>();
        game->SetEnabled(false);
        GameInfo::_GameInfo = game;
        dv::GameObject* cam = dv::GameObject::Create("Main Camera");
        cam->transform().SetPosition({0.0f, 0.0f, kCameraZ});
        camera = cam->AddComponent<dv::Camera>();
        camera->isMainCamera = true;
    }
    ~MatchScreensFixture() override { GameInfo::_GameInfo = nullptr; }

    // Leader `team` (0 is the user's) at `at` with `crowd` members; appended to CreateUnits.
    StillUnit* AddLeader(uint8_t team, const dv::Vector3& at, int crowd, const std::string& name = "") {
        dv::GameObject* go = dv::GameObject::Create("unit");
        go->transform().SetPosition(at);
        auto* unit = go->AddComponent<StillUnit>();
        unit->UnitType = team == 0 ? eUnitType::Player : eUnitType::Npc;
        unit->TeamId = team;
        unit->PlayerName = name.empty() ? (team == 0 ? "Player" : "Rival " + std::to_string(team)) : name;
        unit->Active = true;
        SetCrowd(*unit, crowd);
        game->CreateUnits.emplace_back(unit);
        return unit;
    }

    // Sizes a leader's crowd with plain member objects around it.
    void SetCrowd(Unit& leader, int count) {
        while (static_cast<int>(leader.ChildModelNavs.size()) > count) {
            leader.ChildModelNavs.pop_back();
        }
        while (static_cast<int>(leader.ChildModelNavs.size()) < count) {
            auto record = std::make_unique<ChildModelInfo>();
            dv::GameObject* body = dv::GameObject::Create("member");
            body->transform().SetPosition(
                leader.transform().Position() +
                dv::Vector3(0.3f * static_cast<float>(leader.ChildModelNavs.size()), 0, 0));
            record->Trn = &body->transform();
            leader.ChildModelNavs.push_back(record.get());
            members.push_back(std::move(record));
        }
    }

    UserDataInfo& Profile() { return UserDataMgr::instance()->MyUserDataInfo; }
    dv::UICamera& UICamera() { return *UIMgr::instance()->UICamera(); }

    dvtest::TestWorld world;
    GameInfo* game = nullptr;
    dv::Camera* camera = nullptr;
    std::vector<std::unique_ptr<ChildModelInfo>> members;
};

} // namespace screenskit
