/*
 * Keeps the match HUD current by polling: each frame Update reads the clock, the leader's kills,
 * the item box state and the total item count, and compares them with the values last shown, so
 * unchanged ones cost no rewrite. Taps run the other way: UseItemSlot empties the slot in the user
 * data, lowers the count and hands the item to the leader. The tapped button of a filled slot is
 * left to RefreshItemButtons, which Update calls once the total differs from PrevItemCount.
 */
#include "ui/InGameHudPanel.h"

#include "data/UserDataMgr.h"
#include "match/GameInfo.h"
#include "match/ItemBoxMgr.h"
#include "match/MatchTypes.h"
#include "match/Unit.h"
#include "platform/core/Transform.h"
#include "platform/ui/UIEventListener.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"

#include <cstdio>

namespace {

// The first entry of CreateUnits counts as the user's leader. The result is null outside a match
// or before units exist, so callers check it.
Unit* UserLeader() {
    GameInfo* info = GameInfo::_GameInfo.Get();
    if (info == nullptr || info->CreateUnits.empty()) {
        return nullptr;
    }
    return info->CreateUnits.front().Get();
}

} // namespace

std::string InGameHudPanel::FormatTime(int32_t seconds) {
    if (seconds < 0) {
        seconds = 0;
    }
    const int m = seconds / 60;
    const int s = seconds % 60;
    char text[16];
    // Seconds below ten need their own zero. 75 s gives m = 1 and s = 15, takes the second format
    // and reads 01:15.
    std::snprintf(text, sizeof text, s < 10 ? "0%d:0%d" : "0%d:%d", m, s);
    return text;
}

void InGameHudPanel::Init() {
    UIBasePanel::Init();
    if (ItemButton_1) {
        // Stays hidden until RefreshItemButtons finds an item in the slot. PrevItemCount starts at
        // 0, so a total of 0 triggers no refresh.
        ItemButton_1->SetActive(false);
        dv::UIEventListener::Get(*ItemButton_1).onClick.Add([this] { UseItemSlot(0); });
    }
    if (ItemButton_2) {
        ItemButton_2->SetActive(false);
        dv::UIEventListener::Get(*ItemButton_2).onClick.Add([this] { UseItemSlot(1); });
    }
}

void InGameHudPanel::LateInit() {
    UIBasePanel::LateInit();
    // Differs from a leader's 0 kills, so the first update writes "KILLS : 0" over the template's
    // text.
    PrevKillCount = -1;
}

void InGameHudPanel::PlayTimeUpdate() {
    const GameInfo* info = GameInfo::_GameInfo.Get();
    if (info != nullptr) {
        const float t = info->PlayTime;
        const int32_t whole = static_cast<int32_t>(t);
        PrevTime = whole;
        // The text only changes with the whole seconds.
        if (whole != m_secondsShown) {
            m_secondsShown = whole;
            if (TimeLabel) {
                TimeLabel->text = FormatTime(whole);
            }
        }
        // Tests the unrounded time: the group appears just under 6.0 s, when the truncated text
        // already reads 00:05. The text is copied from TimeLabel, so this must follow the write
        // above.
        if (t < kCountdownSeconds && LimitLabel) {
            if (dv::Transform* group = LimitLabel->transform().Parent()) {
                if (!group->gameObject().ActiveSelf()) {
                    group->gameObject().SetActive(true);
                }
            }
            if (TimeLabel && LimitLabel->text != TimeLabel->text) {
                LimitLabel->text = TimeLabel->text;
            }
        }
    }
    if (const Unit* leader = UserLeader(); leader != nullptr && leader->KillCount != PrevKillCount) {
        PrevKillCount = leader->KillCount;
        if (KillLabel) {
            char text[32];
            std::snprintf(text, sizeof text, "KILLS : %d", static_cast<int>(PrevKillCount));
            KillLabel->text = text;
        }
    }
}

void InGameHudPanel::Update() {
    PlayTimeUpdate();
    if (TestLabel && !TestLabel->text.empty()) {
        TestLabel->text.clear();
    }
    UpdateItemStatus();

    const int32_t total = UserDataMgr::instance()->GetTotalItemCount();
    if (total == PrevItemCount) {
        return;
    }
    PrevItemCount = total;
    RefreshItemButtons();
}

void InGameHudPanel::UpdateItemStatus() {
    // The item boxes belong to a match; a HUD opened on its own keeps the layout's line.
    const ItemBoxMgr* boxes = GameInfo::_GameInfo ? ItemBoxMgr::instance() : nullptr;
    if (boxes == nullptr || !ItemStatusLabel) {
        return;
    }
    const int kind = boxes->StartReadyDelay > 0.0f ? 0 : 1;
    // Adding one before truncating keeps the pending number at 1 or more: 2.3 s left shows 3, and
    // 0.4 s shows 1.
    const int32_t number =
        kind == 0 ? static_cast<int32_t>(boxes->StartReadyDelay + 1.0f) : boxes->GetActiveItemCount();
    // The number alone is not enough: 3 seconds pending and 3 active items need different texts.
    if (kind == m_statusKind && number == m_statusShown) {
        return;
    }
    m_statusKind = kind;
    m_statusShown = number;
    char text[64];
    if (kind == 0) {
        std::snprintf(text, sizeof text, "[Item will be created after %d seconds]", static_cast<int>(number));
    } else {
        std::snprintf(text, sizeof text, "[%d Item activated]", static_cast<int>(number));
    }
    ItemStatusLabel->text = text;
}

void InGameHudPanel::RefreshItemButtons() {
    const UserDataMgr* users = UserDataMgr::instance();
    dv::GameObject* buttons[2] = {ItemButton_1.Get(), ItemButton_2.Get()};
    for (int slot = 0; slot < 2; ++slot) {
        dv::GameObject* button = buttons[slot];
        if (button == nullptr) {
            continue;
        }
        const int32_t type = users->IngameItemSlot[static_cast<size_t>(slot)];
        if (type == UserDataMgr::kEmptySlot) {
            button->SetActive(false);
            continue;
        }
        button->SetActive(true);
        if (auto* icon = Find<dv::UISprite>(button, "ItemIcon")) {
            icon->spriteName =
                type == static_cast<int32_t>(eItemType::Shield) ? "Ingame_shield_icon" : "Booster_icon";
            icon->MakePixelPerfect();
        }
    }
}

void InGameHudPanel::UseItemSlot(int slot) {
    if (slot < 0 || slot > 1) {
        return;
    }
    UserDataMgr* users = UserDataMgr::instance();
    int32_t& held = users->IngameItemSlot[static_cast<size_t>(slot)];
    if (held == UserDataMgr::kEmptySlot) {
        if (dv::GameObject* button = (slot == 0 ? ItemButton_1 : ItemButton_2).Get()) {
            button->SetActive(false);
        }
        return;
    }
    // Copied before the slot is cleared: held refers to the slot itself and would read kEmptySlot
    // afterwards.
    const int32_t type = held;
    held = UserDataMgr::kEmptySlot;
    users->RemoveIngameItemCount(static_cast<uint8_t>(type), 1);
    if (Unit* leader = UserLeader()) {
        leader->UseItem(static_cast<uint32_t>(type));
    }
}
