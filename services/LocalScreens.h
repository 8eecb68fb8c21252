// Helpers of the offline social service's two screens (AchievementPanel, LeaderboardPanel).
#pragma once

#include "data/UserDataInfo.h"
#include "ui/UIBasePanel.h"

#include <string>

namespace localscreens {

// "Window/CloseButton" and "Back" close the panel.
void HookClose(UIBasePanel& panel);
// Sets the text of the label at `path` below the panel; a missing one is logged.
void SetLabel(UIBasePanel& panel, const char* path, const std::string& text);
// The loaded profile (an empty one while no profile manager exists).
const UserDataInfo& Profile();

} // namespace localscreens
