// The match's screens over a stand-in match, driven by taps through the same input path a finger
// uses: the ready screen's figures and costume drawer (locked previews, stored choices, a stored
// costume the table lacks), the rank-up announcement, the HUD's time, countdown, kills, item line
// and item buttons, the result ranking with its awards, and the failure panel.
#include "match/CameraManager.h"
#include "match/ItemBoxMgr.h"
#include "match/ModelColliderObj.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Settings.h"
#include "platform/ui/UIBoxCollider.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/world/CameraRig.h"
#include "tests/ui/MatchScreensKit.h"
#include "ui/CostumeObject.h"
#include "ui/CostumeUnlockPanel.h"
#include "ui/FailPanel.h"
#include "ui/InGameHudPanel.h"
#include "ui/InGameReadyPanel.h"
#include "ui/RankObject.h"
#include "ui/ResultPanel.h"
#include "ui/UIBasePanel.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using dv::Vector3;

// Experience thresholds of the shipped table: rank 2 at 20, 3 at 45, 4 at 80 (costumes 24 and 25),
// 5 at 125 (costume 26).
constexpr uint32_t kRank3Exp = 45;
constexpr uint32_t kRank4Exp = 80;

// Adds to the base fixture the means to open a panel, tap a node and look up costume entries or
// result rows. GameInfo stays disabled throughout, so match values such as PlayTime hold whatever
// a test writes until the test changes them.
class MatchScreensTest : public screenskit::MatchScreensFixture {
protected:
    // Opens a screen as the match does and lets its first frame pass.
    template <class T> T* OpenScreen(const char* path) {
        dv::GameObject* go = UIMgr::Open(path);
        // EXPECT is used because gtest's ASSERT macros need a void function. A panel that fails to
        // open, or lacks a T, gives a null pointer, so callers assert on the result before using
        // it.
        EXPECT_NE(go, nullptr) << path;
        world.Step();
        return go != nullptr ? go->GetComponent<T>() : nullptr;
    }

    // A tap on the centre of the touch area of `node`, as a finger gives it.
    void Tap(dv::GameObject* node) {
        // A failed ASSERT leaves only this helper; the calling test carries on. The point is
        // worked out once, from where the area lies now, so a node that is still sliding must come
        // to rest first. That is why the drawer tests wait 0.5 s before touching an entry.
        ASSERT_NE(node, nullptr);
        auto* area = node->GetComponent<dv::UIBoxCollider>();
        ASSERT_NE(area, nullptr) << node->Name();
        const dv::Rect2D r = UICamera().ScreenRect(*area);
        world.input().Tap({r.x + r.width / 2, r.y + r.height / 2});
        world.Step(3);
    }

    CostumeObject* Entry(InGameReadyPanel& ready, uint32_t id) {
        // Searches by costume id, so tests do not depend on an entry's position in the list. A
        // miss is recorded as a failure and returns null, and most callers use the result at once,
        // so the id has to be in the table.
        for (const auto& entry : ready.CreateCostumeObjs) {
            if (entry && entry->SelectCostumeInfo.id == id) {
                return entry.Get();
            }
        }
        ADD_FAILURE() << "no entry for costume " << id;
        return nullptr;
    }

    // Leaders with these crowd sizes, the user's first.
    void MakeLeaders(const std::vector<int>& crowds) {
        // The index becomes the team id, so the first size belongs to the user's leader: {9, 3, 1}
        // gives teams 0, 1 and 2 at x = 0, 2 and 4. AddLeader appends to CreateUnits, so a test
        // that calls this in a loop has to clear that list first.
        for (size_t i = 0; i < crowds.size(); ++i) {
            AddLeader(static_cast<uint8_t>(i), Vector3(2.0f * static_cast<float>(i), 0.0f, 5.0f), crowds[i]);
        }
    }

    std::vector<RankObject*> Rows(ResultPanel& result) {
        std::vector<RankObject*> rows = UIBasePanel::FindChildren<RankObject>(&result.gameObject());
        return rows;
    }
};

// ---- the ready screen --------------------------------------------------------------------------

