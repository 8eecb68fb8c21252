/*
 * Ends a failed match: Init makes the award and shows the level, Update counts down to the
 * continue button, and OnContinue leads back to the ready screen.
 */
#include "ui/FailPanel.h"

#include "data/LowDataMgr.h"
#include "data/UserDataMgr.h"
#include "match/GameInfo.h"
#include "platform/core/Time.h"
#include "platform/ui/UIEventListener.h"
#include "platform/ui/UILabel.h"
#include "ui/RankObject.h"

#include <string>

namespace {
constexpr uint32_t kFailExp = 1;
}

void FailPanel::Init() {
    UIBasePanel::Init();
    if (ContinueButton) {
        dv::UIEventListener::Get(*ContinueButton).onClick.Add([this] { OnContinue(); });
    }
    // A failure never counts as a best crowd.
    RankObject::Award(kFailExp, 0, false);
    // Read after the award, so the label follows the experience as it stands once that call is
    // done.
    if (LevelLabel) {
        const uint32_t rank = LowDataMgr::instance()->GetRank(UserDataMgr::instance()->MyUserDataInfo.Exp);
        LevelLabel->text = "level " + std::to_string(rank);
    }
}

void FailPanel::Update() {
    OpenButtonDelay -= dv::Time::DeltaTime();
    // The countdown keeps running below zero; the ActiveSelf test limits SetActive to frames where
    // the button is still hidden.
    if (OpenButtonDelay <= 0.0f && ContinueButton && !ContinueButton->ActiveSelf()) {
        ContinueButton->SetActive(true);
    }
}

void FailPanel::OnContinue() {
    Close();
    // Without a GameInfo the panel just closes. Otherwise the reset comes before the new ready
    // screen is requested.
    if (GameInfo* info = GameInfo::_GameInfo.Get()) {
        info->ResetGame();
        info->GameReadyDone();
    }
}
