// The desktop's leaderboards screen, shown by the offline social service: the signed-in local
// user's best crowd, the only score stored here. Layout "UI/LeaderboardPanel" (tools/uilayout).
#pragma once

#include "ui/UIBasePanel.h"

class LeaderboardPanel : public UIBasePanel {
public:
    void Init() override;     // "Window/CloseButton" and "Back" close the screen
    void LateInit() override; // the local user's row: rank, name and best crowd (Window/Row)
};
