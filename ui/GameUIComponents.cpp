#include "ui/GameUIComponents.h"

#include "platform/assets/ComponentRegistry.h"
#include "platform/ui/UILabel.h"
#include "ui/IndicatorSpinner.h"
#include "ui/ToastMessagePanel.h"
#include "ui/UIBasePanel.h"
#include "ui/UIMgr.h"

void RegisterGameUIComponents() {
    // The manager fills itself at run time; a scene may carry it, with no fields to set.
    dv::ComponentRegistry::Register<UIMgr>("UIMgr");
    dv::ComponentRegistry::Register<UIBasePanel>("UIBasePanel")
        .Field("Managed", &UIBasePanel::Managed)
        .Field("Popup", &UIBasePanel::Popup)
        .Field("NotClear", &UIBasePanel::NotClear)
        .Field("UIType", &UIBasePanel::UIType)
        .Field("ShowOption", &UIBasePanel::ShowOption)
        .Field("Depth", &UIBasePanel::Depth)
        .Field("ZThickness", &UIBasePanel::ZThickness);
    dv::ComponentRegistry::Register<ToastMessagePanel, UIBasePanel>("ToastMessagePanel")
        .Field("MessageLabel", &ToastMessagePanel::MessageLabel)
        .Field("ShowSeconds", &ToastMessagePanel::ShowSeconds);
    dv::ComponentRegistry::Register<IndicatorSpinner>("IndicatorSpinner")
        .Field("DegreesPerSecond", &IndicatorSpinner::DegreesPerSecond);
}
