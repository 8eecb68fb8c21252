// The world markers over a stand-in match: the crowd counter's pull-in of far rivals on 9:16 and
// 9:19.5 phones, its labels and throttles, edge pinning with the arrow (and the drawn content
// kept on the screen), the plain mark, the two pop-ups' timing and the item locator.
#include "foundation/ResourceMgr.h"
#include "platform/core/Engine.h"
#include "platform/core/Mathf.h"
#include "platform/core/Transform.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UIWidget.h"
#include "tests/ui/MatchScreensKit.h"
#include "ui/markers/ChildCountUI.h"
#include "ui/markers/GetChildUI.h"
#include "ui/markers/GetItemUI.h"
#include "ui/markers/ItemPosUI.h"
#include "ui/markers/MainCheckUI.h"
#include "ui/markers/WorldToUI.h"

#include <cmath>
#include <string>

namespace {

using dv::Vector3;

// A screen shape the tests run on. The sizes are pixels, and the name appears only in failure
// messages.
struct Phone {
    int width;
    int height;
    const char* name;
};
// The two shapes differ in width over height: 540/960 is 0.5625, while 720/1560 is about 0.46. The
// tests expect different vertical pin limits on them, and a distance-based rise on the taller one.
constexpr Phone k916{540, 960, "9:16"};
constexpr Phone k195{720, 1560, "9:19.5"};

// Compares x and y only, so a difference in z passes unnoticed. Tests that care about depth, such
// as the pinning cases, check z themselves.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

// Adds to the shared match fixture what the marker tests need: a phone size, template copies, and
// an independent projection to compare marker positions with. Tests that compare against Projected
// call UsePhone first, because both the projection and the markers depend on the current screen.
class MarkerTest : public screenskit::MatchScreensFixture {
protected:
    // The size has to be set before the centres are taken. Each marker class has its own static
    // TakeScreenCentre, so a class left out here could go on using the centre of an earlier screen
    // size.
    void UsePhone(const Phone& phone) {
        dv::Screen::SetSize(phone.width, phone.height);
        ChildCountUI::TakeScreenCentre();
        MainCheckUI::TakeScreenCentre();
        GetChildUI::TakeScreenCentre();
        GetItemUI::TakeScreenCentre();
        ItemPosUI::TakeScreenCentre();
        world.Step();
    }

    // A pooled copy of a marker template under the UI camera, hidden, as the match makes them.
    template <class T> T* MakeMarker(const char* path) {
        dv::GameObject* copy = ResourceMgr::Instantiate<dv::GameObject>(path);
        EXPECT_NE(copy, nullptr) << path;
        copy->transform().SetParent(&UIMgr::instance()->UICameraObject()->transform(), false);
        copy->transform().SetLocalScale(Vector3::one);
        // The copy starts hidden and the test's later Init call brings it up. Checks that a marker
        // is active therefore also check Init.
        copy->SetActive(false);
        return copy->GetComponent<T>();
    }

    // Where the plain projection puts a world point, in the markers' UI units.
    Vector3 Projected(const Vector3& world) const {
        const float h = markers::ScreenHScale();
        // Subtracting the centre turns pixels from the screen corner into an offset from the
        // middle. Both axes are then multiplied by the height scale; using the width scale for x
        // would give a different answer wherever the two scales differ.
        return (camera->WorldToScreenPoint(world) - markers::ScreenCentre()) * h;
    }

    // Every widget the marker draws lies inside the screen.
    void ExpectOnScreen(const dv::GameObject& marker, const std::string& what) {
        std::vector<dv::UIWidget*> widgets;
        marker.GetComponentsInChildren(widgets, false);
        // Without this check a marker with no widgets would pass, since the loop below would have
        // nothing to test. A failure here returns from this helper only; the calling test carries
        // on.
        ASSERT_FALSE(widgets.empty()) << what;
        const float w = static_cast<float>(dv::Screen::Width());
        const float h = static_cast<float>(dv::Screen::Height());
        for (const dv::UIWidget* widget : widgets) {
            const dv::Rect2D r = UICamera().ScreenRect(*widget);
            // The rectangle is in screen pixels, not UI units, and may overshoot each edge by one
            // pixel to absorb rounding.
            EXPECT_TRUE(r.x >= -1 && r.y >= -1 && r.Right() <= w + 1 && r.Top() <= h + 1)
                << what << ": " << widget->gameObject().Name() << " at [" << r.x << ", " << r.y << " "
                << r.width << "x" << r.height << "] on " << w << "x" << h;
        }
    }

