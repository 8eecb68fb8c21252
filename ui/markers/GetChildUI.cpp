#include "ui/markers/GetChildUI.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/ui/TweenPosition.h"
#include "platform/ui/TweenScale.h"
#include "platform/ui/UILabel.h"
#include "ui/markers/WorldToUI.h"

#include <cstdio>

dv::Vector3 GetChildUI::UI_Center_Pos;
bool GetChildUI::s_centreTaken = false;

void GetChildUI::TakeScreenCentre() {
    UI_Center_Pos = markers::ScreenCentre();
    s_centreTaken = true;
}

void GetChildUI::Awake() {
    if (!s_centreTaken) {
        TakeScreenCentre();
    }
    screenWScale = markers::ScreenWScale();
    screenHScale = markers::ScreenHScale();
    cachedTransform = &transform();
}

dv::Vector3 GetChildUI::WorldToUIPosition(const dv::Vector3& worldPos) const {
    return markers::WorldToUIPosition(UI_Center_Pos, worldPos);
}

dv::Vector3 GetChildUI::GetUIPos() const {
    return WorldToUIPosition(CenterPos + offset) * screenHScale;
}

void GetChildUI::Init(Unit* _Unit, dv::GameObject* Target, uint32_t count) {
    m_initialised = true;
    (void)_Unit;
    ParentUnit = Target;
    gameObject().SetActive(true);
    CenterPos = Target != nullptr ? Target->transform().Position() : cachedTransform->Position();
    if (m_TweenPosition) {
        m_TweenPosition->ResetToBeginning();
        m_TweenPosition->PlayForward();
    }
    if (m_TweenScale) {
        m_TweenScale->ResetToBeginning();
        m_TweenScale->PlayForward();
    }
    HideDelay = kShowSeconds;
    if (Label && static_cast<int64_t>(count) != m_shownCount) {
        m_shownCount = count;
        char text[16];
        std::snprintf(text, sizeof text, "+%u", static_cast<unsigned>(count));
        Label->text = text;
    }
    cachedTransform->SetLocalPosition(GetUIPos());
}

void GetChildUI::LateUpdate() {
    if (!m_initialised) {
        return;
    }
    HideDelay -= dv::Time::DeltaTime();
    if (HideDelay <= 0.0f) {
        gameObject().SetActive(false);
    }
    cachedTransform->SetLocalPosition(GetUIPos());
}