TEST_F(MatchScreensTest, ANewUsersReadyScreenReadsRankOneAndTheBestCrowd) {
    // The profile is filled before the panel opens, because the labels are read after its first
    // frame.
    Profile().PrevMaxChildCount = 37;
    AddLeader(0, Vector3::zero, 2);
    auto* ready = OpenScreen<InGameReadyPanel>("InGameReadyPanel");
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(UIBasePanel::Find<dv::UILabel>(&ready->gameObject(), "MainGroup/ExpGroup/RankLabel")->text,
              "1RANK");
    EXPECT_EQ(
        UIBasePanel::Find<dv::UILabel>(&ready->gameObject(), "MainGroup/BestScoreSprite/CountLabel")->text,
        "X37");
    EXPECT_FLOAT_EQ(
        UIBasePanel::Find<dv::UISprite>(&ready->gameObject(), "MainGroup/ExpGroup/ExpSprite")->fillAmount,
        0.0f);
    // One entry per costume row, in table order, the first one touched.
    const auto& rows = LowDataMgr::instance()->_DuskvaleTableLowData.CostumeInfoList;
    // The sizes are asserted before the list is indexed below, so a short list ends the test
    // instead of being read past its end.
    ASSERT_EQ(ready->CreateCostumeObjs.size(), rows.size());
    EXPECT_EQ(ready->CreateCostumeObjs[1]->SelectCostumeInfo.id, rows[1].id);
    // Two marks are checked apart: ChoiceSprite follows the entry last touched, SelectGroup the
    // costume stored as worn. On a new profile both sit on costume 0, but previewing a locked
    // costume moves only the first.
    EXPECT_TRUE(ready->CreateCostumeObjs[0]->ChoiceSprite->ActiveSelf());
    EXPECT_TRUE(Entry(*ready, 0)->SelectGroup->ActiveSelf());
    EXPECT_FALSE(Entry(*ready, 22)->SelectGroup->ActiveSelf());
}

TEST_F(MatchScreensTest, EntriesAreLockedBelowTheirRankUnlessOwned) {
    Profile().Exp = kRank3Exp + 10; // rank 3, part way to 4
    Profile().BuyCostumeIds = {27}; // needs rank 7, given as a gift
    AddLeader(0, Vector3::zero, 0);
    auto* ready = OpenScreen<InGameReadyPanel>("InGameReadyPanel");
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(UIBasePanel::Find<dv::UILabel>(&ready->gameObject(), "MainGroup/ExpGroup/RankLabel")->text,
              "3RANK");
    // The bar shows the way through the current rank, not the total. Rank 3 runs from 45 to 80,
    // which is 35 points; 55 points are 10 into it, so the fill is 10/35, about 0.286.
    EXPECT_NEAR(
        UIBasePanel::Find<dv::UISprite>(&ready->gameObject(), "MainGroup/ExpGroup/ExpSprite")->fillAmount,
        10.0f / 35.0f, 1e-4f);

    struct Case {
        uint32_t id;
        bool locked;
        const char* limit;
    };
    // With a rank 3 user, 23 is open by rank, 26 and 28 ask for more, and 27 is open only because
    // it is owned.
    const Case cases[] = {
        {23, false, nullptr}, {26, true, "5 RANK"}, {27, false, nullptr}, {28, true, "8 RANK"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CostumeObject* entry = Entry(*ready, c.id);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Lock->ActiveSelf(), c.locked);
        EXPECT_EQ(entry->BackSprite->spriteName,
                  c.locked ? "Skins_character_defaukt_bg" : "Skins_character_bg");
        // A locked icon is darkened to 110/255, about 0.43, while its alpha stays at 1, so it is
        // dimmed and not faded.
        const float tint = c.locked ? 110.0f / 255.0f : 1.0f;
        EXPECT_NEAR(entry->CharacterSprite->color.r, tint, 1e-4f);
        EXPECT_NEAR(entry->CharacterSprite->color.a, 1.0f, 1e-4f);
        EXPECT_EQ(entry->CharacterSprite->spriteName, "Costume_icon_" + std::to_string(c.id));
        // Open entries carry a null limit, and comparing a std::string with a null char pointer is
        // undefined, so the label is read only for locked ones.
        if (c.locked) {
            EXPECT_EQ(entry->LimitLabel->text, c.limit);
        }
    }
}

