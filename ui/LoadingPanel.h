// A busy panel whose sprite spins by a fixed step every frame. Nothing in the game's flow opens
// it.
#pragma once

#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "ui/UIBasePanel.h"

class LoadingPanel : public UIBasePanel {
public:
    static constexpr float kDegreesPerFrame = 1.0f;

    // Template field: the sprite that spins.
    dv::Ref<dv::Transform> LoadingSprite;

    void Init() override;
    // Turns LoadingSprite by one degree about its own -z axis (per frame, not per second).
    void Update() override;
};
