#include "ui/GameUIComponents.h"

#include "platform/assets/ComponentRegistry.h"
#include "platform/ui/UILabel.h"
#include "ui/FreeCharacterPanel.h"
#include "ui/IndicatorSpinner.h"
#include "ui/LoadingPanel.h"
#include "ui/OptionPanel.h"
#include "ui/PopupPanel.h"
#include "ui/TitlePanel.h"
#include "ui/ToastMessagePanel.h"
#include "ui/UIBasePanel.h"
#include "ui/UIMgr.h"
#include "ui/UIRepeatButton.h"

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
    // The title, free-costume, option, popup and loading panels, and the repeat button.
    dv::ComponentRegistry::Register<TitlePanel, UIBasePanel>("TitlePanel")
        .Field("InfoLabel", &TitlePanel::InfoLabel);
    dv::ComponentRegistry::Register<FreeCharacterPanel, UIBasePanel>("FreeCharacterPanel")
        .Field("TitleLabel", &FreeCharacterPanel::TitleLabel)
        .Field("InfoLabel", &FreeCharacterPanel::InfoLabel);
    dv::ComponentRegistry::Register<OptionPanel, UIBasePanel>("OptionPanel")
        .Field("SoundButton", &OptionPanel::SoundButton)
        .Field("VibrationButton", &OptionPanel::VibrationButton);
    dv::ComponentRegistry::Register<PopupPanel, UIBasePanel>("PopupPanel")
        .Field("OkButton", &PopupPanel::OkButton)
        .Field("InfoLabel", &PopupPanel::InfoLabel);
    dv::ComponentRegistry::Register<LoadingPanel, UIBasePanel>("LoadingPanel")
        .Field("LoadingSprite", &LoadingPanel::LoadingSprite);
    dv::ComponentRegistry::Register<UIRepeatButton, dv::UIButton>("UIRepeatButton")
        .Field("interval", &UIRepeatButton::interval)
        .Field("firstEvent", &UIRepeatButton::firstEvent);
}
