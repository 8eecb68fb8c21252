// Buttons: press colouring of their target widget, clicks, and press scaling.
#include "UiTestScene.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UIButtonScale.h"

#include <gtest/gtest.h>

namespace {

using dv::Color;

// Checks a button's tint, clicks and press scaling by sending touches into a small UI scene. The
// fixture builds one button over a sprite of known colour and counts its clicks. Tests place
// touches on coming input frames, step the world so they are handled, then compare the results.
// Tints and scales change over time, so tests let about a quarter of a second pass before
// comparing final values, and colours may differ by 0.001 per channel.
void ExpectColor(const Color& a, const Color& b) {
    EXPECT_NEAR(a.r, b.r, 1e-3f);
    EXPECT_NEAR(a.g, b.g, 1e-3f);
    EXPECT_NEAR(a.b, b.b, 1e-3f);
    EXPECT_NEAR(a.a, b.a, 1e-3f);
}

class UIButtonTest : public ::testing::Test {
protected:
    UIButtonTest() {
        dv::UIPanel* panel = ui.Panel("Panel", 0);
        go = ui.Button(&panel->gameObject(), "StartButton", {0, 0}, {300, 120});
        sprite = go->GetComponent<dv::UISprite>();
        // Set before the button is added and runs its first frame, because the tests expect this
        // colour back as the button's default.
        sprite->color = Color(0.2f, 0.4f, 0.6f, 1.0f);
        button = go->AddComponent<dv::UIButton>();
        button->onClick.Add([this] { ++clicks; });
        ui.world.Step(1);
    }
    uitest::UiScene ui;
    dv::GameObject* go = nullptr;
    dv::UISprite* sprite = nullptr;
    dv::UIButton* button = nullptr;
    int clicks = 0;
};

TEST_F(UIButtonTest, PressTintsTheTargetAndReleaseBringsTheDefaultBack) {
    const Color rest(0.2f, 0.4f, 0.6f, 1.0f);
    ExpectColor(button->DefaultColor(), rest);
    auto& in = ui.world.input();
    const uint64_t f = in.NextFrame();
    in.TouchDown(f, 0, ui.Px({0, 0}));
    ui.world.Step(1);
    EXPECT_TRUE(button->IsPressed());
    // Part way: a short colour tween, not a jump.
    const Color early = sprite->color;
    // After one frame the colour must have left the rest colour without having reached the pressed
    // one.
    EXPECT_FALSE(early == button->pressed);
    EXPECT_FALSE(early == rest);
    ui.world.StepSeconds(0.25);
    ExpectColor(sprite->color, button->pressed);

    in.TouchUp(in.NextFrame(), 0, ui.Px({0, 0}));
    ui.world.Step(1);
    EXPECT_EQ(clicks, 1);
    ui.world.StepSeconds(0.25);
    ExpectColor(sprite->color, rest);
}

TEST_F(UIButtonTest, SlidingOffShowsTheDefaultAndSendsNoClick) {
    auto& in = ui.world.input();
    const uint64_t f = in.NextFrame();
    in.TouchDown(f, 0, ui.Px({0, 0}));
    // The button is 120 units tall, so a point 400 units away is well outside it. The move is put
    // one frame after the press, and the two steps below run both.
    in.TouchMove(f + 1, 0, ui.Px({0, 400}));
    ui.world.Step(2);
    EXPECT_FALSE(button->IsPressed());
    ui.world.StepSeconds(0.25);
    ExpectColor(sprite->color, button->DefaultColor());
    // The finger lifts while still off the button, so the press that began on it must not count as
    // a click.
    in.TouchUp(in.NextFrame(), 0, ui.Px({0, 400}));
    ui.world.Step(2);
    EXPECT_EQ(clicks, 0);
}

TEST_F(UIButtonTest, ADisabledButtonShowsItsDisabledColourAndIgnoresTaps) {
    // Only the field is set; the button notices the change in the frames that follow and then
    // fades to the disabled colour.
    button->isEnabled = false;
    ui.world.StepSeconds(0.25);
    ExpectColor(sprite->color, button->disabledColor);
    ui.Tap({0, 0});
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(ui.events.empty()); // the touch area takes nothing while the button is off

    button->isEnabled = true;
    ui.world.StepSeconds(0.25);
    ExpectColor(sprite->color, button->DefaultColor());
    ui.Tap({0, 0});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UIButtonTest, TheTweenTargetCanBeAnotherObject) {
    dv::GameObject* icon = ui.Child(go, "Icon");
    auto* iconSprite = icon->AddComponent<dv::UISprite>();
    auto* other = ui.Child(nullptr, "Other");
    auto* second = other->AddComponent<dv::UIButton>();
    other->AddComponent<dv::UIBoxCollider>()->size = {100, 100, 0};
    // Placed away from the fixture's button at the origin, so the touch below reaches only this
    // one.
    other->transform().SetLocalPosition({0, 400, 0});
    second->tweenTarget = icon;
    ui.world.Step(1);
    EXPECT_EQ(second->TargetWidget(), iconSprite);
    auto& in = ui.world.input();
    in.TouchDown(in.NextFrame(), 0, ui.Px({0, 400}));
    ui.world.StepSeconds(0.3);
    ExpectColor(iconSprite->color, second->pressed);
    // The icon is a child of the first button, yet only the icon takes the tint; the first
    // button's own sprite keeps its colour.
    ExpectColor(sprite->color, Color(0.2f, 0.4f, 0.6f, 1.0f));
}

TEST_F(UIButtonTest, PressScaleGrowsAndShrinksBack) {
    auto* scale = go->AddComponent<dv::UIButtonScale>();
    ui.world.Step(1);
    auto& in = ui.world.input();
    in.TouchDown(in.NextFrame(), 0, ui.Px({0, 0}));
    ui.world.StepSeconds(0.3);
    // The scale is read after the animation has had time to end, once while held and once after
    // release, when it must be back at 1.
    EXPECT_NEAR(go->transform().LocalScale().x, scale->pressed.x, 1e-4f);
    in.TouchUp(in.NextFrame(), 0, ui.Px({0, 0}));
    ui.world.StepSeconds(0.3);
    EXPECT_NEAR(go->transform().LocalScale().x, 1.0f, 1e-4f);
}

} // namespace
