/*
 * Spins the sprite, when one is set, by multiplying a fixed turn onto its current rotation each
 * frame.
 */
#include "ui/LoadingPanel.h"

#include "platform/core/Quaternion.h"

void LoadingPanel::Init() {
    UIBasePanel::Init();
}

void LoadingPanel::Update() {
    if (dv::Transform* spinner = LoadingSprite.Get()) {
        spinner->SetLocalRotation(spinner->LocalRotation() *
                                  dv::Quaternion::Euler(0.0f, 0.0f, -kDegreesPerFrame));
    }
}
