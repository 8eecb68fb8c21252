// Encounters on the real city: recruiting civilians, taking members from smaller crowds, the
// shield, absorbing a leader whose crowd is gone (the user's ends the match), the contact gates,
// the crowd-member pools and the off-screen renderer switch.
#include "tests/match/MatchCoreKit.h"

#include "match/EnemyInfo.h"
#include "match/EnemySpawnerMgr.h"
#include "match/ModelColliderObj.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/UILabel.h"
#include "platform/world/Collider.h"
#include "services/SoundMgr.h"
#include "ui/markers/GetChildUI.h"

#include <gtest/gtest.h>

namespace {

using dv::Vector3;
using matchcore::MatchFixture;

// Drives encounters by handing the registry a toucher and a touched object directly, so most tests
// need no real collision. Each test starts from a running match, fixes both crowd sizes with
// Crowds, makes one touch and then reads the two ChildModelNavs lists, the leaders' counters and
// the pools. The two that check the contact handler itself call OnTriggerEnter instead.
class EncounterTest : public MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        MakeMatch();
        Start();
    }

    // Crowds of exactly these sizes, every model free to meet at once.
    void Crowds(Unit& a, int na, Unit& b, int nb) {
        // Sizes come first because Ready only reaches members already in the lists. A member added
        // by a later SetCrowd keeps its own delay, which the fifth-of-a-second test relies on.
        SetCrowd(a, na);
        SetCrowd(b, nb);
        Ready(a);
        Ready(b);
    }
    // Zeroes the contact delay on the leader's model and on each current member, so a refused
    // touch can't be put down to waiting. The leader needs a model that carries a
    // ModelColliderObj.
    static void Ready(Unit& leader) {
        leader.Model->GetComponent<ModelColliderObj>()->Delay = 0.0f;
        for (ChildModelInfo* m : leader.ChildModelNavs) {
            m->ColliderObj->Delay = 0.0f;
        }
    }
    static dv::GameObject* MemberObject(Unit& leader, size_t i) {
        return &leader.ChildModelNavs[i]->Trn->gameObject();
    }
    // The toucher: a member of `leader`, or its model.
    bool Touch(Unit& leader, ModelColliderObj* toucher, dv::GameObject* touched) {
        // Only the toucher's leader is passed. The touched side is given as a bare object, so
        // Attack has to work out from it whose member, model or civilian was met.
        return game->Attack(toucher->UnitType, &leader, toucher, &toucher->gameObject(), touched);
    }
    // Uses member 0 as the toucher, so the crowd must not be empty. A leader without members has
    // to touch with its own model through Touch.
    bool MemberTouches(Unit& leader, dv::GameObject* touched) {
        return Touch(leader, leader.ChildModelNavs[0]->ColliderObj, touched);
    }
    // Returns the first match in list order, or null when nobody is out yet. Asking again gives a
    // different civilian only once the earlier one has gone inactive.
    EnemyInfo* ACivilianOnTheStreet() {
        for (EnemyInfo* info : EnemySpawnerMgr::instance()->TotlaSpawnEnemys) {
            if (info->Active && info->ColliderObj && info->ColliderObj->Active) {
                return info;
            }
        }
        return nullptr;
    }
    int PopupsShowing(const std::string& text) {
        int n = 0;
        for (const auto& popup : game->GetChildUIs) {
            if (popup->gameObject().ActiveSelf() && popup->Label && popup->Label->text == text) {
                ++n;
            }
        }
        return n;
    }
};

TEST_F(EncounterTest, EqualCrowdsTakeNothingFromEachOther) {
    Unit& rival = Rival(1);
    Crowds(User(), 5, rival, 5);
    // The touch is tried from both sides because the result depends on who touches whom: with 5
    // against 5 neither crowd is the larger, so both must be refused.
    EXPECT_FALSE(MemberTouches(User(), MemberObject(rival, 0)));
    EXPECT_FALSE(MemberTouches(rival, MemberObject(User(), 0)));
    EXPECT_EQ(User().ChildModelNavs.size(), 5u);
    EXPECT_EQ(rival.ChildModelNavs.size(), 5u);
}

