// The daily free-costume panel. The start state grants the gift and opens this panel with the
// costume ids it granted today (a std::vector<uint32_t> as the first argument; none on a day
// that gave nothing). The panel says what today gave, or, on a day without a gift, what the
// coming days bring. It only closes itself ("Back" and "CloseButton").
#pragma once

#include "platform/core/Ref.h"
#include "ui/UIBasePanel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dv {
class UILabel;
}

class FreeCharacterPanel : public UIBasePanel {
public:
    // Template fields.
    dv::Ref<dv::UILabel> TitleLabel;
    dv::Ref<dv::UILabel> InfoLabel;

    void Init() override;
    void LateInit() override;

    // The texts for a day that granted `granted` (empty: nothing today) with `nextGift` the
    // stored number of the next gift (1-7).
    static std::string TitleText(const std::vector<uint32_t>& granted);
    static std::string InfoText(const std::vector<uint32_t>& granted, int32_t nextGift);
};
