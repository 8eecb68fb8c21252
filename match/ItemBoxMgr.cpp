/*
 * Runs the item boxes of a match as a fixed set of reusable records whose Active flags decide what
 * is out. Setup builds the hidden objects once. Update then counts down two timers while the match
 * runs, one sending free boxes out through SpawnWave, the other comparing leaders with boxes in
 * CheckPickups. A hit goes through Pickup, which frees the box, calls ShowEffect and hands the
 * item to the leader or the user's profile. Reset returns the boxes and effects to hidden between
 * matches.
 */
#include "match/ItemBoxMgr.h"

#include "data/UserDataMgr.h"
#include "foundation/ResourceMgr.h"
#include "match/GameInfo.h"
#include "match/Unit.h"
#include "platform/assets/Template.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "services/SoundMgr.h"
#include "ui/UIMgr.h"
#include "ui/markers/GetItemUI.h"
#include "ui/markers/ItemPosUI.h"

#include <string>

namespace {

constexpr const char* kBoxPath = "Model/Random_box";
constexpr const char* kRingPath = "Effect/magic_ring_01";
constexpr const char* kEffectPath = "Effect/MagicBuffBlue";
constexpr const char* kMarkerPath = "GetItemUI"; // under "UI/"
// Measured on the game clock, from the moment ShowEffect starts the effect until ExpireEffects
// frees it.
constexpr float kEffectSeconds = 5.0f;
constexpr float kEffectScale = 3.0f;

// A hidden copy of the template at `path`, under `parent`; nullptr (and an error) when missing.
dv::GameObject* HiddenCopy(const char* path, dv::Transform* parent, const dv::Object* context) {
    // A missing template and a failed instantiation both leave copy null, so one check covers the
    // two.
    const dv::Resource* original = ResourceMgr::Load(path);
    dv::GameObject* copy = original != nullptr ? dv::Instantiate(*original, parent) : nullptr;
    if (copy == nullptr) {
        dv::Log::Error(std::string("ItemBoxMgr: no template at \"") + path + "\"", context);
        return nullptr;
    }
    copy->SetActive(false);
    return copy;
}

// Accepts an empty reference and does nothing, so records whose template was missing can go
// through Reset and Pickup like the others.
void Show(const dv::Ref<dv::GameObject>& object, bool show) {
    if (object) {
        object->SetActive(show);
    }
}

} // namespace

void ItemBoxMgr::Setup() {
    if (!FirstSetup) {
        return;
    }
    // Cleared before anything is built, so a template that fails to load is not tried again by a
    // later call.
    FirstSetup = false;
    // Boxes, rings and effects hang under the manager, so they live as long as it does.
    dv::Transform* home = &transform();
    ItemBoxInfos.reserve(kBoxCount);
    for (int i = 0; i < kBoxCount; ++i) {
        ItemBoxInfo box;
        box.Active = false;
        box.Model = HiddenCopy(kBoxPath, home, this);
        box.Effect = HiddenCopy(kRingPath, home, this);
        // Added even when a copy is missing, which keeps the list at kBoxCount entries; code that
        // uses Model or Effect has to test the reference first.
        ItemBoxInfos.push_back(box);
    }
    GetEffectInfos.reserve(kEffectCount);
    for (int i = 0; i < kEffectCount; ++i) {
        GetEffectInfo effect;
        effect.EffectObj = HiddenCopy(kEffectPath, home, this);
        GetEffectInfos.push_back(effect);
    }
    UIMgr* ui = UIMgr::instance();
    dv::GameObject* uiCamera = ui != nullptr ? ui->UICameraObject() : nullptr;
    GetItemUIs.reserve(kMarkerCount);
    for (int i = 0; i < kMarkerCount; ++i) {
        dv::GameObject* copy = ResourceMgr::InstantiateUI(kMarkerPath);
        if (copy == nullptr) {
            dv::Log::Error("ItemBoxMgr: no template at \"UI/GetItemUI\"", this);
            // Unlike the boxes and effects, a marker that cannot be made gets no entry, so
            // GetItemUIs can hold fewer than kMarkerCount.
            continue;
        }
        if (uiCamera != nullptr) {
            copy->transform().SetParent(&uiCamera->transform(), false);
        }
        // Set after the parenting, so the scale is 1 relative to the final parent.
        copy->transform().SetLocalScale(dv::Vector3::one);
        copy->SetActive(false);
        GetItemUIs.emplace_back(copy->GetComponent<GetItemUI>());
    }
}