TEST_F(MatchScreensTest, ALockedCostumeIsOnlyPreviewedAndLoweringTheDrawerBringsTheConfirmedOneBack) {
    // 45 points are exactly rank 3, and costume 26 needs rank 5, so touching it can only preview
    // it.
    Profile().Exp = kRank3Exp;
    Unit* user = AddLeader(0, Vector3::zero, 3);
    // Gives the leader costume 0's model before the screen opens, so there is a known model for
    // the drawer to bring back.
    user->ChangeModel("TT_zombie_M_01");
    auto* ready = OpenScreen<InGameReadyPanel>("InGameReadyPanel");
    ASSERT_NE(ready, nullptr);
    dv::GameObject* show = UIBasePanel::Find(&ready->gameObject(), "SkinGroup/ShowButton");

    Tap(show);
    ASSERT_TRUE(ready->SkinShow);
    EXPECT_FALSE(ready->MainGroup->ActiveSelf());
    EXPECT_TRUE(UIBasePanel::Find(&ready->gameObject(), "SkinGroup/SkinCloseButton")->ActiveSelf());
    world.StepSeconds(0.5); // the drawer slides up

    CostumeObject* locked = Entry(*ready, 26);
    Tap(&locked->gameObject());
    EXPECT_EQ(user->ModelName, "TT_zombie_C_26");
    EXPECT_TRUE(locked->ChoiceSprite->ActiveSelf());
    EXPECT_FALSE(Entry(*ready, 0)->ChoiceSprite->ActiveSelf());
    // SetCrowd fills in only each member's Trn, so the colliders found here come from the model
    // swap. A swap has to give every member a new body on the team's layer and a collider that
    // points back to its leader, not just a new look.
    for (ChildModelInfo* member : user->ChildModelNavs) {
        ASSERT_TRUE(member->Trn);
        EXPECT_EQ(member->Trn->gameObject().Name(), "TT_zombie_C_26(Clone)");
        EXPECT_EQ(member->Trn->gameObject().Layer(), kTeamLayerBase + 0);
        ASSERT_NE(member->ColliderObj, nullptr);
        EXPECT_EQ(member->ColliderObj->UnitType, eUnitType::Child);
        EXPECT_TRUE(member->ColliderObj->Active);
        EXPECT_EQ(member->ColliderObj->Parent.Get(), user);
    }
    // A preview changes the models in the scene but leaves the stored choice at 0 and does not
    // raise the flag that tells the match of a new costume.
    EXPECT_EQ(Profile().SelectCostumeId, 0u);
    EXPECT_FALSE(UserDataMgr::instance()->ChangeCostume);

    // The same button raises and lowers the drawer, so the second tap closes it and undoes the
    // preview for the leader and for its members.
    Tap(show);
    EXPECT_FALSE(ready->SkinShow);
    EXPECT_TRUE(ready->MainGroup->ActiveSelf());
    EXPECT_EQ(user->ModelName, "TT_zombie_M_01");
    EXPECT_EQ(user->ChildModelNavs.front()->Trn->gameObject().Name(), "TT_zombie_M_01(Clone)");
}

TEST_F(MatchScreensTest, AnAvailableCostumeIsStoredAndTheMatchStartIsTold) {
    Profile().Exp = kRank3Exp;
    Unit* user = AddLeader(0, Vector3::zero, 2);
    user->ChangeModel("TT_zombie_M_01");
    auto* ready = OpenScreen<InGameReadyPanel>("InGameReadyPanel");
    ASSERT_NE(ready, nullptr);
    Tap(UIBasePanel::Find(&ready->gameObject(), "SkinGroup/ShowButton"));
    world.StepSeconds(0.5);

    Tap(&Entry(*ready, 23)->gameObject());
    EXPECT_EQ(user->ModelName, "TT_zombie_C_23");
    EXPECT_EQ(Profile().SelectCostumeId, 23u);
    EXPECT_TRUE(UserDataMgr::instance()->ChangeCostume);
    EXPECT_TRUE(Entry(*ready, 23)->SelectGroup->ActiveSelf());
    EXPECT_FALSE(Entry(*ready, 0)->SelectGroup->ActiveSelf());
    // Reading the settings text shows that the choice was written out, not only changed in memory.
    EXPECT_NE(dv::Settings::GetString("UserData").find("\"SelectCostumeId\":23"), std::string::npos);
    // OrgModelName is the model that lowering the drawer returns to. Storing a costume has to move
    // it along, or the next lowering would undress the leader again.
    EXPECT_EQ(ready->OrgModelName, "TT_zombie_C_23");

    // Lowering keeps it; touching it again swaps the models again and saves again.
    Tap(UIBasePanel::Find(&ready->gameObject(), "SkinGroup/ShowButton"));
    EXPECT_EQ(user->ModelName, "TT_zombie_C_23");
    // The flag is cleared by hand so that the check after the second touch can pass only if that
    // touch raised it again.
    UserDataMgr::instance()->ChangeCostume = false;
    Tap(UIBasePanel::Find(&ready->gameObject(), "SkinGroup/ShowButton"));
    world.StepSeconds(0.5);
    Tap(&Entry(*ready, 23)->gameObject());
    EXPECT_TRUE(UserDataMgr::instance()->ChangeCostume);
}