    // Markers are expected two units above the point they follow. The offset is added after any
    // pull-in, so it is not shortened along with the distance.
    const Vector3 kOffset{0.0f, 2.0f, 0.0f};
};

// ---- the crowd counter -------------------------------------------------------------------------

TEST_F(MarkerTest, AFarRivalIsDrawnWhereAPointTwentyUnitsAwayWouldBe) {
    UsePhone(k916);
    AddLeader(0, Vector3::zero, 4);
    // 25 units away: (15, 0, 20); the point 20 units toward it is (12, 0, 16).
    Unit* rival = AddLeader(3, {15.0f, 0.0f, 20.0f}, 6);
    auto* counter = MakeMarker<ChildCountUI>("UI/ChildCountUI");
    counter->Init(rival);
    world.Step(2);

    // The rival is scaled toward the user by 20/25, from (15, 0, 20) to (12, 0, 16), and then
    // lifted to (12, 2, 16). On this phone the plain projection of that point is the whole answer,
    // with no extra rise.
    ExpectNear(counter->transform().LocalPosition(), Projected(Vector3(12.0f, 0.0f, 16.0f) + kOffset), 0.05f,
               "pulled in to 20 units");
    // The label keeps the true distance of 25 although the counter is drawn as if at 20.
    EXPECT_EQ(counter->Label->text, "7(25M)"); // six members and the leader
    // Team 3 uses the art numbered 4, and the base and the arrow must agree on that number.
    EXPECT_EQ(counter->Sprite->spriteName, "Npc_4_number_base");
    EXPECT_EQ(counter->ArrSprite->spriteName, "Npc_4_arrow");
    EXPECT_EQ(counter->NameLabel->text, "Rival 3");
}

// The rise applies to the pulled-in position on the tall screen. The test measures it as the gap
// in y between the counter and the plain projection of the pulled-in point, so a change to the
// projection itself does not disturb it.
TEST_F(MarkerTest, OnATallPhoneAPulledInCounterRisesWithDistanceUpToSixtyUnits) {
    struct Case {
        // World units between the user at the origin and the rival.
        float distance;
        // Expected extra height in UI units.
        float raise;
    };
    // The cases fit 6 UI units of rise per world unit beyond 20, capped at 60: 25 gives 5 * 6 =
    // 30, 30 gives 60, and 35 would give 90 but stops at 60. Exactly 20 gives no rise.
    const Case cases[] = {{25.0f, 30.0f}, {30.0f, 60.0f}, {35.0f, 60.0f}, {100.0f, 60.0f}, {20.0f, 0.0f}};
    UsePhone(k195);
    AddLeader(0, Vector3::zero, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // Straight ahead, so neither pin applies.
        Unit* rival = AddLeader(2, {0.0f, 0.0f, c.distance}, 1);
        auto* counter = MakeMarker<ChildCountUI>("UI/ChildCountUI");
        counter->Init(rival);
        world.Step(2);
        // Mirrors the pull-in: a rival at 100 is projected from 20 units away. At the limit itself
        // the point is unchanged.
        const Vector3 rim{0.0f, 0.0f, std::min(c.distance, markers::kPullInDistance)};
        const Vector3 plain = Projected(rim + kOffset);
        EXPECT_NEAR(counter->transform().LocalPosition().y - plain.y, c.raise, 0.05f);
        EXPECT_NEAR(counter->transform().LocalPosition().x, plain.x, 0.05f);
    }
}

// The user's counter has no distance suffix, and its position is the plain projection of the
// leader's own point raised by two units.
TEST_F(MarkerTest, TheUsersOwnCounterShowsOnlyTheCountAndIsNeverPulledIn) {
    UsePhone(k916);
    Unit* user = AddLeader(0, {3.0f, 0.0f, 4.0f}, 3);
    auto* counter = MakeMarker<ChildCountUI>("UI/ChildCountUI");
    counter->Init(user);
    world.Step(2);
    EXPECT_EQ(counter->Label->text, "4");
    EXPECT_EQ(counter->NameLabel->text, "Player");
    ExpectNear(counter->transform().LocalPosition(), Projected(Vector3(3.0f, 2.0f, 4.0f)), 0.05f,
               "over the user");

    // SetCrowd sets the member total rather than adding to it: 9 members and the leader make 10,
    // whatever the crowd was before.
    SetCrowd(*user, 9);
    world.Step(2);
    EXPECT_EQ(counter->Label->text, "10");
}

// Overwrites the label with a marker text to detect writes: if the text survives, the counter did
// not touch it, which comparing equal strings could not show.
TEST_F(MarkerTest, ACounterRewritesItsLabelOnlyWhenItsNumberChanges) {
    UsePhone(k916);
    AddLeader(0, Vector3::zero, 0);
    Unit* rival = AddLeader(1, {0.0f, 0.0f, 12.0f}, 2);
    auto* counter = MakeMarker<ChildCountUI>("UI/ChildCountUI");
    counter->Init(rival);
    world.Step(2);
    ASSERT_EQ(counter->Label->text, "3(12M)");

    // Unchanged numbers: nothing writes over the text for a whole second.
    counter->Label->text = "untouched";
    // The rival really moves here, so the counter has a new position to follow, but 12.4 still
    // counts as 12 whole units. Neither this value nor 13.2 below depends on whether the distance
    // is rounded or cut off.
    rival->transform().SetPosition({0.0f, 0.0f, 12.4f});
    world.StepSeconds(1.0);
    EXPECT_EQ(counter->Label->text, "untouched");

    // A new whole distance, or a new count while the rival stands still, is written.
    rival->transform().SetPosition({0.0f, 0.0f, 13.2f});
    world.StepSeconds(0.1);
    EXPECT_EQ(counter->Label->text, "3(13M)");
    // The rival stays at 13.2, so only the count can trigger this rewrite: five members and the
    // leader give 6.
    SetCrowd(*rival, 5);
    world.StepSeconds(0.1);
    EXPECT_EQ(counter->Label->text, "6(13M)");
}

// Walks through the throttle one frame at a time at 60 frames a second. After the first move the
// wait is 0.03 s; one frame later only about 0.017 s have passed, and after two about 0.033 s, so
// the third step is the first that may move it.
TEST_F(MarkerTest, ACounterMovesAtMostOncePerThreeHundredthsOfASecond) {
    UsePhone(k916);
    AddLeader(0, Vector3::zero, 0);
    Unit* rival = AddLeader(1, {0.0f, 0.0f, 10.0f}, 0);
    auto* counter = MakeMarker<ChildCountUI>("UI/ChildCountUI");
    counter->Init(rival);
    world.Step(); // the first update after Init moves it and waits 0.03 s
    const Vector3 before = counter->transform().LocalPosition();
    // The new spot is about 10.8 units from the user, below the pull-in distance, so the expected
    // position is a plain projection.
    rival->transform().SetPosition({4.0f, 0.0f, 10.0f});
    world.Step(); // 1/60 s later: still waiting
    // The tolerance is far tighter than elsewhere because the counter must not have moved at all.
    ExpectNear(counter->transform().LocalPosition(), before, 0.001f, "within 0.03 s");
    world.Step(); // 2/60 s: due
    ExpectNear(counter->transform().LocalPosition(), Projected(Vector3(4.0f, 2.0f, 10.0f)), 0.05f,
               "after 0.03 s");
}

// Covers two ways of losing a leader: the unit still exists but is no longer active, or its whole
// object is destroyed while the counter still refers to it.
TEST_F(MarkerTest, ACounterHidesItselfWhenItsLeaderStopsOrIsGone) {
    UsePhone(k916);
    AddLeader(0, Vector3::zero, 0);
    Unit* stops = AddLeader(1, {0.0f, 0.0f, 10.0f}, 0);
    Unit* goes = AddLeader(2, {0.0f, 0.0f, 12.0f}, 0);
    auto* a = MakeMarker<ChildCountUI>("UI/ChildCountUI");
    auto* b = MakeMarker<ChildCountUI>("UI/ChildCountUI");
    a->Init(stops);
    b->Init(goes);
    world.Step();
    // Both must be visible first, otherwise the hidden state checked below would prove nothing.
    ASSERT_TRUE(a->gameObject().ActiveSelf() && b->gameObject().ActiveSelf());
    stops->Active = false;
    dv::Destroy(&goes->gameObject());
    world.Step(2);
    EXPECT_FALSE(a->gameObject().ActiveSelf());
    EXPECT_FALSE(b->gameObject().ActiveSelf());
}

TEST_F(MarkerTest, NameUpdateShowsTheLeadersNewName) {
    UsePhone(k916);
    AddLeader(0, Vector3::zero, 0);
    Unit* rival = AddLeader(1, {0.0f, 0.0f, 10.0f}, 0, "Old Name");
    auto* counter = MakeMarker<ChildCountUI>("UI/ChildCountUI");
    counter->Init(rival);
    rival->PlayerName = "좀비대장";
    // No frame is stepped after the rename, so this call alone has to update the label. The Korean
    // name also checks that multi-byte text arrives unchanged.
    counter->NameUpdate();
    EXPECT_EQ(counter->NameLabel->text, "좀비대장");
}

// ---- edge pinning ------------------------------------------------------------------------------

TEST_F(MarkerTest, PinningKeepsMarkersInsideTheirBandAndTurnsTheArrowOnlyWhenPinned) {
    struct Case {
        Phone phone;
        // Input position in UI units from the screen centre, with the projected depth in z.
        Vector3 projected;
        // Expected result. A pinned marker ends with z at 0, while one inside the band keeps its
        // depth of 35.
        Vector3 pinned;
        // Whether the arrow should point at the target; otherwise it should rest at -90 degrees.
        bool turned;
    };
    // The vertical band is uneven and depends on the phone: -448 to 576 on 9:16, -576 to 640 on
    // 9:19.5. That is why y = -500 is pinned on the first and left alone on the second.
    const Case cases[] = {
        {k916, {300.0f, 10.0f, 35.0f}, {288.0f, 10.0f, 0.0f}, true},
        {k916, {-300.0f, 10.0f, 35.0f}, {-288.0f, 10.0f, 0.0f}, true},
        {k916, {100.0f, 10.0f, 35.0f}, {100.0f, 10.0f, 35.0f}, false},
        {k916, {0.0f, -500.0f, 35.0f}, {0.0f, -448.0f, 0.0f}, true},
        {k916, {0.0f, 600.0f, 35.0f}, {0.0f, 576.0f, 0.0f}, true},
        {k195, {0.0f, -500.0f, 35.0f}, {0.0f, -500.0f, 35.0f}, false},
        {k195, {0.0f, -600.0f, 35.0f}, {0.0f, -576.0f, 0.0f}, true},
        {k195, {0.0f, 700.0f, 35.0f}, {0.0f, 640.0f, 0.0f}, true},
        // Both pins at once: the vertical one keeps the x the horizontal one left.
        {k916, {400.0f, -900.0f, 35.0f}, {288.0f, -448.0f, 0.0f}, true},
    };
    const Vector3 user{0.0f, 0.0f, 0.0f};
    const Vector3 target{30.0f, 0.0f, 50.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.phone.name) + " at " + std::to_string(c.projected.x) + ", " +
                     std::to_string(c.projected.y));
        // Setting the size is enough here, without UsePhone: the position is passed in already
        // projected, and the scales are read from the new size in the call below.
        dv::Screen::SetSize(c.phone.width, c.phone.height);
        dv::GameObject* marker = dv::GameObject::Create("marker");
        dv::GameObject* arrow = dv::GameObject::Create("arrow");
        arrow->transform().SetParent(&marker->transform(), false);
        // Starts away from the rest angle, so an unpinned case passes only if the arrow is
        // actually put back to -90.
        arrow->transform().SetLocalEulerAngles({0.0f, 0.0f, 45.0f});
        markers::PlacePinned(marker->transform(), c.projected, &arrow->transform(), target, user,
                             markers::ScreenWScale(), markers::ScreenHScale());
        const Vector3 p = marker->transform().LocalPosition();
        EXPECT_NEAR(p.x, c.pinned.x, 0.01f);
        EXPECT_NEAR(p.y, c.pinned.y, 0.01f);
        EXPECT_NEAR(p.z, c.pinned.z, 0.01f);
        // (30, 0, 50 - 20) seen from the origin: 45 degrees.
        const float expected = c.turned ? 45.0f : -90.0f;
        const float angle = arrow->transform().LocalEulerAngles().z;
        // DeltaAngle compares around the circle, so -90 and 270 count as the same angle.
        EXPECT_NEAR(dv::Mathf::DeltaAngle(angle, expected), 0.0f, 0.01f) << angle;
        dv::Destroy(marker);
    }
}