TEST_F(EncounterTest, TheLargerCrowdTakesOneMemberUnlessTheSmallerIsShielded) {
    Unit& rival = Rival(2);
    Crowds(User(), 6, rival, 5);
    // At 6 against 5 the user would win a member, so the refusal below can only come from the
    // shield. The same sizes succeed once it is ended.
    rival.UseItem(static_cast<uint32_t>(eItemType::Shield));
    EXPECT_FALSE(MemberTouches(User(), MemberObject(rival, 0)));
    EXPECT_EQ(rival.ChildModelNavs.size(), 5u);
    rival.EndItem(static_cast<uint32_t>(eItemType::Shield));
    rival.UseItemInfos.clear();

    // Near the user the take shows a "+1" pop-up; the taken member leaves play at once.
    Place(rival, User().transform().Position() + Vector3(0, 0, 3));
    // The pointer is saved before the touch, since the member is gone from the list afterwards.
    // Index 2 of 5 shows that the member touched is the one taken, not simply the first or the
    // last.
    ChildModelInfo* taken = rival.ChildModelNavs[2];
    const size_t pooled = game->ModelPools[rival.ModelName].size();
    EXPECT_TRUE(MemberTouches(User(), &taken->Trn->gameObject()));
    EXPECT_EQ(rival.ChildModelNavs.size(), 4u);
    EXPECT_EQ(User().ChildModelNavs.size(), 7u) << "the user's crowd grows by exactly one";
    EXPECT_EQ(User().TakeCount, 1);
    EXPECT_FALSE(taken->Trn->gameObject().ActiveSelf());
    EXPECT_FALSE(taken->ColliderObj->Active);
    EXPECT_EQ(taken->Trn->gameObject().Layer(), 0);
    EXPECT_EQ(game->ModelPools[rival.ModelName].size(), pooled + 1);
    EXPECT_EQ(game->ModelPools[rival.ModelName].back(), taken);
    EXPECT_EQ(PopupsShowing("+1"), 1);
    // The new member belongs to the user, on the user's team layer, near where the taken one stood.
    ChildModelInfo* gained = User().ChildModelNavs.back();
    EXPECT_EQ(gained->ColliderObj->Parent.Get(), &User());
    EXPECT_EQ(gained->ColliderObj->UnitType, eUnitType::Child);
    // The user is team 0, so its members sit on the base layer itself, while the taken member has
    // gone back to layer 0.
    EXPECT_EQ(gained->Trn->gameObject().Layer(), kTeamLayerBase);
}

TEST_F(EncounterTest, ACrowdOfOneAbsorbsARivalWithNoCrowd) {
    Unit& rival = Rival(3);
    // The smallest winning case: 1 against 0. The rival has no member to touch, so the touch goes
    // to its model.
    Crowds(User(), 1, rival, 0);
    rival.SetPosition(User().transform().Position() + Vector3(2, 0, 0));
    EXPECT_TRUE(MemberTouches(User(), rival.Model.Get()));
    EXPECT_FALSE(rival.Active);
    EXPECT_FALSE(rival.gameObject().ActiveSelf()) << "the absorbed leader disappears";
    EXPECT_FALSE(rival.Model->GetComponent<ModelColliderObj>()->Active);
    // The crowd had one member and absorbing a leader brings ten: 1 + 10 = 11, matching the "+10"
    // pop-up.
    EXPECT_EQ(User().ChildModelNavs.size(), 11u);
    EXPECT_EQ(User().KillCount, 1);
    EXPECT_EQ(PopupsShowing("+10"), 1);
    EXPECT_TRUE(game->GameStart);
}

TEST_F(EncounterTest, TheUsersLeaderAbsorbedEndsTheMatchInFailure) {
    Unit& rival = Rival(4);
    Crowds(User(), 0, rival, 1);
    // The same 1 against 0 contact as in the test above with the roles swapped; here it stops the
    // match as well as counting a kill.
    EXPECT_TRUE(MemberTouches(rival, User().Model.Get()));
    EXPECT_EQ(rival.KillCount, 1);
    EXPECT_FALSE(game->GameStart);
    // Read after GameStart has gone false. Ten more frames follow, so a timer still running would
    // differ and the exact comparison would fail.
    const float left = game->PlayTime;
    world.Step(10);
    EXPECT_TRUE(PanelOpen("FailPanel"));
    EXPECT_FALSE(PanelOpen("ResultPanel"));
    EXPECT_EQ(game->PlayTime, left) << "the timer stops";
}

TEST_F(EncounterTest, NothingHappensWithoutASizeDifferenceOrAcrossOneTeam) {
    Unit& rival = Rival(5);
    // A leader with an empty crowd touching another with an empty crowd.
    Crowds(User(), 0, rival, 0);
    // The user has no members here, so its own model does the touching. 0 against 0 is a tie like
    // any other.
    EXPECT_FALSE(Touch(User(), User().Model->GetComponent<ModelColliderObj>(), rival.Model.Get()));
    EXPECT_TRUE(rival.Active);
    // A shielded leader with no crowd is safe.
    Crowds(User(), 3, rival, 0);
    rival.UseItem(static_cast<uint32_t>(eItemType::Shield));
    // 3 against 0 would absorb the rival, so the shield alone keeps it active.
    EXPECT_FALSE(MemberTouches(User(), rival.Model.Get()));
    EXPECT_TRUE(rival.Active);
    // Two models of one crowd.
    EXPECT_FALSE(MemberTouches(User(), MemberObject(User(), 1)));
    EXPECT_EQ(User().ChildModelNavs.size(), 3u);
    // Scenery without a contact record.
    dv::GameObject* wall = dv::GameObject::Create("wall");
    EXPECT_FALSE(MemberTouches(User(), wall));
}