TEST_F(MatchScreensTest, AStoredCostumeTheTableLacksFallsBackToCostumeZeroWithOneWarning) {
    Profile().SelectCostumeId = 999; // an old or damaged profile
    // Set-up may have logged already, and the checks below count warnings over the whole log, so
    // it has to start empty.
    world.log().Clear();
    const DuskvaleTableLowData::CostumeInfo* worn = InGameReadyPanel::SelectedCostume();
    ASSERT_NE(worn, nullptr);
    EXPECT_EQ(worn->id, 0u);
    EXPECT_EQ(worn->model, "TT_zombie_M_01");
    // The two counts work together: there is one warning in all, and it is the one that names the
    // id 999.
    EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Warning), 1) << world.log().Dump();
    EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Warning, "999"), 1);

    // The ready screen builds its list with one more warning and marks what is worn.
    world.log().Clear();
    AddLeader(0, Vector3::zero, 0);
    auto* ready = OpenScreen<InGameReadyPanel>("InGameReadyPanel");
    ASSERT_NE(ready, nullptr);
    // One warning for the whole list means the worn costume is looked up once; a lookup for each
    // entry would log one warning per row.
    EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Warning), 1) << world.log().Dump();
    EXPECT_TRUE(Entry(*ready, 0)->SelectGroup->ActiveSelf());
    EXPECT_EQ(Profile().SelectCostumeId, 999u) << "the stored value is left for the user to change";

    // A known id is looked up quietly.
    Profile().SelectCostumeId = 22;
    world.log().Clear();
    EXPECT_EQ(InGameReadyPanel::SelectedCostume()->id, 22u);
    EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Warning), 0);
}

TEST_F(MatchScreensTest, TheReadyScreenPlacesTheCameraAndTheDrawerMovesIt) {
    // The scene's camera manager: CameraManager > TransformProxy (the rig) > a camera.
    dv::GameObject* root = dv::GameObject::CreateDormant("CameraManager");
    root->AddComponent<CameraManager>();
    dv::GameObject* proxy = dv::GameObject::CreateDormant("TransformProxy");
    proxy->transform().SetParent(&root->transform());
    auto* rig = proxy->AddComponent<dv::CameraRig>();
    // Smoothing starts on so that finding it off later proves the ready screen switched it off.
    rig->smoothing = true;
    dv::GameObject* lens = dv::GameObject::CreateDormant("Rig Camera");
    lens->transform().SetParent(&proxy->transform());
    lens->AddComponent<dv::Camera>();
    // The root is woken only once the rig and its camera hang below it, so the tree is complete
    // when its components start.
    root->Awaken();
    AddLeader(0, Vector3::zero, 0);

    auto* ready = OpenScreen<InGameReadyPanel>("InGameReadyPanel");
    ASSERT_NE(ready, nullptr);
    EXPECT_FLOAT_EQ(rig->distance, 9.0f);
    EXPECT_FLOAT_EQ(rig->height, 1.7f);
    EXPECT_FLOAT_EQ(rig->tilt, 21.0f);
    EXPECT_FALSE(rig->smoothing);

    // Raising the drawer lowers the camera by 80 units a second until 4.3 have passed, then
    // rests it at -2.4; lowering the drawer brings it to 1.9.
    dv::GameObject* show = UIBasePanel::Find(&ready->gameObject(), "SkinGroup/ShowButton");
    Tap(show);
    // Right after the tap only the direction is checked, as the camera may still be moving. The
    // travel lasts 4.3 / 80, about 0.054 s, so after a further 0.1 s it has ended and the exact
    // resting height can be compared.
    EXPECT_LT(rig->height, 1.7f);
    world.StepSeconds(0.1);
    EXPECT_FLOAT_EQ(rig->height, -2.4f);
    Tap(show);
    world.StepSeconds(0.1);
    EXPECT_FLOAT_EQ(rig->height, 1.9f);
}

