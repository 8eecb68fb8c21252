/*
 * Fills and places one recruit pop-up. Show comes first because it activates the object, fixes the
 * anchor and restarts the tweens, and the label and position are written after it.
 */
#include "ui/markers/GetChildUI.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/UILabel.h"
#include "ui/markers/WorldToUI.h"

#include <cstdio>

dv::Vector3 GetChildUI::UI_Center_Pos;
bool GetChildUI::s_centreTaken = false;

void GetChildUI::TakeScreenCentre() {
    UI_Center_Pos = markers::ScreenCentre();
    s_centreTaken = true;
}

void GetChildUI::Init(Unit* _Unit, dv::GameObject* Target, uint32_t count) {
    (void)_Unit;
    ParentUnit = Target;
    Show(Target != nullptr ? &Target->transform() : nullptr);
    // Compared in 64 bits, so the starting -1 equals no uint32_t count, not even 4294967295.
    if (Label && static_cast<int64_t>(count) != m_shownCount) {
        m_shownCount = count;
        char text[16];
        std::snprintf(text, sizeof text, "+%u", static_cast<unsigned>(count));
        Label->text = text;
    }
    cachedTransform->SetLocalPosition(GetUIPos());
}
