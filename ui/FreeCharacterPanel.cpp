/*
 * Shows what the daily gift brought, or what is still to come. LateInit reads the granted ids from
 * the open parameters and the next gift number from the settings, then hands both to static text
 * functions that touch no panel state. Nothing is granted or stored here.
 */
#include "ui/FreeCharacterPanel.h"

#include "platform/io/Settings.h"
#include "platform/ui/UIEventListener.h"
#include "platform/ui/UILabel.h"
#include "scene/StartState.h"

#include <any>

void FreeCharacterPanel::Init() {
    UIBasePanel::Init();
    // Either element may be absent from the template; each one found closes the panel.
    for (const char* name : {"Back", "CloseButton"}) {
        if (dv::GameObject* closer = UIMgr::FindElement(&gameObject(), name)) {
            dv::UIEventListener::Get(*closer).onClick.Add([this] { Close(); });
        }
    }
}

void FreeCharacterPanel::LateInit() {
    UIBasePanel::LateInit();
    std::vector<uint32_t> granted;
    if (!parameters.empty()) {
        // A missing parameter or one of another type leaves the list empty, which selects the
        // texts for a day without a gift.
        if (const auto* ids = std::any_cast<std::vector<uint32_t>>(&parameters.front())) {
            granted = *ids;
        }
    }
    // With nothing stored yet the next gift is number 1.
    const int32_t nextGift = dv::Settings::GetInt(StartState::kDayCountKey, 1);
    if (dv::UILabel* title = TitleLabel.Get()) {
        title->text = TitleText(granted);
    }
    if (dv::UILabel* info = InfoLabel.Get()) {
        info->text = InfoText(granted, nextGift);
    }
}

std::string FreeCharacterPanel::TitleText(const std::vector<uint32_t>& granted) {
    return granted.empty() ? "FREE COSTUMES SOON!" : "FREE COSTUME!";
}

std::string FreeCharacterPanel::InfoText(const std::vector<uint32_t>& granted, int32_t nextGift) {
    if (!granted.empty()) {
        return std::to_string(granted.size()) +
               " fresh looks are waiting in your wardrobe.\nPick one on the ready screen!";
    }
    // Nothing today: the first start, or another start on a day that already gave its gift.
    const int32_t left = StartState::kGiftDays - nextGift + 1;
    // The + 1 in the count includes the next gift itself: with seven gift days and nextGift 3,
    // gifts 3 to 7 remain, 7 - 3 + 1 = 5. At nextGift 7 the count is 1 and the singular sentence
    // is used.
    return "Come back tomorrow for " + std::to_string(StartState::kCostumesPerGift) + " free costumes!\n" +
           (left == 1 ? std::string("The last gift of the week.")
                      : std::to_string(left) + " gifts on the coming days.");
}
