// Touches: which touch area a finger hits, what it is told, and the last touch position.
#include "UiTestScene.h"

#include "platform/assets/Template.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using dv::Vector2;
using Events = std::vector<std::string>;

// "Back" (400 × 400) in a panel at z 0, "Front" (200 × 200) in a panel at z −10 — both centred
// on the origin — and "Side" (100 × 100) at (300, 0) in the far panel.
struct Layers {
    // Back is created before Front and both cover the origin, so a tap there shows which ordering
    // rule wins. Side stands apart, from x 250 to 350, clear of Back's right edge at 200.
    explicit Layers(uitest::UiScene& ui) {
        far = ui.Panel("FarPanel", 0.0f);
        near = ui.Panel("NearPanel", -10.0f);
        back = ui.Button(&far->gameObject(), "Back", {0, 0}, {400, 400});
        front = ui.Button(&near->gameObject(), "Front", {0, 0}, {200, 200});
        side = ui.Button(&far->gameObject(), "Side", {300, 0}, {100, 100});
    }
    dv::UIPanel* far;
    dv::UIPanel* near;
    dv::GameObject* back;
    dv::GameObject* front;
    dv::GameObject* side;
};

struct HitCase {
    const char* name;
    // Runs after the layers are built and before the first step, so the first frame already sees
    // the changed scene.
    std::function<void(Layers&)> change;
    Vector2 tap;          // camera units
    const char* expected; // nullptr: nothing hit
};

void PrintTo(const HitCase& c, std::ostream* os) {
    *os << c.name;
}

class UIHitTest : public ::testing::TestWithParam<HitCase> {};

// Asks the same question twice, once by a direct raycast and once by a real tap, so the hit test
// and the delivery of events cannot drift apart unnoticed.
TEST_P(UIHitTest, TheTapGoesToTheFrontMostTouchArea) {
    const HitCase& c = GetParam();
    uitest::UiScene ui;
    Layers layers(ui);
    c.change(layers);
    ui.world.Step(1);

    dv::GameObject* hit = dv::UICamera::Raycast(ui.Px(c.tap));
    if (c.expected == nullptr) {
        EXPECT_EQ(hit, nullptr);
    } else {
        // An assert and not an expect: the next line dereferences the hit, so the test has to stop
        // here on null.
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->Name(), c.expected);
    }
    ui.Tap(c.tap);
    // A hit has to give exactly down, up and click in this order, on the expected object alone; a
    // miss has to leave the event list empty.
    const Events want = c.expected == nullptr
                            ? Events{}
                            : Events{std::string(c.expected) + ":down", std::string(c.expected) + ":up",
                                     std::string(c.expected) + ":click"};
    EXPECT_EQ(ui.events, want);
}

// Cases without a change still need something to call, because calling an empty std::function
// throws.
const auto kNoChange = [](Layers&) {};