TEST_F(EncounterTest, FreshlyHandedOutMembersSitOutForAFifthOfASecond) {
    Unit& rival = Rival(6);
    // 6 against 2 favours the user throughout, which leaves the new member's delay as the only
    // reason for a refusal.
    Crowds(User(), 6, rival, 2);
    // A member just taken from the pool, as toucher and as touched.
    SetCrowd(User(), 7);
    ChildModelInfo* fresh = User().ChildModelNavs.back();
    EXPECT_FALSE(Touch(User(), fresh->ColliderObj, MemberObject(rival, 0)));
    // Now the touched side is the fresh one: the toucher is member 0, whose delay Crowds has
    // cleared, and the rival's third member has just been handed out.
    SetCrowd(rival, 3);
    EXPECT_FALSE(MemberTouches(User(), &rival.ChildModelNavs.back()->Trn->gameObject()));
    EXPECT_EQ(rival.ChildModelNavs.size(), 3u);
    EXPECT_EQ(User().ChildModelNavs.size(), 7u);
}

TEST_F(EncounterTest, RecruitingACivilianGrowsTheUsersCrowdByOneWithItsSound) {
    // Civilians come onto the streets over time, so the test waits up to 600 frames, ten seconds
    // at 1/60 s each.
    ASSERT_TRUE(world.StepUntil([&] { return ACivilianOnTheStreet() != nullptr; }, 600));
    SetCrowd(User(), 0);
    Ready(User());
    EnemyInfo* civilian = ACivilianOnTheStreet();
    // Copied before the touch, because a recruited civilian is moved off the street and its
    // position would no longer say where the new member should appear.
    const Vector3 at = civilian->Trn->Position();
    ModelColliderObj* model = User().Model->GetComponent<ModelColliderObj>();
    EXPECT_TRUE(Touch(User(), model, civilian->Model.Get()));
    EXPECT_FALSE(civilian->Active) << "the civilian leaves the street";
    ASSERT_EQ(User().ChildModelNavs.size(), 1u);
    EXPECT_EQ(User().RecruitCount, 1);
    EXPECT_LE(Vector3::Distance(User().ChildModelNavs[0]->Trn->Position(), at), 1.01f);
    bool playing = false;
    // The recruit sound may come from either pool and a slot may be empty, so one playing source
    // in either is enough.
    for (const auto* pool : {&SoundMgr::instance()->GetChildSounds, &SoundMgr::instance()->GetChildSounds2}) {
        for (const auto& source : *pool) {
            playing = playing || (source && source->IsPlaying());
        }
    }
    EXPECT_TRUE(playing) << "the recruit sound plays";
}

TEST_F(EncounterTest, ASecondContactWithinATenthOfASecondIsIgnored) {
    ASSERT_TRUE(world.StepUntil([&] { return ACivilianOnTheStreet() != nullptr; }, 600));
    SetCrowd(User(), 0);
    Ready(User());
    ModelColliderObj* model = User().Model->GetComponent<ModelColliderObj>();
    EnemyInfo* first = ACivilianOnTheStreet();
    model->OnTriggerEnter(*first->Model->GetComponent<dv::Collider>());
    ASSERT_EQ(User().ChildModelNavs.size(), 1u);
    // The first civilian is inactive by now, so the same search yields another one. No frame has
    // run since the first contact, which puts the second well inside the tenth of a second.
    EnemyInfo* second = ACivilianOnTheStreet();
    ASSERT_NE(second, nullptr);
    model->OnTriggerEnter(*second->Model->GetComponent<dv::Collider>());
    EXPECT_EQ(User().ChildModelNavs.size(), 1u);
    EXPECT_TRUE(second->Active);
    world.StepSeconds(0.12);
    second = ACivilianOnTheStreet();
    ASSERT_NE(second, nullptr);
    // Counted afresh instead of assuming 1, since the match ran for 0.12 s in between and the
    // crowd could have changed by itself.
    const size_t before = User().ChildModelNavs.size();
    model->OnTriggerEnter(*second->Model->GetComponent<dv::Collider>());
    EXPECT_EQ(User().ChildModelNavs.size(), before + 1);
}

