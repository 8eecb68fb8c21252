/*
 * Copies two profile numbers into their labels as text, so a later change in the profile shows
 * only after another LateInit.
 */
#include "services/AchievementPanel.h"

#include "services/LocalScreens.h"

#include <string>

using localscreens::HookClose;
using localscreens::Profile;
using localscreens::SetLabel;

void AchievementPanel::Init() {
    HookClose(*this);
}

void AchievementPanel::LateInit() {
    UIBasePanel::LateInit();
    const UserDataInfo& profile = Profile();
    SetLabel(*this, "Window/BestCrowd/BestCrowdValue", std::to_string(profile.PrevMaxChildCount));
    SetLabel(*this, "Window/PlayCount/PlayCountValue", std::to_string(profile.PlayCount));
}