// Boxes keep their old positions and item types here; SpawnWave overwrites both when it next uses
// the record.
void ItemBoxMgr::Reset() {
    StartReadyDelay = 0.0f;
    RespawnDelay = 0.0f; // a wave on the first frame of the next match
    for (ItemBoxInfo& box : ItemBoxInfos) {
        box.Active = false;
        Show(box.Model, false);
        Show(box.Effect, false);
    }
    for (GetEffectInfo& effect : GetEffectInfos) {
        effect.Active = false;
        Show(effect.EffectObj, false);
    }
}

int32_t ItemBoxMgr::GetActiveItemCount() const {
    if (StartReadyDelay > 0.0f) {
        return -1;
    }
    int32_t count = 0;
    for (const ItemBoxInfo& box : ItemBoxInfos) {
        count += box.Active ? 1 : 0;
    }
    return count;
}

// The pointer stays valid, but the record is reused: once the box is taken, a later wave can send
// it out elsewhere with another item, so a holder must check Active again.
ItemBoxInfo* ItemBoxMgr::GetActiveItem() {
    for (ItemBoxInfo& box : ItemBoxInfos) {
        if (box.Active) {
            return &box;
        }
    }
    return nullptr;
}

void ItemBoxMgr::Update() {
    // Runs ahead of the match check so that effects still showing when a match stops expire on
    // time.
    ExpireEffects();
    if (!GameInfo::_GameInfo || !GameInfo::_GameInfo->GameStart) {
        return;
    }
    const float dt = dv::Time::DeltaTime();
    StartReadyDelay -= dt;
    if (StartReadyDelay > 0.0f) {
        return;
    }
    RespawnDelay -= dt;
    if (RespawnDelay <= 0.0f) {
        // Restarted from the full period, not added to the remainder, so a long frame brings one
        // wave at most and the overshoot is dropped. The check timer works alike: with 0.03 s
        // frames, 0.1 falls to 0.07, 0.04, 0.01 and -0.02, giving a check every 0.12 s.
        RespawnDelay = kWavePeriod;
        SpawnWave();
    }
    GetItemCheckDelay -= dt;
    if (GetItemCheckDelay <= 0.0f) {
        GetItemCheckDelay = kCheckPeriod;
        CheckPickups();
    }
}

void ItemBoxMgr::ExpireEffects() {
    const double now = dv::Time::GameTime();
    for (GetEffectInfo& effect : GetEffectInfos) {
        if (effect.Active && effect.EndTime < now) {
            effect.Active = false;
            if (effect.EffectObj) {
                // Back under the manager rather than loose in the scene, so it survives with it.
                effect.EffectObj->transform().SetParent(&transform(), false);
                effect.EffectObj->SetActive(false);
            }
        }
    }
}

