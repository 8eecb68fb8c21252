/*
 * Builds the screen shown before a match and lets the user try on and choose costumes. Init places
 * the camera, wires the buttons and fills the costume list from the table; LateInit starts the
 * rank-up announcement. A tap on an entry reaches ChoiceCostume, which swaps the leader's model
 * and the crowd's, but stores the choice only when the entry is unlocked. OrgModelName holds the
 * confirmed model, so ToggleSkinList can end a preview. The worn costume's id has to be resolved
 * before the entries are initialised, because they mark it.
 */
#include "ui/InGameReadyPanel.h"

#include "data/LowDataMgr.h"
#include "data/UserDataMgr.h"
#include "foundation/ResourceMgr.h"
#include "match/CameraManager.h"
#include "match/ChildModelInfo.h"
#include "match/GameInfo.h"
#include "match/MatchTypes.h"
#include "match/ModelColliderObj.h"
#include "match/Unit.h"
#include "platform/assets/Template.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/TweenPosition.h"
#include "platform/ui/UIBoxCollider.h"
#include "platform/ui/UIEventListener.h"
#include "platform/ui/UIGrid.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/world/Animation.h"
#include "platform/world/NavMeshAgent.h"
#include "platform/world/Renderer.h"
#include "ui/CostumeObject.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace {

constexpr const char* kCostumeEntryPath = "UI/CostumeObject";
constexpr const char* kModelPath = "Model/";
// Crowd members made for a new costume ignore encounters this long.
constexpr float kMemberGraceSeconds = 0.2f;

// Null without a match or before units exist. The screen still works then: costume choices are
// stored, but there is no model to swap.
Unit* UserLeader() {
    GameInfo* info = GameInfo::_GameInfo.Get();
    if (info == nullptr || info->CreateUnits.empty()) {
        return nullptr;
    }
    return info->CreateUnits.front().Get();
}

// Null when there is no camera manager or it holds no rig. Callers look the rig up when they need
// it instead of keeping the pointer.
dv::CameraRig* Rig() {
    CameraManager* cameras = CameraManager::instance();
    return cameras != nullptr ? cameras->CameraRig.Get() : nullptr;
}

void PlayIdle(dv::GameObject* model) {
    if (model == nullptr) {
        return;
    }
    if (dv::Animation* animation = model->GetComponentInChildren<dv::Animation>(true)) {
        animation->Play("idle");
    }
}

} // namespace

// ---- the stored costume ----------------------------------------------------------------------

const DuskvaleTableLowData::CostumeInfo* InGameReadyPanel::SelectedCostume() {
    LowDataMgr* data = LowDataMgr::instance();
    UserDataMgr* users = UserDataMgr::instance();
    if (data == nullptr || users == nullptr) {
        return nullptr;
    }
    const uint32_t id = users->MyUserDataInfo.SelectCostumeId;
    if (const auto* row = data->GetCostumeInfo(id)) {
        return row;
    }
    const auto& rows = data->_DuskvaleTableLowData.CostumeInfoList;
    if (rows.empty()) {
        dv::Log::Error("InGameReadyPanel: the costume table is empty; no costume to wear");
        return nullptr;
    }
    const auto* fallback = data->GetCostumeInfo(0);
    // Row 0 is preferred and the first row is the last resort: with rows 3 and 5 and a stored 9,
    // costume 3 is worn. The stored id is left as it is, so a later lookup warns again until a
    // choice replaces it.
    if (fallback == nullptr) {
        fallback = &rows.front();
    }
    dv::Log::Warning("InGameReadyPanel: the stored costume " + std::to_string(id) +
                     " is not in the costume table; wearing costume " + std::to_string(fallback->id));
    return fallback;
}

std::vector<uint32_t> InGameReadyPanel::CostumesToAnnounce(uint32_t rank) {
    std::vector<uint32_t> ids;
    LowDataMgr* data = LowDataMgr::instance();
    const UserDataInfo& user = UserDataMgr::instance()->MyUserDataInfo;
    for (const auto& row : data->_DuskvaleTableLowData.CostumeInfoList) {
        // The rank must match exactly. At rank 4 a row with needLv 3 is left out even if the user
        // does not own it, so earlier unlocks are not announced again.
        if (row.needLv() == rank && !user.GetBuyCostumeCheck(row.id)) {
            ids.push_back(row.id);
        }
    }
    return ids;
}