// The name of each case becomes the suffix of its test name, so it has to be unique and made of
// letters, digits or underscores. Each row starts from a fresh Layers, so changes do not leak into
// the next row.
INSTANTIATE_TEST_SUITE_P(
    Cases, UIHitTest,
    ::testing::Values(
        HitCase{"NearerPanelCoversTheButtonBehind", kNoChange, {0, 0}, "Front"},
        HitCase{"OutsideTheNearAreaTheFarOneIsHit", kNoChange, {150, 150}, "Back"},
        HitCase{"EdgeOfAnAreaCounts", kNoChange, {100, 0}, "Front"},
        HitCase{"NothingThere", kNoChange, {0, 500}, nullptr},
        HitCase{"InactiveObjectIsNotHit", [](Layers& l) { l.front->SetActive(false); }, {0, 0}, "Back"},
        HitCase{"InactivePanelHidesItsAreas",
                [](Layers& l) { l.near->gameObject().SetActive(false); },
                {0, 0},
                "Back"},
        HitCase{"DisabledColliderIsNotHit",
                [](Layers& l) { l.front->GetComponent<dv::UIBoxCollider>()->SetEnabled(false); },
                {0, 0},
                "Back"},
        HitCase{"DisabledButtonLetsTheTouchThrough",
                [](Layers& l) { l.front->AddComponent<dv::UIButton>()->isEnabled = false; },
                {0, 0},
                "Back"},
        HitCase{"MovingThePanelBehindSwapsTheOrder",
                [](Layers& l) {
                    // A smaller z is nearer to the viewer: at 10 this panel falls behind the far
                    // one at 0, and Back comes out on top.
                    l.near->transform().SetLocalPosition({0, 0, 10});
                },
                {0, 0},
                "Back"},
        HitCase{"SameZHigherPanelDepthWins",
                [](Layers& l) {
                    // Equal z takes distance out of the decision, which leaves the panel depth to
                    // settle it.
                    l.near->transform().SetLocalPosition({0, 0, 0});
                    l.far->depth = 5;
                },
                {0, 0},
                "Back"},
        HitCase{"SamePanelHigherWidgetDepthWins",
                [](Layers& l) {
                    // Once Front hangs under Back's panel, the panels no longer tell the two
                    // apart, and the widget depth of 3 lifts Back above it.
                    l.front->transform().SetParent(&l.far->transform(), false);
                    l.back->GetComponent<dv::UISprite>()->depth = 3;
                },
                {0, 0},
                "Back"},
        HitCase{"SamePanelAndDepthTheLaterInTreeOrderWins",
                [](Layers& l) { l.front->transform().SetParent(&l.far->transform(), false); },
                {0, 0},
                "Front"},
        HitCase{"ResizedAreaFromCode",
                [](Layers& l) {
                    // The collider alone is resized, not the sprite. Around Side's position (300,
                    // 0) the area now runs from x −150 to 750 and from y −125 to 655, which takes
                    // in the tap at y 600; before, it ended at y 50.
                    auto* box = l.side->GetComponent<dv::UIBoxCollider>();
                    box->size = {900, 780, 0};
                    box->center = {0, 265, 0};
                },
                {300, 600},
                "Side"},
        HitCase{"ScaledParentScalesTheArea",
                [](Layers& l) {
                    // Three times 100 units around x 300 reaches from 150 to 450, so 440 is
                    // inside; unscaled, the area would end at 350.
                    l.side->transform().SetLocalScale({3, 3, 1});
                },
                {440, 0},
                "Side"}),
    [](const ::testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

TEST(UITouchTest, PressAndClickArriveInOrderAcrossFrames) {
    uitest::UiScene ui;
    dv::UIPanel* panel = ui.Panel("Panel", 0);
    ui.Button(&panel->gameObject(), "Ok", {0, -200}, {240, 96});
    ui.world.Step(1);

    // This queues the touch without delivering it. The next step brings the press and the one
    // after it the release, which is why the test looks at the events between the two steps.
    ui.world.input().Tap(ui.Px({0, -200}));
    ui.world.Step(1);
    EXPECT_EQ(ui.events, (Events{"Ok:down"}));
    EXPECT_TRUE(dv::UICamera::IsPressingUI());
    ASSERT_NE(dv::UICamera::PressedObject(), nullptr);
    EXPECT_EQ(dv::UICamera::PressedObject()->Name(), "Ok");
    ui.world.Step(1);
    EXPECT_EQ(ui.events, (Events{"Ok:down", "Ok:up", "Ok:click"}));
    EXPECT_FALSE(dv::UICamera::IsPressingUI());
}

TEST(UITouchTest, LiftingOffTheButtonReleasesWithoutAClick) {
    uitest::UiScene ui;
    dv::UIPanel* panel = ui.Panel("Panel", 0);
    ui.Button(&panel->gameObject(), "Ok", {0, 0}, {200, 100});
    ui.world.Step(1);
    std::vector<bool> over;
    // The handler keeps a reference to `over`, so the vector has to stay alive while the steps
    // below deliver events.
    dv::UIEventListener::Get(*dv::UICamera::Raycast(ui.Px({0, 0}))).onDragOver.Add([&](bool o) {
        over.push_back(o);
    });

    // The button's top edge is at y 50 and the finger ends at 400, so it leaves on the way. Six
    // steps cover the four frames of the drag and the release.
    ui.world.input().Drag(ui.Px({0, 0}), ui.Px({0, 400}), 4);
    ui.world.Step(6);
    EXPECT_EQ(ui.events, (Events{"Ok:down", "Ok:up"}));
    // Leaving is reported once, when it happens: no repeated false for each further frame outside,
    // and no true for the initial press.
    EXPECT_EQ(over, (std::vector<bool>{false}));
}

TEST(UITouchTest, SlidingBackOntoTheButtonStillClicks) {
    uitest::UiScene ui;
    dv::UIPanel* panel = ui.Panel("Panel", 0);
    ui.Button(&panel->gameObject(), "Ok", {0, 0}, {200, 100});
    ui.world.Step(1);
    auto& in = ui.world.input();
    // The touches are scripted by absolute frame number, counted from the next frame to run:
    // press, slide out to y 300, return to (10, 0), lift. Four steps play all of them. Where the
    // finger lifts decides the click; having been outside in between does not cancel it.
    const uint64_t f = in.NextFrame();
    in.TouchDown(f, 0, ui.Px({0, 0}));
    in.TouchMove(f + 1, 0, ui.Px({0, 300}));
    in.TouchMove(f + 2, 0, ui.Px({10, 0}));
    in.TouchUp(f + 3, 0, ui.Px({10, 0}));
    ui.world.Step(4);
    EXPECT_EQ(ui.events, (Events{"Ok:down", "Ok:up", "Ok:click"}));
}

TEST(UITouchTest, AFingerThatCameDownElsewhereDoesNotClickWhereItLifts) {
    uitest::UiScene ui;
    dv::UIPanel* panel = ui.Panel("Panel", 0);
    ui.Button(&panel->gameObject(), "Ok", {0, 0}, {200, 100});
    ui.world.Step(1);
    // The press happens at y 400, well above the button, and the lift at its centre. With no press
    // on the button there is neither a release nor a click to report.
    ui.world.input().Drag(ui.Px({0, 400}), ui.Px({0, 0}), 3);
    ui.world.Step(5);
    EXPECT_TRUE(ui.events.empty());
}

TEST(UITouchTest, LastTouchPositionFollowsEveryTouchInScreenPixels) {
    uitest::UiScene ui(540, 960);
    ui.world.Step(1);
    EXPECT_EQ(dv::UICamera::LastTouchPosition(), Vector2(0, 0));

    auto& in = ui.world.input();
    // Frame f + 2 is left without an entry on purpose, so that the third step shows a finger held
    // still. Positions are raw pixels here, not passed through Px, because the last touch position
    // is kept in pixels.
    const uint64_t f = in.NextFrame();
    in.TouchDown(f, 0, {100, 200});
    in.TouchMove(f + 1, 0, {150, 260});
    in.TouchUp(f + 3, 0, {170, 300});
    ui.world.Step(1);
    EXPECT_EQ(dv::UICamera::LastTouchPosition(), Vector2(100, 200));
    EXPECT_FALSE(dv::UICamera::IsPressingUI()); // no touch area under the finger
    ui.world.Step(1);
    EXPECT_EQ(dv::UICamera::LastTouchPosition(), Vector2(150, 260));
    ui.world.Step(1); // held still
    EXPECT_EQ(dv::UICamera::LastTouchPosition(), Vector2(150, 260));
    ui.world.Step(1);
    EXPECT_EQ(dv::UICamera::LastTouchPosition(), Vector2(170, 300));
    ui.world.Step(3);
    EXPECT_EQ(dv::UICamera::LastTouchPosition(), Vector2(170, 300)); // kept after the finger lifted
}

TEST(UITouchTest, AHandlerThatDestroysItsButtonEndsTheTouchQuietly) {
    uitest::UiScene ui;
    dv::UIPanel* panel = ui.Panel("Panel", 0);
    dv::GameObject* button = ui.Button(&panel->gameObject(), "Close", {0, 0}, {200, 100});
    // The object goes away while its own press is being delivered. The camera then has to drop the
    // touch: no release or click may follow, and no press may remain. After that the captured
    // pointer dangles, so the test does not use it again.
    dv::UIEventListener::Get(*button).onPress.Add([button](bool down) {
        if (down) {
            dv::DestroyImmediate(button);
        }
    });
    ui.world.Step(1);
    ui.Tap({0, 0});
    EXPECT_EQ(ui.events, (Events{"Close:down"}));
    EXPECT_FALSE(dv::UICamera::IsPressingUI());
}

TEST(UITouchTest, ClippedAwayPartsOfAPanelTakeNoTouches) {
    uitest::UiScene ui;
    dv::UIPanel* panel = ui.Panel("List", 0);
    panel->clipping = true;
    // The clip area reaches from y −100 to 100 while the entry reaches from −300 to 300. Both
    // probes lie on the entry, so the clip area alone makes the difference between y 90 and y 150.
    panel->clipSize = {400, 200};
    ui.Button(&panel->gameObject(), "Entry", {0, 0}, {380, 600});
    ui.world.Step(1);
    EXPECT_NE(dv::UICamera::Raycast(ui.Px({0, 90})), nullptr);
    EXPECT_EQ(dv::UICamera::Raycast(ui.Px({0, 150})), nullptr); // on the entry, outside the clip area
}

TEST(UITouchTest, ATemplateBuiltButtonReadsItsFieldsAndClicks) {
    uitest::UiScene ui;
    // Enum fields are given by name, except the label's overflow, which is given as a number, so
    // both spellings are covered. The collider's centre of 48 is half its height and puts the area
    // on top of the object's position.
    dv::Template tpl("UI/TestButton", dv::Json::parse(R"({
        "name": "OkButton", "position": [0, -200, 0],
        "components": [
            {"type": "UIPanel", "depth": 4},
            {"type": "UISprite", "spriteName": "Button_close", "width": 240, "height": 96, "depth": 2,
             "pivot": "Bottom", "spriteType": "Filled", "fillDirection": "Radial360", "fillAmount": 0.5},
            {"type": "UIBoxCollider", "size": [240, 96, 0], "center": [0, 48, 0]},
            {"type": "UIButton", "pressed": [1, 0, 0]}],
        "children": [
            {"name": "Label", "components": [{"type": "UILabel", "text": "OK", "fontSize": 40,
                                              "alignment": "Left", "overflow": 3}]}]})"));
    dv::GameObject* go = dv::Instantiate(tpl, &ui.cameraObject->transform());
    ASSERT_NE(go, nullptr);
    // No warning means that the component types and field values in the template were understood.
    EXPECT_FALSE(ui.world.log().CountLevel(dv::LogLevel::Warning) > 0);
    auto* sprite = go->GetComponent<dv::UISprite>();
    EXPECT_EQ(sprite->pivot, dv::UIPivot::Bottom);
    EXPECT_EQ(sprite->type, dv::UISpriteType::Filled);
    EXPECT_EQ(sprite->fillDirection, dv::UIFillDirection::Radial360);
    EXPECT_FLOAT_EQ(sprite->fillAmount, 0.5f);
    EXPECT_EQ(sprite->depth, 2);
    EXPECT_EQ(go->GetComponent<dv::UIPanel>()->depth, 4);
    auto* label = go->transform().Find("Label")->gameObject().GetComponent<dv::UILabel>();
    EXPECT_EQ(label->alignment, dv::TextAlign::Left);
    // The number 3 stands for this mode in templates, so reordering the enum would change what
    // such a template means.
    EXPECT_EQ(label->overflow, dv::UILabelOverflow::ShrinkContent);
    // Three numbers suffice for a colour; alpha then comes out as 1.
    EXPECT_EQ(go->GetComponent<dv::UIButton>()->pressed, dv::Color(1, 0, 0, 1));

    int clicks = 0;
    go->GetComponent<dv::UIButton>()->onClick.Add([&] { ++clicks; });
    // The object sits at y −200, so the area runs from x −120 to 120 and from y −200 to −104. The
    // first tap at (100, −160) is inside and the second at y −220 misses by 20 units.
    ui.world.Step(1);
    ui.Tap({100, -160}); // inside the area, which sits above the object (centre 48 up)
    EXPECT_EQ(clicks, 1);
    ui.Tap({0, -220}); // below the object: outside the area
    EXPECT_EQ(clicks, 1);
}

TEST(UITouchTest, AnUnknownEnumNameIsReportedAndTheFieldKept) {
    uitest::UiScene ui;
    // Two enum names here are unknown and one number is good. A bad name must neither stop the
    // object from being built nor keep the fields after it from being read.
    dv::Template tpl("UI/TestBad", dv::Json::parse(R"({"name": "Bad", "components": [
        {"type": "UISprite", "spriteType": "Tiled", "pivot": "Middle", "fillAmount": 0.3}]})"));
    dv::GameObject* go = dv::Instantiate(tpl, &ui.cameraObject->transform());
    ASSERT_NE(go, nullptr);
    auto* sprite = go->GetComponent<dv::UISprite>();
    ASSERT_NE(sprite, nullptr);
    // Center and Simple are the values the fields had before the template was read.
    EXPECT_EQ(sprite->pivot, dv::UIPivot::Center);
    EXPECT_EQ(sprite->type, dv::UISpriteType::Simple);
    EXPECT_FLOAT_EQ(sprite->fillAmount, 0.3f); // the good fields still land
    EXPECT_GT(ui.world.log().CountLevel(dv::LogLevel::Warning), 0);
}

} // namespace