// Separates two things: the drawn widgets must fit on the screen, yet the marker's own transform
// must stay at the pin limit. Moving the whole marker to make its content fit would break the last
// check.
TEST_F(MarkerTest, APinnedCounterStaysWhollyOnTheScreenOnEitherPhone) {
    for (const Phone& phone : {k916, k195}) {
        UsePhone(phone);
        AddLeader(0, Vector3::zero, 0);
        struct Far {
            Vector3 at;
            const char* what;
        };
        // Directions chosen to push the marker toward different edges. The raised and lowered
        // points use y, since distance along the ground alone would not drive a marker that far up
        // or down.
        const Far fars[] = {{{80.0f, 0.0f, 5.0f}, "far right"},
                            {{-80.0f, 0.0f, 5.0f}, "far left"},
                            {{0.0f, 40.0f, 10.0f}, "far up"},
                            {{60.0f, -40.0f, 10.0f}, "down right"}};
        for (const Far& far : fars) {
            const std::string what = std::string(far.what) + " on " + phone.name;
            // A large crowd and a long name widen the labels, which makes the fit harder than for
            // the bare marker point.
            Unit* rival = AddLeader(5, far.at, 30, "Captain Ooze");
            auto* counter = MakeMarker<ChildCountUI>("UI/ChildCountUI");
            counter->Init(rival);
            world.Step(4);
            ExpectOnScreen(counter->gameObject(), what);
            game->GameStart = true; // locators show only while a match runs
            auto* locator = MakeMarker<ItemPosUI>("UI/ItemPosUI");
            // The locator follows any game object, so the rival doubles as the item box and gives
            // the same extreme positions.
            locator->Init(&rival->gameObject());
            world.Step(4);
            ExpectOnScreen(locator->gameObject(), "locator " + what);
        }
        // The marker's own point is where pinning puts it, whatever its content does.
        Unit* right = AddLeader(6, {80.0f, 0.0f, 5.0f}, 0);
        auto* counter = MakeMarker<ChildCountUI>("UI/ChildCountUI");
        counter->Init(right);
        world.Step(4);
        // The horizontal limit is 288 on both phones, unlike the vertical ones.
        EXPECT_NEAR(counter->transform().LocalPosition().x, 288.0f, 0.01f) << phone.name;
    }
}