// ---- building the screen ---------------------------------------------------------------------

void InGameReadyPanel::Init() {
    UIBasePanel::Init();

    // Outside a match (a layout opened on its own) there is no camera to place.
    if (dv::CameraRig* rig = GameInfo::_GameInfo ? Rig() : nullptr) {
        rig->distance = kRigDistance;
        rig->height = kRigHeight;
        rig->tilt = kRigTilt;
        rig->smoothing = false;
    }

    // The button and label lookups below start from these two groups, and CreateCostumeObj
    // searches SkinGroup, so both are resolved first.
    MainGroup = Find(&gameObject(), "MainGroup");
    SkinGroup = Find(&gameObject(), "SkinGroup");

    if (dv::GameObject* start = Find(MainGroup.Get(), "StartButton")) {
        // The whole upper screen starts the match.
        dv::UIBoxCollider* area = start->GetComponent<dv::UIBoxCollider>();
        if (area == nullptr) {
            area = start->AddComponent<dv::UIBoxCollider>();
        }
        // Size and centre are relative to the button: 900 wide around 0 spans x from -450 to 450,
        // and 780 high around 265 spans y from -125 to 655.
        area->size = {900.0f, 780.0f, 0.0f};
        area->center = {0.0f, 265.0f, 0.0f};
        dv::UIEventListener::Get(*start).onClick.Add([this] {
            // After Close the action uses only the global GameInfo and no member of this panel, so
            // starting the match does not depend on the panel still being there.
            Close();
            if (GameInfo* info = GameInfo::_GameInfo.Get()) {
                info->StartGame();
            }
        });
    }
    if (dv::GameObject* option = Find(MainGroup.Get(), "OptionButton")) {
        dv::UIEventListener::Get(*option).onClick.Add([] { UIMgr::Open("OptionPanel"); });
    }
    if (dv::GameObject* show = Find(SkinGroup.Get(), "ShowButton")) {
        dv::UIEventListener::Get(*show).onClick.Add([this] { ToggleSkinList(); });
    }

    const UserDataInfo& user = UserDataMgr::instance()->MyUserDataInfo;
    LowDataMgr* data = LowDataMgr::instance();
    if (auto* count = Find<dv::UILabel>(MainGroup.Get(), "BestScoreSprite/CountLabel")) {
        count->text = std::string("X").append(std::to_string(user.PrevMaxChildCount));
    }
    if (auto* rank = Find<dv::UILabel>(MainGroup.Get(), "ExpGroup/RankLabel")) {
        rank->text = std::to_string(data->GetRank(user.Exp)) + "RANK";
    }
    if (auto* bar = Find<dv::UISprite>(MainGroup.Get(), "ExpGroup/ExpSprite")) {
        // Past the last rank the share is zero or negative: the bar shows empty.
        bar->fillAmount = std::clamp(data->GetNowRankPer(user.Exp), 0.0f, 1.0f);
    }

    CreateCostumeObj();
}

void InGameReadyPanel::LateInit() {
    UIBasePanel::LateInit();
    UserDataMgr* users = UserDataMgr::instance();
    if (users->RankUp) {
        // Cleared before the routine starts, so one rank-up is announced once and the next ready
        // screen does not repeat it.
        users->RankUp = false;
        StartRoutine(ShowCostumeUnlockPanel(), "ShowCostumeUnlockPanel");
    }
}

void InGameReadyPanel::ResolveWornCostume() {
    // SelectedCostume would log an error for an empty table. Leaving first avoids that and keeps
    // m_wornCostumeId unchanged.
    if (LowDataMgr::instance()->_DuskvaleTableLowData.CostumeInfoList.empty()) {
        return; // no entries to mark
    }
    const DuskvaleTableLowData::CostumeInfo* worn = SelectedCostume();
    m_wornCostumeId = worn != nullptr ? worn->id : UserDataMgr::instance()->MyUserDataInfo.SelectCostumeId;
}