TEST_F(MatchScreensTest, TheOptionButtonOpensTheOptions) {
    AddLeader(0, Vector3::zero, 0);
    auto* ready = OpenScreen<InGameReadyPanel>("InGameReadyPanel");
    ASSERT_NE(ready, nullptr);
    Tap(UIBasePanel::Find(&ready->gameObject(), "MainGroup/OptionButton"));
    EXPECT_NE(UIMgr::GetUI("OptionPanel"), nullptr);
}

// ---- the rank-up announcement ------------------------------------------------------------------

TEST_F(MatchScreensTest, ARankUpAnnouncesTheNewRanksCostumesNotOwnedOnTheNextReadyScreen) {
    // 75 points are still rank 3. The first place's 20 make 95, which lies between rank 4's 80 and
    // rank 5's 125. The award is given when the result panel opens, so no separate call is needed.
    Profile().Exp = kRank4Exp - 5;
    Profile().BuyCostumeIds = {25};
    MakeLeaders({9, 3, 1}); // the user wins: +20 crosses into rank 4
    ASSERT_NE(OpenScreen<ResultPanel>("ResultPanel"), nullptr);
    ASSERT_TRUE(UserDataMgr::instance()->RankUp);
    // The news has to outlive this panel: RankUp is kept in UserDataMgr, where the ready screen
    // finds it after the result is gone.
    UIMgr::Close("ResultPanel");
    world.Step();

    auto* ready = OpenScreen<InGameReadyPanel>("InGameReadyPanel");
    ASSERT_NE(ready, nullptr);
    EXPECT_FALSE(UserDataMgr::instance()->RankUp) << "the ready screen takes the news once";
    world.Step();
    dv::GameObject* unlockObject = UIMgr::GetUI("CostumeUnlockPanel");
    ASSERT_NE(unlockObject, nullptr);
    auto* unlock = unlockObject->GetComponent<CostumeUnlockPanel>();
    EXPECT_EQ(unlock->ModelSprite->spriteName, "Costume_icon_24") << "25 is owned already";
    // Models holds the costumes still to come after the one on show, so with only 24 to announce
    // it is already empty.
    EXPECT_TRUE(unlock->Models.empty());
    EXPECT_EQ(unlock->LevelLabel->text, "Level 4");
    EXPECT_NEAR(unlock->ModelSprite->transform().LocalScale().x, 0.8f, 1e-5f);

    Tap(unlock->OkButton.Get());
    world.Step(2);
    EXPECT_EQ(UIMgr::GetUI("CostumeUnlockPanel"), nullptr);
    // Comparing the objects shows that the same ready screen stayed open under the announcement
    // and was not opened anew.
    EXPECT_EQ(UIMgr::GetUI("InGameReadyPanel"), &ready->gameObject());
}

TEST_F(MatchScreensTest, TheAnnouncementListsOnlyCostumesOfExactlyTheNewRank) {
    struct Case {
        uint32_t exp;
        std::vector<uint32_t> owned;
        std::vector<uint32_t> announced;
    };
    const Case cases[] = {
        {kRank4Exp, {}, {24, 25}}, // two of rank 4
        {kRank4Exp, {24}, {25}},
        {kRank4Exp, {24, 25}, {}},
        {181, {}, {}}, // rank 6 unlocks nothing; rank 5's costume 26 is not announced
    };
    // The rank is passed in, while the owned costumes are read from the profile, so only the
    // latter has to be set for each case. The function is static and needs no open screen.
    for (const Case& c : cases) {
        Profile().BuyCostumeIds = c.owned;
        const uint32_t rank = LowDataMgr::instance()->GetRank(c.exp);
        EXPECT_EQ(InGameReadyPanel::CostumesToAnnounce(rank), c.announced) << c.exp;
    }
}

