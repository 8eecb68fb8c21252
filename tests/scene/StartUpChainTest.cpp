#include "match/GameInfo.h"
#include "platform/assets/SceneManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UILabel.h"
#include "scene/GameState.h"
#include "scene/SceneManagerCustom.h"
#include "scene/StartState.h"
#include "services/SoundMgr.h"
#include "tests/scene/SceneTestSupport.h"
#include "ui/TitlePanel.h"
#include "ui/UIMgr.h"

#include <chrono>
#include <cstdio>

namespace {

class StartUpChainTest : public scenetest::SceneFixture {
protected:
    // A start on another day than the stored one, past the gift week: no gift panel in the way.
    void StoreAQuietDay() {
        dv::Settings::SetInt("DayOfYear", StartState::TodayDayOfYear());
        dv::Settings::SetInt("DayCount", 9);
        dv::Settings::Save();
    }

    static int GameInfoObjects() {
        int n = 0;
        dv::Engine::Get().ForEachObject([&n](dv::GameObject& go) {
            n += go.Name() == "GameInfo" && go.GetComponent<GameInfo>() != nullptr && !go.IsDestroyRequested()
                     ? 1
                     : 0;
        });
        return n;
    }
};

TEST_F(StartUpChainTest, FromTheStartSceneToTheMatchDriverAndTheReadyScreen) {
    StoreAQuietDay();
    const auto wallStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(dv::SceneManager::LoadScene("StartScene"));

    // Creation: the machine is built and START entered at once.
    SceneManagerCustom* scenes = SceneManagerCustom::Existing();
    ASSERT_NE(scenes, nullptr);
    ASSERT_TRUE(scenes->FSM);
    EXPECT_EQ(scenes->CurrState(), _STATE::START);
    EXPECT_EQ(scenes->CurrentStateBase(), scenes->GetState<StartState>());
    EXPECT_EQ(scenes->GetState<StartState>()->SceneName, "StartScene");
    EXPECT_EQ(dv::Application::QualityLevel(), 3);
    EXPECT_TRUE(scenes->gameObject().SurvivesLoads());

    // The title's first frame: tables, GO_GAME, the waiting line.
    world.Step();
    ASSERT_TRUE(TitlePanel::_TitlePanel);
    EXPECT_EQ(TitlePanel::_TitlePanel->InfoLabel->text, "좀비들이 출근하는 중입니다.");
    EXPECT_EQ(scenes->CurrState(), _STATE::GAME);
    EXPECT_EQ(scenes->GetState<GameState>()->SceneName, "GameScene_1");
    EXPECT_FALSE(scenes->GetState<StartState>()->Enabled());
    EXPECT_TRUE(scenes->GetState<GameState>()->Enabled());
    EXPECT_EQ(dv::GameObject::Find("FreeCharacterPanel"), nullptr) << "no gift after the week";
    world.Step();
    ASSERT_TRUE(SoundMgr::instance()->BGMAudio) << "the title music starts the frame after the title";

    // The game scene: not before 0.2 s, then the match driver as soon as it has loaded.
    world.StepSeconds(0.15);
    EXPECT_EQ(dv::SceneManager::ActiveSceneName(), "StartScene");
    ASSERT_TRUE(world.StepUntil([] { return dv::SceneManager::ActiveSceneName() == "GameScene_1"; }, 120));
    EXPECT_EQ(GameInfoObjects(), 1);
    EXPECT_TRUE(GameInfo::_GameInfo);

    // What came along across the load: the manager, its states, the title and its music.
    EXPECT_EQ(SceneManagerCustom::Existing(), scenes);
    EXPECT_TRUE(TitlePanel::_TitlePanel);
    EXPECT_TRUE(SoundMgr::instance()->BGMAudio && SoundMgr::instance()->BGMAudio->IsPlaying());

    // The match prepares and opens the ready screen, which closes the title.
    const uint64_t startFrame = 0;
    const bool ready = world.StepUntil([] { return UIMgr::GetUI("InGameReadyPanel") != nullptr; }, 600);
    ASSERT_TRUE(ready) << "the ready screen never opened\n" << world.log().Dump();
    const uint64_t frames = dv::Time::FrameCount() - startFrame;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("launch to ready screen: %llu frames (%.2f s of game time), %.2f s of wall time\n",
                static_cast<unsigned long long>(frames), dv::Time::GameTime(), wall);
    world.Step(2);
    EXPECT_FALSE(TitlePanel::_TitlePanel) << "the ready screen closes the title";
    EXPECT_EQ(GameInfoObjects(), 1);

    // GAME has no way out: a second GO_GAME is refused with the machine's warning.
    world.log().Clear();
    scenes->ActionEvent(_ACTION::GO_GAME);
    EXPECT_TRUE(world.log().Has(dv::LogLevel::Warning, "Current : GAME, Target : GO_GAME State Map Error."))
        << world.log().Dump();
    world.Step(60);
    EXPECT_EQ(GameInfoObjects(), 1);
}

TEST_F(StartUpChainTest, GoGameTwiceInARowLoadsTheGameSceneOnce) {
    StoreAQuietDay();
    ASSERT_TRUE(dv::SceneManager::LoadScene("StartScene"));
    SceneManagerCustom* scenes = SceneManagerCustom::Existing();
    ASSERT_NE(scenes, nullptr);
    scenes->ActionEvent(_ACTION::GO_GAME);
    world.log().Clear();
    scenes->ActionEvent(_ACTION::GO_GAME);
    EXPECT_TRUE(world.log().Has(dv::LogLevel::Warning, "Current : GAME, Target : GO_GAME State Map Error."));
    world.Step(); // the title's own GO_GAME is refused the same way
    ASSERT_TRUE(world.StepUntil([] { return dv::SceneManager::ActiveSceneName() == "GameScene_1"; }, 120));
    world.Step(60);
    EXPECT_EQ(GameInfoObjects(), 1);
}

TEST_F(StartUpChainTest, LoadingTheSceneThatIsLoadedWarnsAndStillCallsBackAfterHalfASecond) {
    StoreAQuietDay();
    ASSERT_TRUE(dv::SceneManager::LoadScene("StartScene"));
    SceneManagerCustom* scenes = SceneManagerCustom::Existing();
    ASSERT_NE(scenes, nullptr);
    // Leave the title out of it: the flow stays in START.
    ASSERT_TRUE(TitlePanel::_TitlePanel);
    dv::DestroyImmediate(&TitlePanel::_TitlePanel->gameObject());
    world.Step();
    ASSERT_EQ(scenes->CurrState(), _STATE::START);

    world.log().Clear();
    double calledAt = -1.0;
    const double askedAt = dv::Time::GameTime();
    scenes->GetState<StartState>()->LoadLevelAsync("StartScene",
                                                   [&calledAt] { calledAt = dv::Time::GameTime(); });
    EXPECT_TRUE(
        world.log().Has(dv::LogLevel::Warning, "LoadLevel() : 같은 씬(StartScene)을 로드하려고 합니다."))
        << world.log().Dump();
    ASSERT_TRUE(world.StepUntil([&calledAt] { return calledAt >= 0.0; }, 120));
    // One frame, then half a second.
    EXPECT_GE(calledAt - askedAt, 0.5 + 1.0 / 60.0 - 1e-6);
    EXPECT_LE(calledAt - askedAt, 0.5 + 3.0 / 60.0);
    EXPECT_TRUE(scenes->IsAlive());
    EXPECT_EQ(dv::SceneManager::ActiveSceneName(), "StartScene");
}

TEST_F(StartUpChainTest, NotSoundKeepsTheTitleSilentFromTheFirstFrame) {
    StoreAQuietDay();
    dv::Settings::SetInt("NotSound", 1);
    ASSERT_TRUE(dv::SceneManager::LoadScene("StartScene"));
    world.Step(30);
    SoundMgr* sound = SoundMgr::instance();
    EXPECT_FALSE(sound->BGMAudio);
    EXPECT_EQ(dv::AudioSystem::Get().PlayingCount(), 0);
}

} // namespace