// ---- the plain mark and the pop-ups ------------------------------------------------------------

TEST_F(MarkerTest, TheMarkFollowsItsLeaderEveryFrameAndGoesOffScreenWithoutACamera) {
    UsePhone(k916);
    Unit* user = AddLeader(0, {2.0f, 0.0f, 6.0f}, 0);
    auto* mark = MakeMarker<MainCheckUI>("UI/MainCheckUI");
    mark->Init(user);
    // A single step is enough here and after the move below: the mark has no wait between updates,
    // unlike the crowd counter.
    world.Step();
    ExpectNear(mark->transform().LocalPosition(), Projected({2.0f, 2.0f, 6.0f}), 0.05f, "over the leader");
    user->transform().SetPosition({-3.0f, 0.0f, 6.0f});
    world.Step();
    ExpectNear(mark->transform().LocalPosition(), Projected({-3.0f, 2.0f, 6.0f}), 0.05f, "a frame later");

    dv::Destroy(&camera->gameObject());
    world.Step(2);
    // Without the camera Projected cannot be used, so the expected position comes straight from
    // the constant: scaled to UI units, with no screen centre subtracted.
    const float far = markers::kOffScreen * markers::ScreenHScale();
    ExpectNear(mark->transform().LocalPosition(), {far, far, far}, 0.5f, "no main camera");
}

