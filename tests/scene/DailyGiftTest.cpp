/*
 * Checks the daily costume gift that StartState hands out when the game starts. The first test
 * seeds the stored day and gift count, passes today's day in as a number, and then looks at the
 * returned ids, the store on disk and the panel. The second checks the panel's texts, first from
 * its static functions and then on a panel opened by a real call. The cases of the first test
 * share one world and one store, so each sets up its own state and takes its objects down before
 * the next.
 */
#include "data/UserDataMgr.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UILabel.h"
#include "scene/StartState.h"
#include "tests/scene/SceneTestSupport.h"
#include "ui/FreeCharacterPanel.h"

#include <optional>
#include <vector>

namespace {

struct GiftCase {
    const char* what;
    std::optional<int> storedDay;   // "DayOfYear" before the start; none: never started
    std::optional<int> storedCount; // "DayCount" before the start
    int today;
    std::vector<uint32_t> granted;
    // Empty means the key must be missing on disk, not zero: a first start stores the day but no
    // count.
    std::optional<int> countAfter;
    bool panel;
};

class DailyGiftTest : public scenetest::SceneFixture {};

TEST_F(DailyGiftTest, EachNewDayOfTheFirstSevenGivesThreeCostumesSavedTogether) {
    // Gift n gives the ids 3n-2 to 3n, so a stored count of 6 gives 16, 17 and 18. A missing count
    // next to a stored day acts as 1. A different day is enough, later or not, which is why 365 to
    // 1 brings a gift. The panel is expected while the count before the start is missing or below
    // 7.
    const GiftCase cases[] = {
        {"first start ever", std::nullopt, std::nullopt, 200, {}, std::nullopt, true},
        {"the next day", 199, std::nullopt, 200, {1, 2, 3}, 2, true},
        {"day 1 stored", 199, 1, 200, {1, 2, 3}, 2, true},
        {"again the same day", 200, 2, 200, {}, 2, true},
        {"day 6", 10, 6, 11, {16, 17, 18}, 7, true},
        {"day 7: the last gift, and no panel", 10, 7, 11, {19, 20, 21}, 8, false},
        {"after the week", 10, 8, 11, {}, 9, false},
        {"the same day on the panel's last day", 11, 7, 11, {}, 7, false},
        {"a year later to the day counts as the same day", 42, 3, 42, {}, 3, true},
        {"new year", 365, 2, 1, {4, 5, 6}, 3, true},
    };
    for (const GiftCase& c : cases) {
        SCOPED_TRACE(c.what);
        dv::Settings::DeleteAll();
        if (c.storedDay) {
            dv::Settings::SetInt("DayOfYear", *c.storedDay);
        }
        if (c.storedCount) {
            dv::Settings::SetInt("DayCount", *c.storedCount);
        }
        // A profile that owns a costume already: the gift is added behind it.
        dv::Settings::SetString("UserData", R"({"Exp":5,"BuyCostumeIds":[30]})");
        dv::Settings::Save();
        UserDataMgr* user = UserDataMgr::instance();
        // The profile in memory has to match the JSON stored above, without ids left from the case
        // before.
        user->MyUserDataInfo = UserDataInfo{};
        user->MyUserDataInfo.Exp = 5;
        user->MyUserDataInfo.BuyCostumeIds = {30};

        auto* state = dv::GameObject::Create("State")->AddComponent<StartState>();
        EXPECT_EQ(state->RecvFreeCharacterDay(c.today), c.granted);
        world.Step();

        // On disk, not only in memory: one flush took the day, the count and the profile.
        const auto dataDir = world.DataDir();
        EXPECT_EQ(scenetest::StoredInt(dataDir, "DayOfYear"), c.today);
        EXPECT_EQ(scenetest::StoredInt(dataDir, "DayCount"), c.countAfter);
        // The order counts in this comparison: day 6 must read back as 30, 16, 17, 18.
        std::vector<uint32_t> owned = {30};
        owned.insert(owned.end(), c.granted.begin(), c.granted.end());
        const auto saved = UserDataInfo::FromJson(scenetest::StoredString(dataDir, "UserData"));
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->BuyCostumeIds, owned);
        EXPECT_EQ(saved->Exp, 5u);

        dv::GameObject* panel = dv::GameObject::Find("FreeCharacterPanel");
        EXPECT_EQ(panel != nullptr, c.panel);
        if (panel != nullptr) {
            dv::Destroy(panel);
        }
        dv::Destroy(&state->gameObject());
        // This frame completes both removals, so the next case's Find cannot meet this case's
        // panel.
        world.Step();
    }
}

TEST_F(DailyGiftTest, ThePanelSaysWhatTodayGaveOrWhatIsStillToCome) {
    struct TextCase {
        std::vector<uint32_t> granted;
        // Without a gift today the text counts 8 - nextGift gifts to come: 1 gives 7, 6 gives 2,
        // and 7 gets the wording for the last one.
        int nextGift;
        const char* title;
        const char* info;
    };
    const TextCase cases[] = {
        {{1, 2, 3},
         2,
         "FREE COSTUME!",
         "3 fresh looks are waiting in your wardrobe.\nPick one on the ready screen!"},
        {{},
         1,
         "FREE COSTUMES SOON!",
         "Come back tomorrow for 3 free costumes!\n7 gifts on the coming days."},
        {{},
         6,
         "FREE COSTUMES SOON!",
         "Come back tomorrow for 3 free costumes!\n2 gifts on the coming days."},
        {{}, 7, "FREE COSTUMES SOON!", "Come back tomorrow for 3 free costumes!\nThe last gift of the week."},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(FreeCharacterPanel::TitleText(c.granted), c.title);
        EXPECT_EQ(FreeCharacterPanel::InfoText(c.granted, c.nextGift), c.info);
    }

    // The panel as the start state opens it on a first start: no gift yet.
    dv::Settings::DeleteAll();
    auto* state = dv::GameObject::Create("State")->AddComponent<StartState>();
    state->RecvFreeCharacterDay(100);
    world.Step();
    dv::GameObject* go = dv::GameObject::Find("FreeCharacterPanel");
    ASSERT_NE(go, nullptr);
    auto* panel = go->GetComponent<FreeCharacterPanel>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->InfoLabel);
    EXPECT_EQ(panel->InfoLabel->text, FreeCharacterPanel::InfoText({}, 1));
    EXPECT_EQ(panel->TitleLabel->text, "FREE COSTUMES SOON!");
}

} // namespace
