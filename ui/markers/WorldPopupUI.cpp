/*
 * Runs one showing of a pop-up. Show fixes the anchor and restarts the tweens and the countdown;
 * LateUpdate then projects the same world point again each frame, so the pop-up follows camera
 * movement but not a moving target.
 */
#include "ui/markers/WorldPopupUI.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/ui/TweenPosition.h"
#include "platform/ui/TweenScale.h"

dv::Vector3 WorldPopupUI::GetUIPos() const {
    return WorldToUIPosition(CenterPos + offset) * screenHScale;
}

void WorldPopupUI::Show(const dv::Transform* anchor) {
    m_initialised = true;
    gameObject().SetActive(true); // the first activation runs Awake, which sets cachedTransform
    CenterPos = anchor != nullptr ? anchor->Position() : cachedTransform->Position();
    if (m_TweenPosition) {
        m_TweenPosition->ResetToBeginning();
        m_TweenPosition->PlayForward();
    }
    if (m_TweenScale) {
        m_TweenScale->ResetToBeginning();
        m_TweenScale->PlayForward();
    }
    // A repeated Show starts the full delay again instead of adding to what is left.
    HideDelay = m_showSeconds;
}

void WorldPopupUI::LateUpdate() {
    if (!m_initialised) {
        return;
    }
    HideDelay -= dv::Time::DeltaTime();
    if (HideDelay <= 0.0f) {
        gameObject().SetActive(false);
    }
    cachedTransform->SetLocalPosition(GetUIPos());
}