TEST_F(MatchScreensTest, TheUnlockPanelWalksItsCostumesAndRunsItsActionOnceAtTheEnd) {
    Profile().Exp = kRank4Exp;
    int runs = 0;
    // Both arguments are written with their full types, since a bare lambda has a type of its own
    // and is not a std::function. The action holds runs by reference, so the counter must live as
    // long as the panel.
    UIMgr::Open("CostumeUnlockPanel",
                {std::vector<uint32_t>{24, 25}, std::function<void()>([&runs] { ++runs; })});
    world.Step();
    auto* unlock = UIMgr::GetUI("CostumeUnlockPanel")->GetComponent<CostumeUnlockPanel>();
    EXPECT_EQ(unlock->ModelSprite->spriteName, "Costume_icon_24");
    Tap(unlock->OkButton.Get());
    EXPECT_EQ(unlock->ModelSprite->spriteName, "Costume_icon_25");
    EXPECT_EQ(runs, 0);
    Tap(unlock->OkButton.Get());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(UIMgr::GetUI("CostumeUnlockPanel"), nullptr);
}

// ---- the HUD -----------------------------------------------------------------------------------

TEST_F(MatchScreensTest, TheHudShowsTheTimeLeftAndTheCountdownOfTheLastSeconds) {
    struct Case {
        float left;
        const char* time;
        bool countdown;
    };
    // The clock drops fractions: 5.5 reads 00:05 and 0.2 reads 00:00. The cases at 6.0 and 5.5 pin
    // the start of the countdown between them. GameInfo is disabled, so 6.0 is still 6.0 after the
    // frames stepped here.
    const Case cases[] = {{120.0f, "02:00", false}, {65.0f, "01:05", false}, {10.0f, "00:10", false},
                          {9.0f, "00:09", false},   {6.0f, "00:06", false},  {5.5f, "00:05", true},
                          {0.2f, "00:00", true}};
    AddLeader(0, Vector3::zero, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        game->PlayTime = c.left;
        auto* hud = OpenScreen<InGameHudPanel>("InGameHudPanel");
        ASSERT_NE(hud, nullptr);
        world.Step();
        EXPECT_EQ(hud->TimeLabel->text, c.time);
        // Whether the countdown shows is read from the label's parent, since the group is switched
        // as a whole; group is null while it is hidden.
        dv::GameObject* group = hud->LimitLabel->transform().Parent()->gameObject().ActiveSelf()
                                    ? &hud->LimitLabel->transform().Parent()->gameObject()
                                    : nullptr;
        EXPECT_EQ(group != nullptr, c.countdown);
        if (c.countdown) {
            EXPECT_EQ(hud->LimitLabel->text, c.time);
        }
        hud->Close();
        world.Step();
    }
}

TEST_F(MatchScreensTest, TheHudCountsKillsAndTellsAboutTheItemBoxes) {
    Unit* user = AddLeader(0, Vector3::zero, 0);
    game->PlayTime = 100.0f;
    ItemBoxMgr* boxes = ItemBoxMgr::instance();
    boxes->StartReadyDelay = 2.3f;
    auto* hud = OpenScreen<InGameHudPanel>("InGameHudPanel");
    ASSERT_NE(hud, nullptr);
    world.Step();
    EXPECT_EQ(hud->KillLabel->text, "KILLS : 0");
    // Unlike the clock, this line rounds up: 2.3 s reads as 3, and the few frames passed so far do
    // not bring it down to 2.
    EXPECT_EQ(hud->ItemStatusLabel->text, "[Item will be created after 3 seconds]");
    user->KillCount = 2;
    boxes->StartReadyDelay = 0.0f;
    world.Step();
    EXPECT_EQ(hud->KillLabel->text, "KILLS : 2");
    EXPECT_EQ(hud->ItemStatusLabel->text,
              "[" + std::to_string(boxes->GetActiveItemCount()) + " Item activated]");
    EXPECT_EQ(hud->TestLabel->text, "");
}

