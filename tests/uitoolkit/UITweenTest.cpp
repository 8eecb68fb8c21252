// Position, scale and colour tweens: timing, styles, reset and play, finish callbacks.
#include "UiTestScene.h"

#include "platform/assets/Template.h"
#include "platform/core/Time.h"
#include "platform/ui/TweenColor.h"
#include "platform/ui/TweenPosition.h"
#include "platform/ui/TweenScale.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using dv::Vector3;

// One tween kind seen through a common face: set from/to, read the value it drives.
struct Kind {
    const char* name;
    // Attaches the tween with its two ends and hands it back as the base class, so the tests below
    // drive position and scale through the same calls.
    std::function<dv::UITweener*(dv::GameObject&, Vector3, Vector3)> add;
    std::function<Vector3(dv::GameObject&)> value;
};

// A further kind needs a row here and nothing else, as long as its value fits a Vector3.
const Kind kKinds[] = {
    {"Position",
     [](dv::GameObject& go, Vector3 from, Vector3 to) {
         auto* t = go.AddComponent<dv::TweenPosition>();
         t->from = from;
         t->to = to;
         return static_cast<dv::UITweener*>(t);
     },
     [](dv::GameObject& go) { return go.transform().LocalPosition(); }},
    {"Scale",
     [](dv::GameObject& go, Vector3 from, Vector3 to) {
         auto* t = go.AddComponent<dv::TweenScale>();
         t->from = from;
         t->to = to;
         return static_cast<dv::UITweener*>(t);
     },
     [](dv::GameObject& go) { return go.transform().LocalScale(); }},
};

void PrintTo(const Kind& k, std::ostream* os) {
    *os << k.name;
}

// gtest builds a new fixture for each test and each kind, so the scene, the object and the finish
// count start afresh every time.
class UITweenTest : public ::testing::TestWithParam<Kind> {
protected:
    // A stopped tween from (0, 0, 0) to (100, 0, 0) over 1 s.
    dv::UITweener* Make(float duration = 1.0f) {
        // X() reads the object stored here, so a second call makes it follow the new object and
        // lose the earlier one.
        go = ui.Child(nullptr, "Popup");
        dv::UITweener* tween = GetParam().add(*go, {0, 0, 0}, {100, 0, 0});
        tween->duration = duration;
        // Switched off so that frames stepped before PlayForward do not move the value.
        tween->SetEnabled(false);
        tween->onFinished.Add([this] { ++finished; });
        return tween;
    }
    // The ends differ in x alone and lie 100 apart, so the result reads as the percentage of the
    // way covered.
    float X() { return GetParam().value(*go).x; }

    uitest::UiScene ui;
    dv::GameObject* go = nullptr;
    int finished = 0;
};

constexpr float kFrame = 100.0f / 60.0f; // one 1/60 s frame of a 100-unit, 1 s tween

TEST_P(UITweenTest, ResetAndPlayForwardRunsFromToOverTheDuration) {
    dv::UITweener* tween = Make();
    // Both properties are set, since the test does not know which one its kind drives; 7 is
    // neither end of the tween, so any write would show.
    go->transform().SetLocalPosition({7, 7, 7});
    go->transform().SetLocalScale({7, 7, 7});
    ui.world.Step(3);
    EXPECT_FLOAT_EQ(X(), 7.0f); // a stopped tween leaves its object alone

    tween->ResetToBeginning();
    EXPECT_FLOAT_EQ(X(), 0.0f);
    tween->PlayForward();
    EXPECT_TRUE(tween->Enabled());
    ui.world.StepSeconds(0.5);
    EXPECT_NEAR(X(), 50.0f, kFrame + 0.01f);
    // This makes 1.05 s in total, about three frames too many. The value has to stop at exactly
    // 100, and the tween has to switch itself off.
    ui.world.StepSeconds(0.55);
    EXPECT_FLOAT_EQ(X(), 100.0f);
    EXPECT_FALSE(tween->Enabled());
    EXPECT_EQ(finished, 1);
    // Half a second more must not report the finish a second time.
    ui.world.Step(30);
    EXPECT_EQ(finished, 1);

    // Played again without a reset it is already at its end: it finishes on its next step.
    tween->PlayForward();
    ui.world.Step(1);
    EXPECT_EQ(finished, 2);
    EXPECT_FLOAT_EQ(X(), 100.0f);

    // Reset and play again runs the whole way once more.
    tween->ResetToBeginning();
    tween->PlayForward();
    ui.world.Step(1);
    EXPECT_NEAR(X(), kFrame, 0.01f);
}

