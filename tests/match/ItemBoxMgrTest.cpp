// Item boxes in the real city: everything made once, the first wave of a match after a reset and
// the 6 s between waves, the 15-box limit, the user's two item slots, who takes a box first, and
// which pickups show feedback.
#include "match/ItemBoxMgr.h"
#include "data/UserDataMgr.h"
#include "foundation/ResourceMgr.h"
#include "match/GameInfo.h"
#include "match/Npc.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/world/NavMesh.h"
#include "services/SoundMgr.h"
#include "tests/match/MatchWorldKit.h"
#include "tests/support/TestWorld.h"
#include "ui/markers/GetItemUI.h"
#include "ui/markers/ItemPosUI.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using dv::Vector3;

// Each test gets a fresh world with the city loaded, the user's leader at the player start and one
// rival 40 away on z. The registry holds them as 0 and 1, and the pick-up tests rely on both that
// order and that distance. The tests then drive the manager by setting its timers, placing boxes
// by hand and stepping frames.
class ItemBoxMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(matchtest::LoadCity()) << world.log().Dump();
        street = dv::GameObject::Find("StartPos_Player")->transform().Position();
        game = matchtest::MakeRegistry(true, false);
        // Boxes come out far from every leader unless a test puts one in reach.
        matchtest::AddSpawnPositions(*game, 100, Vector3(1000, -3.4f, 1000), Vector3(5, 0, 0));
        // The markers start hidden, so one found active later was switched on by a wave. The wave
        // test checks entry 0 for that.
        for (int i = 0; i < 4; ++i) {
            dv::GameObject* marker = ResourceMgr::InstantiateUI("ItemPosUI");
            ASSERT_NE(marker, nullptr);
            marker->SetActive(false);
            game->ItemPosUIs.emplace_back(marker->GetComponent<ItemPosUI>());
        }
        user = matchtest::AddLeader(*game, eUnitType::Player, 0, street);
        rival =
            static_cast<Npc*>(matchtest::AddLeader(*game, eUnitType::Npc, 1, street + Vector3(0, 0, -40)));
        rival->UpdateDelay = 1.0e6f; // it stands still: these tests move it by hand
        boxes = ItemBoxMgr::instance();
        boxes->Setup();
        UserDataMgr::instance()->LoadLocalData(); // the item counters
        // The counters belong to a singleton, so they are brought back to zero here. Tests that
        // expect exactly one held item after one pickup depend on it.
        UserDataMgr::instance()->IngameReset();
    }
    // The mesh is reached through static calls and would otherwise stay loaded for the next test.
    void TearDown() override { dv::NavMesh::Unload(); }

    // Not purely a count: the result is -1 while the start delay runs, so compare with exact
    // values rather than testing for non-zero.
    int Out() const { return boxes->GetActiveItemCount(); }
    // An effect counts when its record is marked active and its object is switched on. A record
    // left active with a hidden object, or the reverse, is not counted.
    int EffectsShowing() const {
        return static_cast<int>(
            std::count_if(boxes->GetEffectInfos.begin(), boxes->GetEffectInfos.end(),
                          [](const auto& e) { return e.Active && e.EffectObj->ActiveSelf(); }));
    }
    // Entries may be empty, so the pointer is tested before its object is asked.
    int MarkersShowing() const {
        return static_cast<int>(
            std::count_if(boxes->GetItemUIs.begin(), boxes->GetItemUIs.end(),
                          [](const auto& m) { return m && m->gameObject().ActiveSelf(); }));
    }
    // Box `index` out at `at`, waves held back.
    ItemBoxInfo& PlaceBox(size_t index, const Vector3& at, eItemType type) {
        // A delay of 1.0e6 s keeps waves away for the length of a test. A test that wants a wave
        // after placing boxes must set the delay back to 0 itself.
        boxes->RespawnDelay = 1.0e6f;
        ItemBoxInfo& box = boxes->ItemBoxInfos[index];
        // The flag and the model are switched on together because the tests read both after a
        // pickup. The ring effect is left as it was.
        box.Active = true;
        box.ItemType = static_cast<uint8_t>(type);
        box.Model->SetActive(true);
        box.Model->transform().SetPosition(at);
        return box;
    }
    // The total runs over item types: one Shield held plus one FastMove picked up gives 2.
    static int32_t Held() { return UserDataMgr::instance()->GetTotalItemCount(); }
    static int PickupSoundsPlaying() {
        const auto& pool = SoundMgr::instance()->GetItemSounds;
        return static_cast<int>(
            std::count_if(pool.begin(), pool.end(), [](const auto& s) { return s && s->IsPlaying(); }));
    }

    // The pointers below are borrowed; the fixture deletes none of them.
    dvtest::TestWorld world;
    Vector3 street;
    GameInfo* game = nullptr;
    Unit* user = nullptr;
    Npc* rival = nullptr;
    ItemBoxMgr* boxes = nullptr;
};