TEST_F(MatchScreensTest, ItemButtonsShowTheHeldItemsAndUseThemOnTheLeader) {
    Unit* user = AddLeader(0, Vector3::zero, 0);
    game->PlayTime = 100.0f;
    auto* hud = OpenScreen<InGameHudPanel>("InGameHudPanel");
    ASSERT_NE(hud, nullptr);
    world.Step(2);
    EXPECT_FALSE(hud->ItemButton_1->ActiveSelf()) << "nothing picked up";
    EXPECT_FALSE(hud->ItemButton_2->ActiveSelf());

    UserDataMgr* users = UserDataMgr::instance();
    // Slots fill in the order of pick-up, so the shield lands in slot 0 behind the first button
    // and the booster behind the second.
    users->AddIngameItemCount(static_cast<uint8_t>(eItemType::Shield), 1, false);
    users->AddIngameItemCount(static_cast<uint8_t>(eItemType::FastMove), 1, false);
    world.Step();
    ASSERT_TRUE(hud->ItemButton_1->ActiveSelf());
    ASSERT_TRUE(hud->ItemButton_2->ActiveSelf());
    EXPECT_EQ(UIBasePanel::Find<dv::UISprite>(hud->ItemButton_1.Get(), "ItemIcon")->spriteName,
              "Ingame_shield_icon");
    EXPECT_EQ(UIBasePanel::Find<dv::UISprite>(hud->ItemButton_2.Get(), "ItemIcon")->spriteName,
              "Booster_icon");

    Tap(hud->ItemButton_1.Get());
    EXPECT_TRUE(user->Invincibility) << "the shield is on";
    // Using an item empties its own slot without moving the other one up, so the second button
    // keeps its item and can still be tapped below.
    EXPECT_EQ(users->IngameItemSlot[0], UserDataMgr::kEmptySlot);
    EXPECT_FALSE(hud->ItemButton_1->ActiveSelf());
    EXPECT_TRUE(hud->ItemButton_2->ActiveSelf()) << "the other item stays";
    Tap(hud->ItemButton_2.Get());
    EXPECT_GT(user->AddMoveSpeed, 0.0f);
    EXPECT_FALSE(hud->ItemButton_2->ActiveSelf());
}

// ---- the end of a match ------------------------------------------------------------------------