// Init places each pop-up once, so the later move of the civilian must not show. The steps add up
// to 0.9, 1.05, 1.9 and 2.05 seconds, which brackets the 1 s and 2 s lifetimes from both sides.
TEST_F(MarkerTest, PopUpsStayWhereTheyWereShownAndHideOnTime) {
    UsePhone(k916);
    AddLeader(0, Vector3::zero, 0);
    dv::GameObject* civilian = dv::GameObject::Create("civilian");
    civilian->transform().SetPosition({1.0f, 0.0f, 8.0f});
    auto* recruit = MakeMarker<GetChildUI>("UI/GetChildUI");
    recruit->Init(nullptr, civilian, 7);
    auto* pickup = MakeMarker<GetItemUI>("UI/GetItemUI");
    pickup->Init(&civilian->transform(), static_cast<uint8_t>(eItemType::FastMove));
    // Checked before any step, so Init itself must have filled in the text and the icon.
    EXPECT_EQ(recruit->Label->text, "+7");
    EXPECT_EQ(pickup->Sprite->spriteName, "Booster_icon");

    civilian->transform().SetPosition({20.0f, 0.0f, 8.0f}); // the pop-ups do not follow
    world.StepSeconds(0.9);
    ExpectNear(recruit->transform().LocalPosition(), Projected({1.0f, 2.0f, 8.0f}), 0.05f, "recruit pop-up");
    EXPECT_TRUE(recruit->gameObject().ActiveSelf());
    world.StepSeconds(0.15);
    EXPECT_FALSE(recruit->gameObject().ActiveSelf()) << "a recruit pop-up lasts 1 s";
    EXPECT_TRUE(pickup->gameObject().ActiveSelf());
    world.StepSeconds(0.85);
    EXPECT_TRUE(pickup->gameObject().ActiveSelf());
    world.StepSeconds(0.15);
    EXPECT_FALSE(pickup->gameObject().ActiveSelf()) << "a pickup pop-up lasts 2 s";

    // Reused for a shield: its own icon at the picture's size.
    pickup->Init(civilian, static_cast<uint8_t>(eItemType::Shield));
    EXPECT_EQ(pickup->Sprite->spriteName, "Ingame_shield_icon");
    // The pop-up had already hidden itself, so a second Init must show it again at once, without
    // waiting for a frame.
    EXPECT_TRUE(pickup->gameObject().ActiveSelf());
}