TEST_F(ItemBoxMgrTest, SetupMakesFifteenHiddenBoxesFiveEffectsAndThreeMarkersOnce) {
    ASSERT_EQ(boxes->ItemBoxInfos.size(), 15u);
    for (const ItemBoxInfo& box : boxes->ItemBoxInfos) {
        EXPECT_FALSE(box.Active);
        ASSERT_TRUE(box.Model);
        ASSERT_TRUE(box.Effect);
        EXPECT_EQ(box.Model->Name(), "Random_box(Clone)");
        EXPECT_EQ(box.Effect->Name(), "magic_ring_01(Clone)");
        EXPECT_FALSE(box.Model->ActiveSelf());
        EXPECT_FALSE(box.Effect->ActiveSelf());
    }
    ASSERT_EQ(boxes->GetEffectInfos.size(), 5u);
    EXPECT_EQ(EffectsShowing(), 0);
    ASSERT_EQ(boxes->GetItemUIs.size(), 3u);
    EXPECT_EQ(MarkersShowing(), 0);
    const ItemBoxInfo* first = &boxes->ItemBoxInfos[0];

    // A second Setup has to leave the array alone. Growing it would give 30 boxes, and rebuilding
    // it could move them and break pointers into it.
    boxes->Setup();
    EXPECT_EQ(boxes->ItemBoxInfos.size(), 15u);
    EXPECT_EQ(&boxes->ItemBoxInfos[0], first) << "a box a rival aims at stays where it is";
    EXPECT_EQ(Out(), 0);
}

TEST_F(ItemBoxMgrTest, TheFirstFrameOfAMatchAfterAResetBringsAWaveThenOneEverySixSeconds) {
    game->GameStart = true;
    // 7 s is longer than the 6 s between waves, so at least one wave is out for Reset to clear.
    world.StepSeconds(7);
    ASSERT_GT(Out(), 0);
    // The match is stopped before the reset, otherwise the following 3 s could bring a wave and
    // the zero would prove nothing.
    game->GameStart = false;
    boxes->Reset();
    EXPECT_EQ(Out(), 0);
    for (const ItemBoxInfo& box : boxes->ItemBoxInfos) {
        EXPECT_FALSE(box.Model->ActiveSelf());
        EXPECT_FALSE(box.Effect->ActiveSelf());
    }
    world.StepSeconds(3);
    EXPECT_EQ(Out(), 0) << "no boxes before the start";

    // Copied before the step, so the expected place does not depend on what the wave does to the
    // list.
    const Vector3 next = game->CreatePos.front();
    game->GameStart = true;
    world.Step();
    // A wave brings two or three boxes, so later checks are ranges built on this number.
    const int first = Out();
    EXPECT_GE(first, 2);
    EXPECT_LE(first, 3);
    const ItemBoxInfo& box = boxes->ItemBoxInfos[0];
    EXPECT_TRUE(box.Active);
    EXPECT_TRUE(box.Model->ActiveSelf());
    EXPECT_EQ(box.Model->transform().Position(), next);
    EXPECT_TRUE(box.Effect->ActiveSelf());
    EXPECT_EQ(box.Effect->transform().Position(), Vector3(next.x, -3.4f, next.z));
    EXPECT_TRUE(game->ItemPosUIs[0]->gameObject().ActiveSelf()) << "a direction marker points at the box";

    // 350 frames at 60 per second stay just under 6 s. The 20 after them make 370, or 6.17 s,
    // which lets in exactly one more wave: with 2 out first, 4 or 5 are expected.
    world.Step(350); // 5.83 s
    EXPECT_EQ(Out(), first);
    world.Step(20);
    EXPECT_GE(Out(), first + 2);
    EXPECT_LE(Out(), first + 3);
}

TEST_F(ItemBoxMgrTest, WithFourteenOutAWaveBringsOnlyTheLastBox) {
    // Slots 0 to 13 are filled, leaving slot 14 as the one free box. A wave of two or three then
    // has room for one.
    for (size_t i = 0; i < 14; ++i) {
        PlaceBox(i, Vector3(2000, -3.4f, 2000 + static_cast<float>(i)), eItemType::Shield);
    }
    // PlaceBox pushed the next wave far away; zero makes it due on the next frame.
    boxes->RespawnDelay = 0.0f;
    game->GameStart = true;
    world.Step();
    EXPECT_EQ(Out(), 15);
    EXPECT_TRUE(boxes->ItemBoxInfos[14].Active);
    // A second wave is forced with no slot free, and the count has to stay at 15.
    boxes->RespawnDelay = 0.0f;
    world.Step();
    EXPECT_EQ(Out(), 15);
}

TEST_F(ItemBoxMgrTest, NoBoxWhileTheStartDelayRuns) {
    // After 0.5 s the delay is still running. After 0.5 + 0.6 = 1.1 s it is over and the first
    // wave is already out, with no further 6 s wait.
    boxes->StartReadyDelay = 1.0f;
    game->GameStart = true;
    world.StepSeconds(0.5);
    EXPECT_EQ(Out(), -1);
    world.StepSeconds(0.6);
    EXPECT_GE(Out(), 2);
}