TEST_F(MatchScreensTest, TheRankingListsEveryLeaderLargestCrowdFirstAndAwardsTheUsersPlace) {
    struct Case {
        int place; // where the user ends among eight leaders
        const char* text;
        const char* medal; // empty: none shown
        uint32_t exp;
    };
    const Case cases[] = {{1, "1st", "Result_1st_medal", 20},
                          {2, "2nd", "Result_2nd_medal", 10},
                          {3, "3rd", "Result_3rd_medal", 5},
                          {4, "4th", "", 2},
                          {5, "5th", "", 2},
                          {6, "6", "", 1},
                          {8, "8", "", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        // MakeLeaders appends, so leaders of the previous case would otherwise be ranked as well.
        // Exp goes back to 500 so that each award is measured from the same base.
        game->CreateUnits.clear();
        Profile().Exp = 500;
        // Rivals with 70, 60, ... members; the user sits between them at its place.
        std::vector<int> crowds{0};
        // Rivals' sizes end in 5 and the user's in 0, so there are no ties. For place 3 the user
        // has 50 and the rivals 75, 65, 45, 35, 25, 15 and 5: those from the user's place on drop
        // by 10 to leave the gap. For place 8 none drops, and the user has 0.
        for (int r = 0; r < 7; ++r) {
            crowds.push_back(70 - 10 * r - (r + 1 >= c.place ? 10 : 0) + 5);
        }
        crowds[0] = 80 - 10 * c.place;
        MakeLeaders(crowds);
        auto* result = OpenScreen<ResultPanel>("ResultPanel");
        ASSERT_NE(result, nullptr);
        std::vector<RankObject*> rows = Rows(*result);
        ASSERT_EQ(rows.size(), 8u);
        for (size_t i = 1; i < rows.size(); ++i) {
            // substr(1) cuts off the leading "x" so that the counts compare as numbers; as text,
            // "x5" would sort above "x45".
            EXPECT_GE(std::stoi(rows[i - 1]->CountLabel->text.substr(1)),
                      std::stoi(rows[i]->CountLabel->text.substr(1)));
        }
        RankObject* mine = rows[static_cast<size_t>(c.place - 1)];
        EXPECT_EQ(mine->BackSprite->spriteName, "Result_myranking_bg");
        EXPECT_EQ(mine->NicknameLabel->text, "Player");
        // The ranking counts the members alone, without adding the leader.
        EXPECT_EQ(mine->CountLabel->text, "x" + std::to_string(crowds[0]));
        EXPECT_EQ(mine->RankLabel->text, c.text);
        EXPECT_EQ(mine->StarCountLabel->text, std::to_string(c.exp));
        EXPECT_EQ(mine->MedalSprite->gameObject().ActiveSelf(), *c.medal != '\0');
        if (*c.medal != '\0') {
            EXPECT_EQ(mine->MedalSprite->spriteName, c.medal);
        }
        // Picks a row that is surely a rival's: the top one, or the second when the user is on
        // top.
        EXPECT_EQ(rows[c.place == 1 ? 1 : 0]->BackSprite->spriteName, "Result_popup_ranking_bg");
        EXPECT_EQ(Profile().Exp, 500 + c.exp);
        result->Close();
        world.Step();
    }
}

TEST_F(MatchScreensTest, AHangulNicknameIsDrawnInsideItsRow) {
    AddLeader(0, Vector3::zero, 3);
    AddLeader(1, Vector3::zero, 9, "좀비대장");
    auto* result = OpenScreen<ResultPanel>("ResultPanel");
    ASSERT_NE(result, nullptr);
    // The rival's 9 members beat the user's 3, so its name is in the first row.
    dv::UILabel* name = Rows(*result).front()->NicknameLabel.Get();
    ASSERT_EQ(name->text, "좀비대장");
    ASSERT_NE(name->LoadedFont(), nullptr);
    const dv::Vector2 printed = name->PrintedSize();
    EXPECT_GT(printed.x, 40.0f) << "four Hangul syllables take room";
    EXPECT_LE(printed.x, name->width + 1);
    EXPECT_LE(printed.y, name->height + 1);
}

TEST_F(MatchScreensTest, TheBestCrowdRisesOnlyWhenBeaten) {
    struct Case {
        uint32_t best;
        int crowd;
        uint32_t after;
    };
    // An equal crowd is no new record. The user is first in all three cases, so the place has no
    // part in whether the best rises.
    const Case cases[] = {{30, 31, 31}, {30, 30, 30}, {30, 12, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crowd);
        game->CreateUnits.clear();
        Profile().PrevMaxChildCount = c.best;
        MakeLeaders({c.crowd, 5});
        auto* result = OpenScreen<ResultPanel>("ResultPanel");
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(Profile().PrevMaxChildCount, c.after);
        // The profile is saved whether or not the best has changed, so the value is looked for in
        // the settings in every case.
        EXPECT_NE(
            dv::Settings::GetString("UserData").find("\"PrevMaxChildCount\":" + std::to_string(c.after)),
            std::string::npos)
            << "saved";
        result->Close();
        world.Step();
    }
}

TEST_F(MatchScreensTest, AFailureAddsOnePointLeavesTheBestCrowdAndOffersToContinueAfterThreeSeconds) {
    Profile().Exp = kRank3Exp - 1;
    Profile().PrevMaxChildCount = 12;
    // The user's 40 would beat the stored best of 12, so the unchanged value below shows that a
    // failure does not count towards it.
    MakeLeaders({40, 60});
    auto* fail = OpenScreen<FailPanel>("FailPanel");
    ASSERT_NE(fail, nullptr);
    EXPECT_EQ(Profile().Exp, kRank3Exp);
    EXPECT_EQ(Profile().PrevMaxChildCount, 12u);
    EXPECT_TRUE(UserDataMgr::instance()->RankUp) << "the one point reached rank 3";
    EXPECT_EQ(fail->LevelLabel->text, "level 3");
    EXPECT_NE(dv::Settings::GetString("UserData").find("\"Exp\":45"), std::string::npos);

    // The two waits stand on either side of the 3 s delay: still hidden at about 2.8 s, shown at
    // about 3.1 s.
    world.StepSeconds(2.8);
    EXPECT_FALSE(fail->ContinueButton->ActiveSelf());
    world.StepSeconds(0.3);
    EXPECT_TRUE(fail->ContinueButton->ActiveSelf());
}

} // namespace
