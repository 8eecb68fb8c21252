// A whole run of the match's screens on the real city, every step taken by a tap through the
// input path a finger uses: the ready screen's start, the HUD and the markers of a running match,
// the result panel and its continue, a failure and its delayed continue, back to the ready screen.
#include "data/DataComponents.h"
#include "data/LowDataMgr.h"
#include "data/UserDataMgr.h"
#include "foundation/FoundationComponents.h"
#include "match/GameInfo.h"
#include "match/MatchComponents.h"
#include "match/Unit.h"
#include "platform/assets/SceneManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/ui/UIBoxCollider.h"
#include "platform/ui/UICamera.h"
#include "platform/ui/UIComponents.h"
#include "platform/ui/UILabel.h"
#include "platform/world/WorldComponents.h"
#include "tests/support/TestWorld.h"
#include "tests/ui/MatchScreensKit.h"
#include "ui/GameUIComponents.h"
#include "ui/UIBasePanel.h"
#include "ui/UIMgr.h"
#include "ui/markers/ChildCountUI.h"
#include "ui/markers/MainCheckUI.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

class MatchFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dv::RegisterWorldComponents();
        dv::RegisterUIComponents();
        RegisterFoundationComponents();
        RegisterDataComponents();
        RegisterGameUIComponents();
        RegisterMatchComponents();
        dv::Screen::SetSize(540, 960);
        ASSERT_TRUE(dv::SceneManager::LoadScene("GameScene_1")) << world.log().Dump();
        LowDataMgr::instance()->LoadData();
        screenskit::ResetProfile();
        dv::GameObject* go = dv::GameObject::Create("GameInfo");
        game = go->AddComponent<GameInfo>();
        game->Init();
    }
    void TearDown() override { GameInfo::_GameInfo = nullptr; }

    bool WaitFor(const char* panel, int frames = 900) {
        return world.StepUntil([panel] { return UIMgr::GetUI(panel) != nullptr; }, frames);
    }

    // Taps the touch area at `path` below the open panel `panel`.
    void Tap(const char* panel, const char* path) {
        dv::GameObject* root = UIMgr::GetUI(panel);
        ASSERT_NE(root, nullptr) << panel;
        dv::GameObject* node = UIBasePanel::Find(root, path);
        ASSERT_NE(node, nullptr) << path;
        ASSERT_TRUE(node->ActiveInHierarchy()) << path;
        auto* area = node->GetComponent<dv::UIBoxCollider>();
        ASSERT_NE(area, nullptr) << path;
        const dv::Rect2D r = UIMgr::instance()->UICamera()->ScreenRect(*area);
        const dv::Vector2 centre{r.x + r.width / 2, r.y + r.height / 2};
        dv::GameObject* hit = dv::UICamera::Raycast(centre);
        ASSERT_EQ(hit, node) << path << " is covered by " << (hit != nullptr ? hit->ToString() : "nothing")
                             << " "
                             << (hit != nullptr && hit->transform().Parent()
                                     ? hit->transform().Parent()->Name()
                                     : "");
        world.input().Tap(centre);
        world.Step(3);
    }

    void StartFromTheReadyScreen() {
        ASSERT_TRUE(WaitFor("InGameReadyPanel")) << world.log().Dump();
        world.Step(2);

        Tap("InGameReadyPanel", "MainGroup/StartButton");
        ASSERT_TRUE(game->GameStart);
        ASSERT_TRUE(WaitFor("InGameHudPanel", 10));
        EXPECT_EQ(UIMgr::GetUI("InGameReadyPanel"), nullptr);
    }

    dvtest::TestWorld world;
    GameInfo* game = nullptr;
};

TEST_F(MatchFlowTest, EveryScreenOfAMatchIsReachedAndLeftByTaps) {
    // One point short of rank 2: whatever place the match ends in raises the rank, so the next
    // ready screen announces rank 2's costume.
    UserDataMgr::instance()->MyUserDataInfo.Exp = 19;
    StartFromTheReadyScreen();
    world.StepSeconds(1.0);

    // Every leader has its counter and mark; the user's counter shows a bare count, a rival's
    // its count and distance.
    const size_t leaders = game->CreateUnits.size();
    ASSERT_EQ(leaders, 8u);
    for (size_t i = 0; i < leaders; ++i) {
        SCOPED_TRACE(i);
        ChildCountUI* counter = game->ChildCountUIs[i].Get();
        ASSERT_TRUE(counter != nullptr && counter->gameObject().ActiveSelf());
        EXPECT_TRUE(game->MainCheckUIs[i]->gameObject().ActiveSelf());
        const Unit* unit = game->CreateUnits[i].Get();
        const std::string shown = std::to_string(unit->ChildModelNavs.size() + 1);
        if (i == 0) {
            EXPECT_EQ(counter->Label->text, shown);
        } else {
            EXPECT_TRUE(std::regex_match(counter->Label->text, std::regex(shown + "\\(\\d+M\\)")))
                << counter->Label->text;
        }
        EXPECT_EQ(counter->NameLabel->text, unit->PlayerName);
    }
    auto* hud = UIMgr::GetUI("InGameHudPanel");
    EXPECT_EQ(UIBasePanel::Find<dv::UILabel>(hud, "TopMoveSprite/TimeLabel")->text, "01:58");

    // Time runs out: the ranking, then back to a new ready screen.
    game->PlayTime = 0.05f;
    ASSERT_TRUE(WaitFor("ResultPanel", 30));
    EXPECT_EQ(UIMgr::GetUI("InGameHudPanel"), nullptr);
    world.Step(2);
    Tap("ResultPanel", "ContinueButton");
    world.Step(2);
    EXPECT_EQ(UIMgr::GetUI("ResultPanel"), nullptr);
    ASSERT_TRUE(WaitFor("CostumeUnlockPanel", 30));
    world.Step(2);
    Tap("CostumeUnlockPanel", "Window/OkButton");
    world.Step(2);
    EXPECT_EQ(UIMgr::GetUI("CostumeUnlockPanel"), nullptr);

    // The user's leader is absorbed: the failure panel, whose continue waits 3 s.
    StartFromTheReadyScreen();
    game->GameEnd(true);
    ASSERT_TRUE(WaitFor("FailPanel", 10));
    dv::GameObject* fail = UIMgr::GetUI("FailPanel");
    EXPECT_FALSE(UIBasePanel::Find(fail, "ContinueButton")->ActiveSelf());
    world.StepSeconds(3.1);
    Tap("FailPanel", "ContinueButton");
    ASSERT_TRUE(WaitFor("InGameReadyPanel", 30));
    EXPECT_EQ(UIMgr::GetUI("FailPanel"), nullptr);
    EXPECT_TRUE(game->GameReady);
    EXPECT_FALSE(game->GameStart);
}

} // namespace