TEST_P(UITweenTest, PlayReverseGoesBackToFrom) {
    dv::UITweener* tween = Make();
    // A factor of 1 is the `to` end, so playing in reverse runs from 100 down: a quarter of a
    // second later it is at 75.
    tween->SetFactor(1.0f);
    tween->PlayReverse();
    ui.world.StepSeconds(0.25);
    EXPECT_NEAR(X(), 75.0f, kFrame + 0.01f);
    ui.world.StepSeconds(0.8);
    EXPECT_FLOAT_EQ(X(), 0.0f);
    EXPECT_EQ(finished, 1);
    // Reset while reversed puts it at its start, which is `to`.
    tween->ResetToBeginning();
    EXPECT_FLOAT_EQ(X(), 100.0f);
}

TEST_P(UITweenTest, DelayHoldsTheStart) {
    dv::UITweener* tween = Make();
    tween->delay = 0.5f;
    tween->ResetToBeginning();
    tween->PlayForward();
    // Still inside the delay of 0.5 s. The next 0.3 s bring the clock to 0.75 s, of which 0.25 s
    // count as play, hence 25.
    ui.world.StepSeconds(0.45);
    EXPECT_FLOAT_EQ(X(), 0.0f);
    ui.world.StepSeconds(0.3);
    EXPECT_NEAR(X(), 25.0f, 2 * kFrame);
}

TEST_P(UITweenTest, PingPongBouncesForeverAndLoopWraps) {
    dv::UITweener* tween = Make();
    tween->style = dv::UITweenStyle::PingPong;
    tween->ResetToBeginning();
    tween->PlayForward();
    // The first second goes up to 100 and the next half comes back to 50, which is why the tween
    // is no longer going forward. At 2 s it is at 0 again.
    ui.world.StepSeconds(1.5);
    EXPECT_NEAR(X(), 50.0f, 2 * kFrame);
    EXPECT_FALSE(tween->IsForward());
    ui.world.StepSeconds(0.5);
    EXPECT_NEAR(X(), 0.0f, 2 * kFrame);
    ui.world.StepSeconds(10.0);
    EXPECT_TRUE(tween->Enabled());
    EXPECT_EQ(finished, 0);

    tween->style = dv::UITweenStyle::Loop;
    tween->ResetToBeginning();
    tween->PlayForward();
    // Loop jumps back to the start instead of turning round: 1.25 s is one full pass plus a
    // quarter, so the value is 25 and the direction stays forward.
    ui.world.StepSeconds(1.25);
    EXPECT_NEAR(X(), 25.0f, 2 * kFrame);
    EXPECT_TRUE(tween->IsForward());
}

TEST_P(UITweenTest, IgnoreTimeScaleDecidesWhetherAPausedGameStopsTheTween) {
    for (const bool ignore : {true, false}) {
        dv::UITweener* tween = Make();
        tween->ignoreTimeScale = ignore;
        tween->ResetToBeginning();
        tween->PlayForward();
        // Thirty frames at scale 0 are half a second of real time but no game time, so the value
        // is 50 or 0 depending on the flag.
        dv::Time::SetTimeScale(0.0f);
        ui.world.Step(30);
        // The time scale is global, so it is put back before the checks and before the next round.
        dv::Time::SetTimeScale(1.0f);
        if (ignore) {
            EXPECT_NEAR(X(), 50.0f, kFrame + 0.01f);
        } else {
            EXPECT_FLOAT_EQ(X(), 0.0f);
        }
        // The next round makes its own object and overwrites `go`, so this one is removed first.
        dv::DestroyImmediate(go);
    }
}

TEST_P(UITweenTest, AFinishCallbackMayPlayTheTweenAgain) {
    dv::UITweener* tween = Make(0.1f);
    // The restart happens inside the finish notice. The tween therefore has to switch itself off
    // before it calls back, not after, or the restart would be lost.
    tween->onFinished.Add([tween] {
        tween->ResetToBeginning();
        tween->PlayForward();
    });
    tween->ResetToBeginning();
    tween->PlayForward();
    // At 0.1 s a run, finishes fall at about 0.1, 0.2 and 0.3 s; 0.35 s leaves room for frame
    // rounding and ends in the middle of a fourth run.
    ui.world.StepSeconds(0.35);
    EXPECT_GE(finished, 3);
    EXPECT_TRUE(tween->Enabled());
}

INSTANTIATE_TEST_SUITE_P(Kinds, UITweenTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return std::string(info.param.name);
                         });

