/*
 * Fills a one-row leaderboard from local data: Init wires the closing controls, and LateInit
 * writes rank, name and score into the row's labels.
 */
#include "services/LeaderboardPanel.h"

#include "platform/services/PlatformServices.h"
#include "services/LocalScreens.h"

#include <string>

using localscreens::HookClose;
using localscreens::Profile;
using localscreens::SetLabel;

void LeaderboardPanel::Init() {
    HookClose(*this);
}

void LeaderboardPanel::LateInit() {
    UIBasePanel::LateInit();
    const std::string user = dv::PlatformServices::Social().UserName();
    SetLabel(*this, "Window/Row/RankLabel", "1");
    // An empty user name is shown as "You".
    SetLabel(*this, "Window/Row/NameLabel", user.empty() ? "You" : user);
    SetLabel(*this, "Window/Row/ScoreLabel", std::to_string(Profile().PrevMaxChildCount));
}