void InGameReadyPanel::CreateCostumeObj() {
    // Comes before the entries are made, because their Init is given this panel and they mark the
    // id resolved here.
    ResolveWornCostume();
    Unit* leader = UserLeader();
    // Taken while the leader still wears the confirmed model. A preview changes the leader's
    // ModelName but not this copy, and the difference tells ToggleSkinList to switch back. Without
    // a leader it stays empty.
    OrgModelName = leader != nullptr ? leader->ModelName : std::string();

    dv::GameObject* grid = Find(SkinGroup.Get(), "SkinListGroup/ScrollView/Grid");
    if (grid == nullptr) {
        dv::Log::Error(
            "InGameReadyPanel: no SkinGroup/SkinListGroup/ScrollView/Grid; the costume list stays empty",
            this);
        return;
    }
    const dv::Resource* entryTemplate = ResourceMgr::Load(kCostumeEntryPath);
    if (entryTemplate == nullptr) {
        dv::Log::Error("InGameReadyPanel: no template UI/CostumeObject; the costume list stays empty", this);
        return;
    }
    const auto& rows = LowDataMgr::instance()->_DuskvaleTableLowData.CostumeInfoList;
    CreateCostumeObjs.reserve(rows.size());
    for (const auto& row : rows) {
        dv::GameObject* copy = dv::Instantiate(*entryTemplate, &grid->transform());
        if (copy == nullptr) {
            continue;
        }
        copy->transform().SetLocalPosition(dv::Vector3::zero);
        copy->transform().SetLocalRotation(dv::Quaternion::identity);
        copy->transform().SetLocalScale(dv::Vector3::one);
        // The raw pointer is enough here: the listener hangs on the copy itself, so a tap can only
        // arrive while the copy exists.
        dv::UIEventListener::Get(*copy).onClick.Add([this, copy] { ChoiceCostume(*copy); });
        CostumeObject* entry = copy->GetComponent<CostumeObject>();
        if (entry == nullptr) {
            entry = copy->AddComponent<CostumeObject>();
        }
        entry->Init(row, this);
        CreateCostumeObjs.emplace_back(entry);
    }
    // The highlight starts on the first entry, whichever costume is worn. Raising the drawer moves
    // it to the entry whose SelectGroup is active.
    if (!CreateCostumeObjs.empty() && CreateCostumeObjs.front()->ChoiceSprite) {
        CreateCostumeObjs.front()->ChoiceSprite->SetActive(true);
    }
    // Lays out the grid's children, so it runs after the last entry is added. Until then the
    // entries all sit at the grid's origin.
    if (auto* layout = grid->GetComponent<dv::UIGrid>()) {
        layout->Reposition();
    }
}

void InGameReadyPanel::UpdateCostumeData() {
    const auto& rows = LowDataMgr::instance()->_DuskvaleTableLowData.CostumeInfoList;
    ResolveWornCostume();
    // The list can be shorter than the table, for example empty when the entry template was not
    // found; n is then 0 and nothing is touched.
    const size_t n = std::min(rows.size(), CreateCostumeObjs.size());
    for (size_t i = 0; i < n; ++i) {
        if (CostumeObject* entry = CreateCostumeObjs[i].Get()) {
            entry->Init(rows[i], this);
        }
    }
}

// ---- choosing a costume ----------------------------------------------------------------------

void InGameReadyPanel::ChoiceCostume(dv::GameObject& obj) {
    // Walks the whole list once: the entry whose object is obj gets the highlight and the choice,
    // and the others lose their highlight. ChoiceSprite marks what was tapped last, while
    // SelectGroup marks the confirmed costume, so after a tap on a locked entry the two sit on
    // different entries.
    Unit* leader = UserLeader();
    for (const auto& ref : CreateCostumeObjs) {
        CostumeObject* entry = ref.Get();
        if (entry == nullptr) {
            continue;
        }
        if (&entry->gameObject() != &obj) {
            if (entry->ChoiceSprite) {
                entry->ChoiceSprite->SetActive(false);
            }
            continue;
        }
        if (entry->ChoiceSprite) {
            entry->ChoiceSprite->SetActive(true);
        }
        const std::string model = entry->SelectCostumeInfo.model;
        if (leader != nullptr) {
            // The leader changes first, because RebuildCrowdModels starts the idle animation on
            // the leader's current model, which must already be the new one.
            leader->ChangeModel(model);
            RebuildCrowdModels(*leader, model);
        }
        // A locked costume stops here. OrgModelName, the stored id and the SelectGroup marks keep
        // the confirmed costume, which is what makes the swap above a mere preview.
        if (!entry->IsLocked()) {
            for (const auto& other : CreateCostumeObjs) {
                if (other && other->SelectGroup) {
                    other->SelectGroup->SetActive(false);
                }
            }
            if (entry->SelectGroup) {
                entry->SelectGroup->SetActive(true);
            }
            if (leader != nullptr) {
                // Without this, lowering the drawer would take the new costume for a preview and
                // bring the previous model back.
                OrgModelName = leader->ModelName;
            }
            UserDataMgr* users = UserDataMgr::instance();
            // The id is set before SaveLocalData so that the save includes it.
            users->MyUserDataInfo.SelectCostumeId = entry->SelectCostumeInfo.id;
            m_wornCostumeId = entry->SelectCostumeInfo.id;
            users->SaveLocalData();
            users->ChangeCostume = true;
        }
    }
}

