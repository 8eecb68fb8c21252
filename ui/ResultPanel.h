// The end of a finished match: every leader ranked by crowd size, largest first, one RankObject
// row each under "Grid"; the user's row awards experience by place and saves the profile.
// "ContinueButton" closes the panel and restarts the match (GameInfo::RestartGame).
#pragma once

#include "ui/UIBasePanel.h"

class ResultPanel : public UIBasePanel {
public:
    void Init() override;
    void OnContinue();
};
