/*
 * Fills one costume entry from a table row and decides whether the user may wear it. Init stores
 * the row, sets the picture and lets IsAvailable choose between the locked and the open look.
 * IsLocked later reads that decision back from the lock overlay, so a change in experience or
 * ownership shows only after another Init.
 */
#include "ui/CostumeObject.h"

#include "data/LowDataMgr.h"
#include "data/UserDataMgr.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "ui/InGameReadyPanel.h"

#include <string>

namespace {
// A locked costume's picture: red, green and blue 110 of 255.
constexpr float kLockedGrey = 110.0f / 255.0f;
} // namespace

// Either condition is enough: with needLv 5, rank 5 passes unowned, and rank 3 passes only if the
// costume is owned.
bool CostumeObject::IsAvailable(const DuskvaleTableLowData::CostumeInfo& row) {
    const UserDataInfo& user = UserDataMgr::instance()->MyUserDataInfo;
    const uint32_t rank = LowDataMgr::instance()->GetRank(user.Exp);
    return rank >= row.needLv() || user.GetBuyCostumeCheck(row.id);
}

// Meaningful only after Init has set the overlay; an entry without a Lock object counts as
// unlocked.
bool CostumeObject::IsLocked() const {
    return Lock && Lock->ActiveSelf();
}

void CostumeObject::Init(const DuskvaleTableLowData::CostumeInfo& _CostumeInfo,
                         InGameReadyPanel* _InGameReadyPanel) {
    SelectCostumeInfo = _CostumeInfo;
    ParentPanel = _InGameReadyPanel;
    if (dv::UISprite* picture = CharacterSprite.Get()) {
        picture->spriteName = SelectCostumeInfo.icon;
        picture->MakePixelPerfect();
    }
    // Both marks go off before the locked path can return early, so an entry filled again keeps no
    // old mark.
    if (SelectGroup) {
        SelectGroup->SetActive(false);
    }
    if (ChoiceSprite) {
        ChoiceSprite->SetActive(false);
    }

    const bool available = IsAvailable(SelectCostumeInfo);
    if (Lock) {
        Lock->SetActive(!available);
    }
    if (BackSprite) {
        BackSprite->spriteName = available ? "Skins_character_bg" : "Skins_character_defaukt_bg";
    }
    if (CharacterSprite) {
        CharacterSprite->color =
            available ? dv::Color::white : dv::Color(kLockedGrey, kLockedGrey, kLockedGrey, 1.0f);
    }
    if (!available) {
        if (LimitLabel) {
            LimitLabel->text = std::to_string(SelectCostumeInfo.needLv()) + " RANK";
        }
        return;
    }
    // The worn costume: the stored one, or the one a stale stored id falls back to.
    if (SelectGroup) {
        // With no parent panel the static lookup decides, and if that gives null the mark stays
        // off.
        if (const InGameReadyPanel* panel = ParentPanel.Get()) {
            SelectGroup->SetActive(panel->WornCostumeId() == SelectCostumeInfo.id);
        } else if (const auto* worn = InGameReadyPanel::SelectedCostume()) {
            SelectGroup->SetActive(worn->id == SelectCostumeInfo.id);
        }
    }
}
