/*
 * Shows a pickup pop-up at a target and picks its icon from the item type; both Init forms end in
 * the Transform one, where a null target leaves the pop-up at its own place.
 */
#include "ui/markers/GetItemUI.h"

#include "match/MatchTypes.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/UISprite.h"
#include "ui/markers/WorldToUI.h"

dv::Vector3 GetItemUI::UI_Center_Pos;
bool GetItemUI::s_centreTaken = false;

void GetItemUI::TakeScreenCentre() {
    UI_Center_Pos = markers::ScreenCentre();
    s_centreTaken = true;
}

void GetItemUI::Init(dv::GameObject* Target, uint8_t type) {
    Init(Target != nullptr ? &Target->transform() : nullptr, type);
}

void GetItemUI::Init(dv::Transform* Target, uint8_t type) {
    Show(Target);
    // Needs Show before it, which sets CenterPos.
    cachedTransform->SetLocalPosition(GetUIPos());
    if (dv::UISprite* icon = Sprite.Get()) {
        icon->spriteName =
            type == static_cast<uint8_t>(eItemType::Shield) ? "Ingame_shield_icon" : "Booster_icon";
        icon->MakePixelPerfect();
    }
}
