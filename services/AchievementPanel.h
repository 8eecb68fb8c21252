// The desktop's achievements screen, shown by the offline social service: what the profile
// holds, the best crowd and the matches played. Layout "UI/AchievementPanel" (tools/uilayout).
#pragma once

#include "ui/UIBasePanel.h"

class AchievementPanel : public UIBasePanel {
public:
    void Init() override;     // "Window/CloseButton" and "Back" close the screen
    void LateInit() override; // the best crowd and the matches played from the profile
};