void InGameReadyPanel::RebuildCrowdModels(Unit& leader, const std::string& modelName) {
    PlayIdle(leader.Model.Get());
    const dv::Resource* modelTemplate = ResourceMgr::Load(kModelPath + modelName);
    // Checked before any member is touched, since the loop destroys each old model before it makes
    // the new one.
    if (modelTemplate == nullptr) {
        dv::Log::Error("InGameReadyPanel: no model template Model/" + modelName +
                           "; the crowd keeps its models",
                       &leader);
        return;
    }
    // Read once, so the grace period of the whole crowd ends at the same moment.
    const double now = dv::Time::GameTime();
    for (ChildModelInfo* member : leader.ChildModelNavs) {
        if (member == nullptr) {
            continue;
        }
        dv::Vector3 position;
        dv::Quaternion rotation = dv::Quaternion::identity;
        // The pose is read before the old model is destroyed, because old points into that object
        // and is invalid afterwards. A member without a model gets the default pose.
        if (dv::Transform* old = member->Trn.Get()) {
            position = old->Position();
            rotation = old->Rotation();
            dv::DestroyImmediate(&old->gameObject());
        }
        dv::GameObject* copy = dv::Instantiate(*modelTemplate);
        if (copy == nullptr) {
            continue;
        }
        member->Trn = &copy->transform();
        dv::NavMeshAgent* agent = copy->AddComponent<dv::NavMeshAgent>();
        // Held off until the copy stands at the member's old position, so the agent does not start
        // at the spot where the template was instantiated. It is enabled again right after the
        // pose and scale are set.
        agent->SetEnabled(false);
        agent->radius = 0.5f;
        agent->height = 1.0f;
        agent->autoRepath = false;
        agent->avoidancePriority = 10;
        agent->obstacleAvoidanceType = dv::ObstacleAvoidanceType::LowQuality;
        member->Nav = agent;
        // The lists still refer to renderers of the destroyed model, so they are emptied before
        // the new ones are collected.
        member->MeshRenderer.clear();
        copy->GetComponentsInChildren<dv::MeshRenderer>(member->MeshRenderer, true);
        member->Renderer.clear();
        copy->GetComponentsInChildren<dv::SkinnedMeshRenderer>(member->Renderer, true);
        ModelColliderObj* contact = ModelColliderObj::Ensure(*copy);
        member->ColliderObj = contact;

        copy->transform().SetPositionAndRotation(position, rotation);
        copy->transform().SetLocalScale(dv::Vector3::one * Unit::ModelSize);
        agent->SetEnabled(true);

        // The contact's data is filled in before it is enabled and marked Active, so it does not
        // take part in encounters with a missing parent or without its grace time.
        contact->UnitType = eUnitType::Child;
        contact->Hide = false;
        contact->_EnemyInfo = nullptr;
        // The member's own record, as the pools hand members out: the renderer culling and the
        // off-screen flag work through it.
        contact->_ChildModelInfo = member;
        contact->Parent = &leader;
        contact->cachedTransform = &copy->transform();
        // A point in game time, not a duration: rebuilt at 12.0 s, the member has a Delay of 12.2.
        contact->Delay = static_cast<float>(now) + kMemberGraceSeconds;
        contact->SetEnabled(true);
        contact->Active = true;

        copy->SetLayer(kTeamLayerBase + leader.TeamId);
        PlayIdle(copy);
    }
}

// ---- the costume drawer ----------------------------------------------------------------------

