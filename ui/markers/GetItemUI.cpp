#include "ui/markers/GetItemUI.h"

#include "match/MatchTypes.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/ui/TweenPosition.h"
#include "platform/ui/TweenScale.h"
#include "platform/ui/UISprite.h"
#include "ui/markers/WorldToUI.h"

dv::Vector3 GetItemUI::UI_Center_Pos;
bool GetItemUI::s_centreTaken = false;

void GetItemUI::TakeScreenCentre() {
    UI_Center_Pos = markers::ScreenCentre();
    s_centreTaken = true;
}

void GetItemUI::Awake() {
    if (!s_centreTaken) {
        TakeScreenCentre();
    }
    screenWScale = markers::ScreenWScale();
    screenHScale = markers::ScreenHScale();
    cachedTransform = &transform();
}

dv::Vector3 GetItemUI::WorldToUIPosition(const dv::Vector3& worldPos) const {
    return markers::WorldToUIPosition(UI_Center_Pos, worldPos);
}

dv::Vector3 GetItemUI::GetUIPos() const {
    return WorldToUIPosition(CenterPos + offset) * screenHScale;
}

void GetItemUI::Init(dv::GameObject* Target, uint8_t type) {
    Init(Target != nullptr ? &Target->transform() : nullptr, type);
}

void GetItemUI::Init(dv::Transform* Target, uint8_t type) {
    m_initialised = true;
    gameObject().SetActive(true);
    CenterPos = Target != nullptr ? Target->Position() : cachedTransform->Position();
    if (m_TweenPosition) {
        m_TweenPosition->ResetToBeginning();
        m_TweenPosition->PlayForward();
    }
    if (m_TweenScale) {
        m_TweenScale->ResetToBeginning();
        m_TweenScale->PlayForward();
    }
    HideDelay = kShowSeconds;
    cachedTransform->SetLocalPosition(GetUIPos());
    if (dv::UISprite* icon = Sprite.Get()) {
        icon->spriteName =
            type == static_cast<uint8_t>(eItemType::Shield) ? "Ingame_shield_icon" : "Booster_icon";
        icon->MakePixelPerfect();
    }
}

void GetItemUI::LateUpdate() {
    if (!m_initialised) {
        return;
    }
    HideDelay -= dv::Time::DeltaTime();
    if (HideDelay <= 0.0f) {
        gameObject().SetActive(false);
    }
    cachedTransform->SetLocalPosition(GetUIPos());
}