// ---- the item locator --------------------------------------------------------------------------

TEST_F(MarkerTest, ALocatorShowsTheDistanceAndHidesWhenItsBoxGoes) {
    UsePhone(k916);
    // A locator hides while no match is running, so this must be set before the steps below or the
    // box would not matter.
    game->GameStart = true;
    AddLeader(0, Vector3::zero, 0);
    dv::GameObject* box = dv::GameObject::Create("ItemBox");
    box->transform().SetPosition({0.0f, 0.0f, 9.0f});
    auto* locator = MakeMarker<ItemPosUI>("UI/ItemPosUI");
    locator->Init(box);
    world.Step(2);
    EXPECT_EQ(locator->Label->text, "ITEM(9M)");
    ExpectNear(locator->transform().LocalPosition(), Projected({0.0f, 2.0f, 9.0f}), 0.05f, "near box");

    box->transform().SetPosition({0.0f, 0.0f, 40.0f});
    world.StepSeconds(0.1);
    EXPECT_EQ(locator->Label->text, "ITEM(40M)");
    // As with the counter, the label gives the real 40 units while the position is that of a point
    // 20 units away, lifted by two.
    ExpectNear(locator->transform().LocalPosition(), Projected({0.0f, 2.0f, 20.0f}), 0.05f, "pulled in");

    box->SetActive(false);
    world.Step(2);
    EXPECT_FALSE(locator->gameObject().ActiveSelf());
}

// The boxes of an ended match stay out until the reset; their locators must not draw over the
// end panel meanwhile.
TEST_F(MarkerTest, ALocatorHidesWhenTheMatchEndsThoughItsBoxStaysOut) {
    UsePhone(k916);
    game->GameStart = true;
    AddLeader(0, Vector3::zero, 0);
    dv::GameObject* box = dv::GameObject::Create("ItemBox");
    box->transform().SetPosition({0.0f, 0.0f, 60.0f});
    auto* locator = MakeMarker<ItemPosUI>("UI/ItemPosUI");
    locator->Init(box);
    world.Step(2);
    // Confirms the locator was showing during the match, so that its disappearance below is a real
    // change.
    EXPECT_TRUE(locator->gameObject().ActiveSelf());

    game->GameStart = false;
    world.Step(2);
    // The box is still active, so the end of the match alone must have hidden the locator.
    EXPECT_TRUE(box->ActiveSelf());
    EXPECT_FALSE(locator->gameObject().ActiveSelf());
}

} // namespace
