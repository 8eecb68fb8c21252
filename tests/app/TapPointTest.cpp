// The bot presses buttons where a finger would: on the part of the touch area that is not
// covered by something in front.
#include "app/duskvale/AutoplayBot.h"

#include "tests/uitoolkit/UiTestScene.h"

#include <gtest/gtest.h>

namespace {

class TapPointTest : public ::testing::Test {
protected:
    uitest::UiScene ui{540, 960};
    dv::UIPanel* back = ui.Panel("Back", 100.0f);
    dv::UIPanel* front = ui.Panel("Front", -100.0f);
    dv::GameObject* start = ui.Button(&back->gameObject(), "Start", {0, -200}, {300, 120});

    // Taps where the bot would and returns what was clicked.
    std::vector<std::string> TapAsTheBot(const dv::GameObject& button) {
        ui.events.clear();
        const auto at = duskvale::TapPoint(button);
        EXPECT_TRUE(at.has_value());
        if (at) {
            ui.world.input().Tap(*at);
            ui.world.Step(3);
        }
        std::vector<std::string> clicks;
        for (const std::string& e : ui.events) {
            if (e.ends_with(":click")) {
                clicks.push_back(e);
            }
        }
        return clicks;
    }
};

TEST_F(TapPointTest, PressesTheCentreOfAFreeButton) {
    ui.world.Step(1);
    const auto at = duskvale::TapPoint(*start);
    ASSERT_TRUE(at.has_value());
    const dv::Vector2 centre = ui.Px({0, -200});
    EXPECT_NEAR(at->x, centre.x, 1.0f);
    EXPECT_NEAR(at->y, centre.y, 1.0f);
    EXPECT_EQ(TapAsTheBot(*start), std::vector<std::string>{"Start:click"});
}

TEST_F(TapPointTest, GoesRoundWhatCoversTheCentre) {
    // A badge in front over the middle of the button: the finger lands beside it.
    ui.Button(&front->gameObject(), "Badge", {0, -200}, {120, 60});
    ui.world.Step(1);
    EXPECT_EQ(TapAsTheBot(*start), std::vector<std::string>{"Start:click"});
}

// Each case spoils the button its own way; then there is nothing a finger could press.
struct Spoiler {
    const char* what;
    void (*spoil)(uitest::UiScene& ui, dv::GameObject& start, dv::UIPanel& front);
};

class TapPointNothingToPress : public TapPointTest, public ::testing::WithParamInterface<Spoiler> {};

TEST_P(TapPointNothingToPress, GivesNoPoint) {
    GetParam().spoil(ui, *start, *front);
    ui.world.Step(1);
    EXPECT_FALSE(duskvale::TapPoint(*start).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TapPointNothingToPress,
    ::testing::Values(Spoiler{"Inactive", [](uitest::UiScene&, dv::GameObject& start,
                                             dv::UIPanel&) { start.SetActive(false); }},
                      Spoiler{"TouchAreaDisabled",
                              [](uitest::UiScene&, dv::GameObject& start, dv::UIPanel&) {
                                  start.GetComponent<dv::UIBoxCollider>()->SetEnabled(false);
                              }},
                      Spoiler{"CoveredEverywhere",
                              [](uitest::UiScene& ui, dv::GameObject&, dv::UIPanel& front) {
                                  ui.Button(&front.gameObject(), "Sheet", {0, -200}, {400, 200});
                              }},
                      Spoiler{"OffScreen",
                              [](uitest::UiScene&, dv::GameObject& start, dv::UIPanel&) {
                                  start.transform().SetLocalPosition({0, -5000, 0});
                              }}),
    [](const ::testing::TestParamInfo<Spoiler>& info) { return std::string(info.param.what); });

} // namespace