void InGameReadyPanel::ToggleSkinList() {
    // Flipped first, because everything below, CameraUpdate included, reads the new state as its
    // target.
    SkinShow = !SkinShow;
    if (MainGroup) {
        MainGroup->SetActive(!SkinShow);
    }
    dv::GameObject* skin = SkinGroup.Get();
    if (skin == nullptr) {
        return;
    }
    if (dv::GameObject* closeLook = Find(skin, "SkinCloseButton")) {
        closeLook->SetActive(SkinShow);
    }
    if (dv::GameObject* arrow = Find(skin, "ArrowSprite")) {
        arrow->transform().SetLocalEulerAngles({0.0f, 0.0f, SkinShow ? -180.0f : 0.0f});
    }
    dv::TweenPosition* slide = skin->GetComponent<dv::TweenPosition>();
    if (slide == nullptr) {
        slide = skin->AddComponent<dv::TweenPosition>();
    }
    // Starting from the current position lets a tap in mid-slide reverse smoothly: lowered while
    // at y = -200, the drawer runs from -200 to -533 without jumping to 140 first.
    slide->from = skin->transform().LocalPosition();
    slide->to = {0.0f, SkinShow ? kSkinShownY : kSkinHiddenY, 0.0f};

    if (SkinShow) {
        for (const auto& ref : CreateCostumeObjs) {
            if (CostumeObject* entry = ref.Get(); entry != nullptr && entry->ChoiceSprite) {
                // Drops a highlight left by an earlier preview and puts it back on the confirmed
                // entry.
                entry->ChoiceSprite->SetActive(entry->SelectGroup && entry->SelectGroup->ActiveSelf());
            }
        }
    } else if (Unit* leader = UserLeader(); leader != nullptr && leader->ModelName != OrgModelName) {
        // A preview ends with the list: the confirmed costume comes back.
        const std::string confirmed = OrgModelName;
        leader->ChangeModel(confirmed);
        RebuildCrowdModels(*leader, confirmed);
    }

    StartRoutine(CameraUpdate(), "CameraUpdate");
    // The tween component is reused between taps, so it has to be rewound after from and to are
    // set; a finished slide would otherwise have nothing left to play.
    slide->ResetToBeginning();
    slide->PlayForward();
}

dv::Routine InGameReadyPanel::CameraUpdate() {
    // The run equals the distance between the two end heights, 1.9 and -2.4. At 60 frames per
    // second a step is about 1.33, so remaining goes 4.3, 2.97, 1.63, 0.3 and the fourth pass ends
    // the move.
    float remaining = kCameraRunHeight;
    while (true) {
        const float step = dv::Time::DeltaTime() * kCameraSpeed;
        remaining -= step;
        // Looked up again on each pass, since the rig may go away between frames. The countdown
        // runs on without it, so the routine still ends.
        dv::CameraRig* rig = Rig();
        if (remaining <= 0.0f) {
            if (rig != nullptr) {
                // Sets the exact end height instead of adding the last step, which removes
                // overshoot and any difference in the starting height, such as the 1.7 set by
                // Init.
                rig->height = SkinShow ? kCameraHeightShown : kCameraHeightHidden;
            }
            co_return;
        }
        if (rig != nullptr) {
            rig->height += SkinShow ? -step : step;
        }
        const dv::NextFrame nextFrame; // named: GCC 12 destroys co_await temporaries twice
        co_await nextFrame;
    }
}

// ---- the rank-up announcement ----------------------------------------------------------------

dv::Routine InGameReadyPanel::ShowCostumeUnlockPanel() {
    const uint32_t rank = LowDataMgr::instance()->GetRank(UserDataMgr::instance()->MyUserDataInfo.Exp);
    std::vector<uint32_t> ids = CostumesToAnnounce(rank);
    // A rank that unlocks nothing new opens no panel and waits for nothing.
    if (ids.empty()) {
        co_return;
    }
    // Raised before the panel opens. If done ran during Open, raising the flag afterwards would
    // leave the loop below waiting for a call that had already come.
    m_unlockShowing = true;
    // The panel may outlive this screen; the action only touches the flag while it exists.
    dv::Ref<InGameReadyPanel> self(this);
    std::function<void()> done = [self] {
        if (InGameReadyPanel* panel = self.Get()) {
            panel->m_unlockShowing = false;
        }
    };
    UIMgr::Open("CostumeUnlockPanel", {std::move(ids), std::move(done)});
    // Named (GCC 12 destroys co_await temporaries twice), and one per suspension point: clang 14
    // crashes splitting this routine when one object is awaited at two of them.
    while (m_unlockShowing) {
        const dv::NextFrame nextFrame;
        co_await nextFrame;
    }
    const dv::NextFrame lastFrame;
    co_await lastFrame;
}