// The Begin helpers buttons use: from where the value is now, on the one tween the object has,
// and at once for 0 seconds.
TEST(UITweenBeginTest, BeginStartsFromTheCurrentValueOnTheSameTween) {
    uitest::UiScene ui;
    dv::GameObject* go = ui.Child(nullptr, "Popup", {10, 0, 0});
    // `from` is taken from the object, here 10, so half of the second brings it to 60.
    dv::TweenPosition* first = dv::TweenPosition::Begin(*go, 1.0f, {110, 0, 0});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->from, Vector3(10, 0, 0));
    ui.world.StepSeconds(0.5);
    EXPECT_NEAR(go->transform().LocalPosition().x, 60.0f, kFrame + 0.01f);

    // Called while the first run is still halfway: the same component is taken over and the old
    // target is dropped.
    dv::TweenPosition* again = dv::TweenPosition::Begin(*go, 0.0f, {5, 5, 0});
    EXPECT_EQ(again, first);
    std::vector<dv::TweenPosition*> tweens;
    go->GetComponents(tweens);
    EXPECT_EQ(tweens.size(), 1u);
    EXPECT_EQ(go->transform().LocalPosition(), Vector3(5, 5, 0)) << "0 seconds: there at once";
    EXPECT_FALSE(again->Enabled());
    // If the first run were still alive, these frames would pull the object on towards x 110.
    ui.world.Step(5);
    EXPECT_EQ(go->transform().LocalPosition(), Vector3(5, 5, 0));

    dv::GameObject* scaled = ui.Child(nullptr, "Button");
    scaled->transform().SetLocalScale({2, 2, 2});
    dv::TweenScale::Begin(*scaled, 0.2f, {3, 3, 3});
    ui.world.StepSeconds(0.1);
    // Halfway through, the test asks just that the value lies between the ends and leaves the
    // curve open.
    EXPECT_GT(scaled->transform().LocalScale().x, 2.0f);
    EXPECT_LT(scaled->transform().LocalScale().x, 3.0f);
    ui.world.StepSeconds(0.2);
    EXPECT_EQ(scaled->transform().LocalScale(), Vector3(3, 3, 3));

    // A colour tween needs a widget to colour.
    EXPECT_EQ(dv::TweenColor::Begin(*go, 0.2f, dv::Color::black), nullptr);
    // The refused call must not leave a component behind either.
    EXPECT_EQ(go->GetComponent<dv::TweenColor>(), nullptr);
}

TEST(UITweenTemplateTest, AnEnabledTweenInATemplatePlaysWhenItsObjectWakes) {
    uitest::UiScene ui;
    // One tween is enabled and the other is not, on an object that starts inactive, so waking it
    // should start the first alone.
    dv::Template tpl("UI/TestPopup",
                     dv::Json::parse(R"({"name": "GetChildUI", "active": false, "components": [
        {"type": "TweenPosition", "from": [0, 0, 0], "to": [0, 60, 0], "duration": 0.5, "style": "Once",
         "method": "EaseOut"},
        {"type": "TweenScale", "enabled": false, "from": [0.5, 0.5, 0.5], "to": [1, 1, 1], "duration": 0.5}]})"));
    dv::GameObject* go = dv::Instantiate(tpl, &ui.cameraObject->transform());
    ASSERT_NE(go, nullptr);
    auto* move = go->GetComponent<dv::TweenPosition>();
    auto* scale = go->GetComponent<dv::TweenScale>();
    EXPECT_EQ(move->method, dv::UITweenMethod::EaseOut);
    ui.world.Step(5);
    EXPECT_EQ(go->transform().LocalPosition(), Vector3(0, 0, 0)); // inactive: nothing moves

    go->SetActive(true);
    ui.world.StepSeconds(0.25);
    EXPECT_GT(go->transform().LocalPosition().y, 30.0f + 5.0f); // ease-out is past halfway at half time
    EXPECT_EQ(go->transform().LocalScale(), Vector3(1, 1, 1));  // the disabled one waits for code
    // Resetting writes the start value at once, even though this tween is disabled and no frame
    // has run.
    scale->ResetToBeginning();
    EXPECT_EQ(go->transform().LocalScale(), Vector3(0.5f, 0.5f, 0.5f));
    scale->PlayForward();
    // Both runs last 0.5 s. The position tween has had 0.85 s by now and the scale tween 0.6 s, so
    // both rest exactly on their ends.
    ui.world.StepSeconds(0.6);
    EXPECT_EQ(go->transform().LocalPosition(), Vector3(0, 60, 0));
    EXPECT_EQ(go->transform().LocalScale(), Vector3(1, 1, 1));
}

} // namespace