// Relies on Update having checked GameInfo::_GameInfo. Boxes already out are skipped without using
// up the count, so with 14 of 15 out a wave of 3 brings just one.
void ItemBoxMgr::SpawnWave() {
    GameInfo& game = *GameInfo::_GameInfo;
    // The upper bound is exclusive, giving 2 or 3.
    int left = dv::Random::Range(2, 4);
    for (ItemBoxInfo& box : ItemBoxInfos) {
        if (left == 0) {
            break;
        }
        if (box.Active) {
            continue;
        }
        --left;
        box.Active = true;
        // Draws 0 to 999, and 0 to 499 means FastMove, so the two items are equally likely.
        box.ItemType = dv::Random::Range(0, 1000) < 500 ? static_cast<uint8_t>(eItemType::FastMove)
                                                        : static_cast<uint8_t>(eItemType::Shield);
        if (box.Model) {
            box.Model->SetActive(true);
            box.Model->transform().SetPosition(game.GetCreatePos(false));
            if (box.Effect) {
                const dv::Vector3 at = box.Model->transform().Position();
                box.Effect->SetActive(true);
                // The ring is not a child of the box, so it is placed separately: same x and z,
                // but at the fixed ring height whatever the box's own y.
                box.Effect->transform().SetPosition(dv::Vector3(at.x, kRingHeight, at.z));
            }
        }
        // An inactive object marks a locator as free. When none is free the box still comes out,
        // just without one.
        for (const auto& marker : game.ItemPosUIs) {
            if (marker && !marker->gameObject().ActiveSelf()) {
                marker->Init(box.Model.Get());
                break;
            }
        }
    }
}

void ItemBoxMgr::CheckPickups() {
    const auto& units = GameInfo::_GameInfo->CreateUnits;
    for (ItemBoxInfo& box : ItemBoxInfos) {
        if (!box.Active || !box.Model) {
            continue;
        }
        const dv::Vector3 at = box.Model->transform().Position();
        for (const auto& ref : units) {
            Unit* unit = ref.Get();
            if (unit != nullptr && unit->Active &&
                dv::Vector3::Distance(unit->transform().Position(), at) < kPickupDistance) {
                Pickup(box, *unit);
                // One taker per box: the earliest leader in CreateUnits within range wins, even if
                // a later one is closer. The next box starts again from the first leader, so one
                // leader can take several boxes in a single check.
                break;
            }
        }
    }
}

void ItemBoxMgr::Pickup(ItemBoxInfo& box, Unit& unit) {
    box.Active = false;
    Show(box.Model, false);
    Show(box.Effect, false);
    // Called before the user and rival paths split, so a rival's pickup close to the user's leader
    // is seen and heard too.
    ShowEffect(&unit.transform(), box.ItemType);
    if (unit.UnitType != eUnitType::Player) {
        unit.UseItem(box.ItemType);
        return;
    }
    ++UserPickCount;
    // The user holds at most two items; a third is lost with its box.
    UserDataMgr* profile = UserDataMgr::instance();
    // Holding 0 or 1 items the pickup is added, making 1 or 2; holding 2 it is not.
    if (profile != nullptr && profile->GetTotalItemCount() <= 1) {
        profile->AddIngameItemCount(box.ItemType, 1, false);
    }
}

void ItemBoxMgr::ShowEffect(dv::Transform* Target, uint8_t type) {
    if (Target == nullptr || !GameInfo::_GameInfo || GameInfo::_GameInfo->CreateUnits.empty()) {
        return;
    }
    const Unit* user = GameInfo::_GameInfo->CreateUnits[0].Get();
    if (user == nullptr ||
        dv::Vector3::Distance(Target->Position(), user->transform().Position()) > kShowDistance) {
        return;
    }
    if (SoundMgr* sound = SoundMgr::instance()) {
        sound->PlayerSound_GetItem();
    }
    for (GetEffectInfo& effect : GetEffectInfos) {
        if (!effect.Active && effect.EffectObj) {
            effect.Active = true;
            dv::Transform& t = effect.EffectObj->transform();
            // Attached to the leader so the effect moves along with it; the local position and
            // scale are set afterwards because they are relative to this new parent.
            t.SetParent(Target, false);
            t.SetLocalPosition(dv::Vector3::zero);
            t.SetLocalScale(dv::Vector3::one * kEffectScale);
            effect.EffectObj->SetActive(true);
            effect.EndTime = static_cast<float>(dv::Time::GameTime()) + kEffectSeconds;
            break;
        }
    }
    // Effects and markers are claimed independently, so with all effects busy the sound and a free
    // marker still appear.
    for (const auto& marker : GetItemUIs) {
        if (marker && !marker->gameObject().ActiveSelf()) {
            marker->Init(Target, type);
            break;
        }
    }
}
