// The SDK start-up, sign-in and the two screens, through stand-ins that record what they were
// asked and through the desktop's offline service with its real panels.
#include "data/UserDataMgr.h"
#include "platform/services/PlatformServices.h"
#include "platform/ui/UILabel.h"
#include "services/AchievementPanel.h"
#include "services/LeaderboardPanel.h"
#include "tests/services/CpiTestSupport.h"
#include "ui/UIMgr.h"

#include <gtest/gtest.h>

namespace {

using servicestest::CpiWorld;
using servicestest::HttpsTestServer;

class FakeSdk final : public dv::SocialSdk {
public:
    bool initialized = false;
    bool initSucceeds = true;
    int inits = 0;
    int activations = 0;
    bool IsInitialized() const override { return initialized; }
    // Both handlers run before Init returns, so the manager has to cope with being called back
    // while still inside its own call to the SDK.
    void Init(InitCompleteHandler onInitComplete, HideGameHandler onHideGame) override {
        ++inits;
        // The flag is set before the completion handler runs, so a handler that asks
        // IsInitialized() already sees the outcome.
        initialized = initSucceeds;
        onHideGame(false); // the game must not mind
        // Completion is reported after a failed start too. The handler carries no result, so
        // IsInitialized() is what tells success from failure.
        onInitComplete();
    }
    void ActivateApp() override { ++activations; }
};

class FakeSocial final : public dv::SocialService {
public:
    bool signedIn = false;
    bool signInSucceeds = true;
    int signIns = 0;
    int achievements = 0;
    int leaderboards = 0;
    bool IsAuthenticated() const override { return signedIn; }
    // Answers before returning and updates signedIn first, so a handler that checks
    // IsAuthenticated() sees the new state. A refusal leaves signedIn false.
    void Authenticate(AuthenticateHandler onResult) override {
        ++signIns;
        signedIn = signInSucceeds;
        onResult(signInSucceeds);
    }
    void ShowAchievementsUI() override { ++achievements; }
    void ShowLeaderboardUI() override { ++leaderboards; }
    std::string UserName() const override { return signedIn ? "Fake" : ""; }
};

class SocialMgrServicesTest : public ::testing::Test {
protected:
    HttpsTestServer server; // unused by these cases, needed by the world
    // Built from server, so it must stay declared after it: members are constructed in this order
    // and destroyed in reverse.
    CpiWorld game{server};
};

TEST_F(SocialMgrServicesTest, SetupStartsTheSdkOnceAndReportsEveryActivation) {
    auto sdk = std::make_unique<FakeSdk>();
    // The raw pointer is taken before sdk is moved away, because the counters are read through it
    // afterwards.
    FakeSdk* fake = sdk.get();
    dv::PlatformServices::UseSdk(std::move(sdk));
    game.mgr->Setup();
    EXPECT_EQ(fake->inits, 1);
    EXPECT_EQ(fake->activations, 1);
    // The fake now reports itself initialised, so inits stays at 1 while the activation is
    // repeated and the count goes from 1 to 2.
    game.mgr->Setup();
    EXPECT_EQ(fake->inits, 1);
    EXPECT_EQ(fake->activations, 2);
}

TEST_F(SocialMgrServicesTest, AFailedSdkStartIsOnlyLogged) {
    auto sdk = std::make_unique<FakeSdk>();
    sdk->initSucceeds = false;
    FakeSdk* fake = sdk.get();
    dv::PlatformServices::UseSdk(std::move(sdk));
    game.mgr->Setup();
    // The completion handler did run here, so a count of 0 shows that completion alone is not
    // taken for success.
    EXPECT_EQ(fake->activations, 0);
    EXPECT_TRUE(game.world.log().Has(dv::LogLevel::Error, "social SDK: failed to initialise"));
}

TEST_F(SocialMgrServicesTest, TheOfflineSdkInitialisesLocally) {
    game.mgr->Setup();
    // The pointer form of dynamic_cast gives null for another kind of SDK, so the assertion below
    // can stop the test before local is used.
    auto* local = dynamic_cast<dv::LocalSocialSdk*>(&dv::PlatformServices::Sdk());
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(local->IsInitialized());
    EXPECT_EQ(local->ActivationCount(), 1);
}

TEST_F(SocialMgrServicesTest, TheScreensAskForSignInOnlyWhenNeeded) {
    struct Case {
        const char* name;
        bool signedIn;
        bool signInSucceeds;
        bool leaderboard; // else achievements
        int signIns;
        // Expected requests for the screen chosen by leaderboard; the other screen's counter must
        // stay at 0 in each case.
        int shown;
    };
    const Case cases[] = {
        {"leaderboards, signed in: no sign-in request", true, true, true, 0, 1},
        {"leaderboards, signing in", false, true, true, 1, 1},
        {"leaderboards, sign-in refused", false, false, true, 1, 0},
        {"achievements, signed in", true, true, false, 0, 1},
        // Shown at once in both cases, and once more when the sign-in succeeds.
        {"achievements, signing in", false, true, false, 1, 2},
        {"achievements, sign-in refused", false, false, false, 1, 1},
    };
    for (const Case& c : cases) {
        // A new fake for each case starts the counters at zero.
        auto social = std::make_unique<FakeSocial>();
        social->signedIn = c.signedIn;
        social->signInSucceeds = c.signInSucceeds;
        FakeSocial* fake = social.get();
        dv::PlatformServices::UseSocial(std::move(social));
        if (c.leaderboard) {
            game.mgr->ShowLeaderboardUI();
        } else {
            // Signing in gives 2: one request from the sign-in handler and one made regardless of
            // the result. A refusal leaves only the latter, so 1. The leaderboards have no such
            // unconditional request, hence 0 when refused.
            game.mgr->ShowAchievementUI();
        }
        EXPECT_EQ(fake->signIns, c.signIns) << c.name;
        EXPECT_EQ(c.leaderboard ? fake->leaderboards : fake->achievements, c.shown) << c.name;
        EXPECT_EQ(c.leaderboard ? fake->achievements : fake->leaderboards, 0) << c.name;
    }
}

TEST_F(SocialMgrServicesTest, LoginWritesItsResult) {
    auto social = std::make_unique<FakeSocial>();
    social->signInSucceeds = false;
    dv::PlatformServices::UseSocial(std::move(social));
    game.mgr->Login();
    EXPECT_TRUE(game.world.log().Has(dv::LogLevel::Info, "Login : false"));
    dv::PlatformServices::UseSocial(nullptr); // the offline one again
    game.mgr->Login();
    EXPECT_TRUE(game.world.log().Has(dv::LogLevel::Info, "Login : true"));
}

// A missing panel or label becomes a text naming the path, so the comparison fails with a readable
// message and no null pointer is followed.
std::string LabelText(dv::GameObject* panel, const char* path) {
    auto* label = panel != nullptr ? UIBasePanel::Find<dv::UILabel>(panel, path) : nullptr;
    return label != nullptr ? label->text : "<no label " + std::string(path) + ">";
}

TEST_F(SocialMgrServicesTest, OfflineTheScreensShowTheProfile) {
    // The two values differ so that swapped labels would be noticed. The 42 is expected again
    // below as the leaderboard score.
    UserDataMgr::instance()->MyUserDataInfo.PrevMaxChildCount = 42;
    UserDataMgr::instance()->MyUserDataInfo.PlayCount = 7;
    // Asked twice in one frame (sign-in, then at once): one screen.
    game.mgr->ShowAchievementUI();
    game.world.Step();
    // Counted by type because GetUI returns a single pointer and could not reveal a duplicate
    // panel.
    EXPECT_EQ(game.world.engine().FindObjectsOfType<AchievementPanel>().size(), 1u);
    dv::GameObject* achievements = UIMgr::GetUI("AchievementPanel");
    ASSERT_NE(achievements, nullptr);
    EXPECT_EQ(LabelText(achievements, "Window/BestCrowd/BestCrowdValue"), "42");
    EXPECT_EQ(LabelText(achievements, "Window/PlayCount/PlayCountValue"), "7");

    // Signed in by now: the leaderboards open straight away, with the local user's row.
    game.mgr->ShowLeaderboardUI();
    game.world.Step();
    dv::GameObject* leaderboards = UIMgr::GetUI("LeaderboardPanel");
    ASSERT_NE(leaderboards, nullptr);
    EXPECT_EQ(LabelText(leaderboards, "Window/Row/RankLabel"), "1");
    EXPECT_EQ(LabelText(leaderboards, "Window/Row/NameLabel"), dv::LocalSocialService::kLocalUserName);
    EXPECT_EQ(LabelText(leaderboards, "Window/Row/ScoreLabel"), "42");
    // One line for both screens: the achievements request signed in, and the leaderboards found
    // the user signed in and did not ask again.
    EXPECT_EQ(
        game.world.log().Count(dv::LogLevel::Info, "social service (offline): signed in as Local Player"), 1);

    // Their close button closes them.
    game.TapOn(*leaderboards, "Window/CloseButton");
    game.world.Step();
    // Only the tapped panel may go; the achievements opened earlier must still be there.
    EXPECT_EQ(UIMgr::GetUI("LeaderboardPanel"), nullptr);
    EXPECT_NE(UIMgr::GetUI("AchievementPanel"), nullptr);
}

} // namespace