// The user's leader keeps a box's item while holding fewer than two; the box goes either way.
TEST_F(ItemBoxMgrTest, TheUsersLeaderHoldsAtMostTwoItems) {
    game->GameStart = true;
    struct Case {
        int held;
        int after;
    };
    // The pairs are items held before and after the pickup. The last one is the limit: with two
    // held the box still disappears but the total stays 2.
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 2}}) {
        SCOPED_TRACE(::testing::Message() << "holding " << c.held);
        // The counters carry over from one case to the next, so they are cleared before the wanted
        // number is added.
        UserDataMgr::instance()->IngameReset();
        for (int i = 0; i < c.held; ++i) {
            UserDataMgr::instance()->AddIngameItemCount(static_cast<uint8_t>(eItemType::Shield), 1, false);
        }
        ASSERT_EQ(Held(), c.held);
        // The pick count is not assumed to restart between cases, so the check is on a rise of
        // one. It rises even when the item is not kept.
        const int32_t picks = boxes->UserPickCount;
        ItemBoxInfo& box =
            PlaceBox(0, user->transform().Position() + Vector3(1.5f, 0, 0), eItemType::FastMove);
        world.StepSeconds(0.25);
        EXPECT_FALSE(box.Active);
        EXPECT_FALSE(box.Model->ActiveSelf());
        EXPECT_EQ(Held(), c.after);
        EXPECT_EQ(boxes->UserPickCount, picks + 1);
        EXPECT_TRUE(user->UseItemInfos.empty()) << "the user fires items from the HUD";
    }
}

TEST_F(ItemBoxMgrTest, OfTwoLeadersInReachTheOneEarlierInTheRegistryTakesTheBox) {
    game->GameStart = true;
    const Vector3 at = user->transform().Position();
    rival->SetPosition(at + Vector3(2, 0, 0));
    // The box stands 1 from both leaders, so distance cannot decide and registry order does: the
    // user is 0, the rival 1.
    ItemBoxInfo& box = PlaceBox(0, at + Vector3(1, 0, 0), eItemType::Shield);
    world.StepSeconds(0.25);
    EXPECT_FALSE(box.Active);
    EXPECT_EQ(Held(), 1);
    // A Shield taken by the rival would make it invincible, as the next test shows, so these two
    // checks prove it received nothing.
    EXPECT_TRUE(rival->UseItemInfos.empty());
    EXPECT_FALSE(rival->Invincibility);
}

TEST_F(ItemBoxMgrTest, ARivalUsesItsBoxAtOnceAndOnlyNearbyPickupsShowFeedback) {
    game->GameStart = true;
    // 40 from the user's leader: the item starts, nothing is shown.
    ItemBoxInfo& far = PlaceBox(0, rival->transform().Position() + Vector3(1, 0, 0), eItemType::FastMove);
    world.StepSeconds(0.25);
    EXPECT_FALSE(far.Active);
    ASSERT_EQ(rival->UseItemInfos.size(), 1u);
    EXPECT_EQ(rival->UseItemInfos[0].ItemType, eItemType::FastMove);
    EXPECT_FLOAT_EQ(rival->AddMoveSpeed, 4.0f);
    EXPECT_EQ(EffectsShowing(), 0);
    EXPECT_EQ(MarkersShowing(), 0);
    EXPECT_EQ(PickupSoundsPlaying(), 0);
    // A rival's item never enters the user's counters.
    EXPECT_EQ(Held(), 0);

    // 20 from it: a pickup effect on the rival and a marker.
    rival->SetPosition(user->transform().Position() + Vector3(0, 0, -20));
    // A second slot is used, so the first box plays no further part. The distances tried are 20
    // with feedback and 40 without; the exact limit between them is not pinned down here.
    ItemBoxInfo& near = PlaceBox(1, rival->transform().Position() + Vector3(1, 0, 0), eItemType::Shield);
    world.StepSeconds(0.25);
    EXPECT_FALSE(near.Active);
    EXPECT_TRUE(rival->Invincibility);
    // With no effect showing before, the first record is the one taken, which is why index 0 is
    // read next.
    ASSERT_EQ(EffectsShowing(), 1);
    const ItemBoxMgr::GetEffectInfo& effect = boxes->GetEffectInfos[0];
    EXPECT_EQ(effect.EffectObj->transform().Parent(), &rival->transform());
    EXPECT_EQ(effect.EffectObj->transform().LocalScale(), Vector3(3, 3, 3));
    EXPECT_EQ(MarkersShowing(), 1);
    EXPECT_EQ(PickupSoundsPlaying(), 1);

    // The effect began during the 0.25 s step, so 5 s more is enough to pass its end.
    world.StepSeconds(5);
    EXPECT_EQ(EffectsShowing(), 0) << "a pickup effect lasts 5 s";
    EXPECT_FALSE(effect.EffectObj->ActiveSelf());
    // The effect must also let go of the rival, not just hide, or it would stay attached to that
    // unit.
    EXPECT_NE(effect.EffectObj->transform().Parent(), &rival->transform());
}

} // namespace