TEST_F(EncounterTest, ALeaderlessToucherIsReportedAndIgnored) {
    dv::GameObject* stray = dv::GameObject::Create("stray");
    auto* collider = stray->AddComponent<ModelColliderObj>();
    collider->Init(eUnitType::Child, nullptr);
    // Switched on by hand, so that being inactive can't be the reason the contact is dropped; the
    // missing leader is what must be noticed.
    collider->Active = true;
    dv::GameObject* other = dv::GameObject::Create("other");
    auto* sphere = other->AddComponent<dv::SphereCollider>();
    collider->OnTriggerEnter(*sphere);
    EXPECT_EQ(world.log().Count(dv::LogLevel::Warning, "부모가없어?"), 1);
}

TEST_F(EncounterTest, AMemberTheRivalDoesNotHoldIsReported) {
    Unit& rival = Rival(7);
    Crowds(User(), 4, rival, 2);
    ChildModelInfo* stray = rival.ChildModelNavs.back();
    // The saved pointer still leads to the member after it is dropped from the list. With 4
    // against 1 the size rule would allow a take, so the refusal comes from the member being
    // absent from the rival's list.
    rival.ChildModelNavs.pop_back(); // the record still names the rival as its leader
    EXPECT_FALSE(MemberTouches(User(), &stray->Trn->gameObject()));
    EXPECT_EQ(world.log().Count(dv::LogLevel::Warning, "왜들어오는거야?"), 1);
    EXPECT_EQ(User().ChildModelNavs.size(), 4u);
}

TEST_F(EncounterTest, APoolOfOneHandsOutItsMemberAndKeepsAFreshCopy) {
    std::vector<ChildModelInfo*>& pool = game->ModelPools[User().ModelName];
    // Leaves exactly one member in the pool: with 60 records in pool and crowd together, the crowd
    // becomes 59.
    SetCrowd(User(), static_cast<int>(User().ChildModelNavs.size() + pool.size() - 1));
    ASSERT_EQ(pool.size(), 1u);
    ChildModelInfo* last = pool.front();
    const size_t records = game->ModelRecordCount();
    // Drawing the last member must not leave the pool empty: the old member is handed out and a
    // new record takes its place, so the record count rises by one.
    ChildModelInfo* given = game->GetModel(User().ModelName, &User());
    EXPECT_EQ(given, last);
    ASSERT_EQ(pool.size(), 1u);
    ChildModelInfo* copy = pool.front();
    EXPECT_NE(copy, last);
    EXPECT_EQ(game->ModelRecordCount(), records + 1);
    // The copy carries the plain model name, without a "(Clone)" ending.
    EXPECT_EQ(copy->Trn->gameObject().Name(), User().ModelName);
    EXPECT_FALSE(copy->Trn->gameObject().ActiveSelf());
    ASSERT_TRUE(copy->Nav);
    EXPECT_FALSE(copy->Nav->Enabled());
    ASSERT_NE(copy->ColliderObj, nullptr);
    EXPECT_FALSE(copy->Renderer.empty());
    // GetModel was called directly, so the test files the member in the crowd itself. Otherwise
    // the record would be in neither a pool nor a crowd.
    User().ChildModelNavs.push_back(given);
}

TEST_F(EncounterTest, OffScreenMembersAreNotDrawnButLeadersAlwaysAre) {
    SetCrowd(User(), 3);
    world.StepSeconds(0.7);
    ChildModelInfo* member = User().ChildModelNavs[0];
    ASSERT_TRUE(member->CameraRangActive) << "members around the followed leader are in view";
    for (auto* r : member->Renderer) {
        EXPECT_TRUE(r->Enabled());
    }
    // Out of view: far behind the camera, its agent off so it is not kept on the street.
    member->Nav->SetEnabled(false);
    member->Trn->SetPosition(User().transform().Position() + Vector3(0, 0, 2000));
    world.StepSeconds(0.35);
    EXPECT_FALSE(member->CameraRangActive);
    EXPECT_TRUE(member->ColliderObj->Hide);
    for (auto* r : member->Renderer) {
        EXPECT_FALSE(r->Enabled());
    }
    // A leader's model out of view keeps its renderers.
    Unit& rival = Rival(1);
    world.StepSeconds(0.35);
    ModelColliderObj* leaderModel = rival.Model->GetComponent<ModelColliderObj>();
    // The model is told by hand that it has left the view. The wait that follows is as long as the
    // one that switched the member's renderers off.
    leaderModel->OnBecameInvisible();
    world.StepSeconds(0.35);
    std::vector<dv::SkinnedMeshRenderer*> renderers;
    rival.Model->GetComponentsInChildren(renderers, true);
    for (auto* r : renderers) {
        EXPECT_TRUE(r->Enabled());
    }
}

} // namespace
