// The end of a failed match (the user's leader was absorbed): one point of experience, saved at
// once, the user's level, and a continue button shown after OpenButtonDelay seconds that goes
// back to a new ready screen (GameInfo::ResetGame, then GameReadyDone).
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "ui/UIBasePanel.h"

namespace dv {
class UILabel;
}

class FailPanel : public UIBasePanel {
public:
    // Template references.
    dv::Ref<dv::GameObject> ContinueButton; // inactive until the delay has passed
    dv::Ref<dv::UILabel> LevelLabel;        // "level {rank}"
    float OpenButtonDelay = 3.0f;           // seconds

    void Init() override;
    void Update() override;
    void OnContinue();
};
