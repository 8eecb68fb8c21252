#include "ui/markers/MainCheckUI.h"

#include "match/Unit.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "ui/markers/WorldToUI.h"

dv::Vector3 MainCheckUI::UI_Center_Pos;
bool MainCheckUI::s_centreTaken = false;

void MainCheckUI::TakeScreenCentre() {
    UI_Center_Pos = markers::ScreenCentre();
    s_centreTaken = true;
}

void MainCheckUI::Awake() {
    if (!s_centreTaken) {
        TakeScreenCentre();
    }
    cachedTransform = &transform();
}

// The mark takes its scales on its first active frame, not when it is made.
void MainCheckUI::TakeScales() {
    screenWScale = markers::ScreenWScale();
    screenHScale = markers::ScreenHScale();
    m_scalesTaken = true;
}

void MainCheckUI::Start() {
    if (!m_scalesTaken) {
        TakeScales();
    }
}

dv::Vector3 MainCheckUI::WorldToUIPosition(const dv::Vector3& worldPos) const {
    return markers::WorldToUIPosition(UI_Center_Pos, worldPos);
}

dv::Vector3 MainCheckUI::GetUIPos() const {
    const Unit* unit = ParentUnit.Get();
    const dv::Vector3 anchor = unit != nullptr ? unit->transform().Position() : transform().Position();
    return WorldToUIPosition(anchor + offset) * screenHScale;
}

void MainCheckUI::Init(Unit* parent) {
    m_initialised = true;
    ParentUnit = parent;
    gameObject().SetActive(true);
}

void MainCheckUI::LateUpdate() {
    if (!m_initialised) {
        return;
    }
    // Shown in the middle of a frame (the match starts from a tap), the first update may come
    // before the first-frame hook.
    if (!m_scalesTaken) {
        TakeScales();
    }
    const Unit* unit = ParentUnit.Get();
    if (unit == nullptr || !unit->Active) {
        gameObject().SetActive(false);
        return;
    }
    cachedTransform->SetLocalPosition(GetUIPos());
}
