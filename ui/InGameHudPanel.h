// The HUD of a running match: the time left, a large countdown in the last seconds, the user's
// kills, the item box line and up to two buttons for the items the user's leader holds.
//
// Opened with UIMgr::Open("InGameHudPanel") when a match starts and closed when it ends, so
// every match gets a fresh copy. Labels are rewritten only when what they show changes.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "ui/UIBasePanel.h"

#include <cstdint>
#include <string>

namespace dv {
class UILabel;
}

class InGameHudPanel : public UIBasePanel {
public:
    // Below this many seconds left the countdown group shows.
    static constexpr float kCountdownSeconds = 6.0f;

    // Template references.
    dv::Ref<dv::UILabel> TimeLabel;
    dv::Ref<dv::UILabel> KillLabel;
    dv::Ref<dv::UILabel> LimitLabel; // its parent is the countdown group, inactive at first
    dv::Ref<dv::UILabel> TestLabel;  // cleared every frame
    dv::Ref<dv::UILabel> ItemStatusLabel;
    dv::Ref<dv::GameObject> TopMoveSprite;
    dv::Ref<dv::GameObject> BottomMoveSprite;
    dv::Ref<dv::GameObject> ItemButton_1;
    dv::Ref<dv::GameObject> ItemButton_2;

    int32_t PrevItemCount = 0;
    int32_t PrevTime = 0;
    int32_t PrevKillCount = 0;

    void Init() override;
    void LateInit() override;
    void PlayTimeUpdate();
    void Update() override;
    // The tap on ItemButton_1 (slot 0) or ItemButton_2 (slot 1).
    void UseItemSlot(int slot);

    // "02:00" for 120 s, "01:05" for 65 s.
    static std::string FormatTime(int32_t seconds);

private:
    void RefreshItemButtons();
    void UpdateItemStatus();

    int32_t m_secondsShown = -1; // the whole seconds in TimeLabel; -1 before the first write
    int32_t m_statusShown = -1;  // the number in ItemStatusLabel
    int m_statusKind = -1;       // which status text is shown: -1 none yet, 0 pending, 1 active
};
