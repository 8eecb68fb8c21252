// One entry of the ready screen's costume list (template "UI/CostumeObject").
//
// Locked (the user's rank is below the costume's needLv and the costume is not owned): the lock
// overlay, the grey back "Skins_character_defaukt_bg", the picture tinted grey (110/255) and
// "{needLv} RANK" under it. Available: the back "Skins_character_bg", the picture untinted and
// SelectGroup marking the confirmed costume. ChoiceSprite marks the entry touched last; the
// ready screen drives it.
#pragma once

#include "data/DuskvaleTableLowData.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace dv {
class GameObject;
class UILabel;
class UISprite;
} // namespace dv

class InGameReadyPanel;

class CostumeObject : public dv::Component {
public:
    // Template references.
    dv::Ref<dv::UISprite> BackSprite;
    dv::Ref<dv::UISprite> CharacterSprite;
    dv::Ref<dv::GameObject> Lock;         // active exactly when the costume is locked
    dv::Ref<dv::GameObject> SelectGroup;  // the confirmed (stored) costume
    dv::Ref<dv::GameObject> ChoiceSprite; // the entry touched last
    dv::Ref<dv::UILabel> LimitLabel;      // "{needLv} RANK" on a locked entry

    DuskvaleTableLowData::CostumeInfo SelectCostumeInfo; // the row shown (a copy)
    dv::Ref<InGameReadyPanel> ParentPanel;

    void Init(const DuskvaleTableLowData::CostumeInfo& _CostumeInfo, InGameReadyPanel* _InGameReadyPanel);

    // True when the user may wear this row's costume: rank >= needLv, or owned.
    static bool IsAvailable(const DuskvaleTableLowData::CostumeInfo& row);
    bool IsLocked() const;
};
