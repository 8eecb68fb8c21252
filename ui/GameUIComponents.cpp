/*
 * Ties the names of the game's UI components and their fields to the C++ types and members. One
 * function makes all the registrations, each a chain that starts with a type and its name and adds
 * one Field call per exposed member. The shared panel base is registered ahead of the panels that
 * name it as their base, and those list only the fields they add. Members that code fills at run
 * time, such as a costume entry's row, are left out.
 */
#include "ui/GameUIComponents.h"

#include "platform/assets/ComponentRegistry.h"
#include "platform/ui/TweenPosition.h"
#include "platform/ui/TweenScale.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "ui/CostumeObject.h"
#include "ui/CostumeUnlockPanel.h"
#include "ui/FailPanel.h"
#include "ui/FreeCharacterPanel.h"
#include "ui/InGameHudPanel.h"
#include "ui/InGameReadyPanel.h"
#include "ui/IndicatorSpinner.h"
#include "ui/LoadingPanel.h"
#include "ui/OptionPanel.h"
#include "ui/PopupPanel.h"
#include "ui/RankObject.h"
#include "ui/ResultPanel.h"
#include "ui/TitlePanel.h"
#include "ui/ToastMessagePanel.h"
#include "ui/UIBasePanel.h"
#include "ui/UIMgr.h"
#include "ui/UIRepeatButton.h"
#include "ui/markers/ChildCountUI.h"
#include "ui/markers/GetChildUI.h"
#include "ui/markers/GetItemUI.h"
#include "ui/markers/ItemPosUI.h"
#include "ui/markers/MainCheckUI.h"

// The strings are separate from the C++ identifiers. Renaming a member without updating its
// pointer here stops the build, but a changed string compiles quietly and no longer matches data
// that uses the old name.
void RegisterGameUIComponents() {
    // The manager fills itself at run time; a scene may carry it, with no fields to set.
    dv::ComponentRegistry::Register<UIMgr>("UIMgr");
    // These settings are common to the panels below that give UIBasePanel as the second template
    // argument, so a new shared setting belongs here and not in each panel.
    dv::ComponentRegistry::Register<UIBasePanel>("UIBasePanel")
        .Field("Managed", &UIBasePanel::Managed)
        .Field("Popup", &UIBasePanel::Popup)
        .Field("NotClear", &UIBasePanel::NotClear)
        .Field("UIType", &UIBasePanel::UIType)
        .Field("ShowOption", &UIBasePanel::ShowOption)
        .Field("Depth", &UIBasePanel::Depth)
        .Field("ZThickness", &UIBasePanel::ZThickness);
    // ShowSeconds is a plain value beside a label reference; both kinds of member go through the
    // same Field call.
    dv::ComponentRegistry::Register<ToastMessagePanel, UIBasePanel>("ToastMessagePanel")
        .Field("MessageLabel", &ToastMessagePanel::MessageLabel)
        .Field("ShowSeconds", &ToastMessagePanel::ShowSeconds);
    // Registered without a base type, so it is not tied to the panels and has none of their
    // settings.
    dv::ComponentRegistry::Register<IndicatorSpinner>("IndicatorSpinner")
        .Field("DegreesPerSecond", &IndicatorSpinner::DegreesPerSecond);
    // The title, free-costume, option, popup and loading panels, and the repeat button.
    dv::ComponentRegistry::Register<TitlePanel, UIBasePanel>("TitlePanel")
        .Field("InfoLabel", &TitlePanel::InfoLabel);
    // Only the two labels are exposed. The close elements are looked up by name in
    // FreeCharacterPanel::Init and need no field.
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
    // The base here is the platform's button and not UIBasePanel, so the panel settings above do
    // not belong to it.
    dv::ComponentRegistry::Register<UIRepeatButton, dv::UIButton>("UIRepeatButton")
        .Field("interval", &UIRepeatButton::interval)
        .Field("firstEvent", &UIRepeatButton::firstEvent);
    // The match screens, their rows and the world markers.
    dv::ComponentRegistry::Register<InGameReadyPanel, UIBasePanel>("InGameReadyPanel");
    // SelectCostumeInfo and ParentPanel are absent because CostumeObject::Init sets them for each
    // row.
    dv::ComponentRegistry::Register<CostumeObject>("CostumeObject")
        .Field("BackSprite", &CostumeObject::BackSprite)
        .Field("CharacterSprite", &CostumeObject::CharacterSprite)
        .Field("Lock", &CostumeObject::Lock)
        .Field("SelectGroup", &CostumeObject::SelectGroup)
        .Field("ChoiceSprite", &CostumeObject::ChoiceSprite)
        .Field("LimitLabel", &CostumeObject::LimitLabel);
    // Models and CB are absent because LateInit clears them and refills them from the open
    // parameters; a value set in a template would be lost. The picture scale is a compile-time
    // constant and cannot be a field either.
    dv::ComponentRegistry::Register<CostumeUnlockPanel, UIBasePanel>("CostumeUnlockPanel")
        .Field("OkButton", &CostumeUnlockPanel::OkButton)
        .Field("ModelSprite", &CostumeUnlockPanel::ModelSprite)
        .Field("LevelLabel", &CostumeUnlockPanel::LevelLabel)
        .Field("LevelSprite", &CostumeUnlockPanel::LevelSprite);
    // The two item buttons are separate members, so each needs its own entry; a third would need
    // both a member and a line here.
    dv::ComponentRegistry::Register<InGameHudPanel, UIBasePanel>("InGameHudPanel")
        .Field("TimeLabel", &InGameHudPanel::TimeLabel)
        .Field("KillLabel", &InGameHudPanel::KillLabel)
        .Field("LimitLabel", &InGameHudPanel::LimitLabel)
        .Field("TestLabel", &InGameHudPanel::TestLabel)
        .Field("ItemStatusLabel", &InGameHudPanel::ItemStatusLabel)
        .Field("TopMoveSprite", &InGameHudPanel::TopMoveSprite)
        .Field("BottomMoveSprite", &InGameHudPanel::BottomMoveSprite)
        .Field("ItemButton_1", &InGameHudPanel::ItemButton_1)
        .Field("ItemButton_2", &InGameHudPanel::ItemButton_2);
    // No fields of its own are exposed, but the base is still named so that the type is registered
    // as a panel.
    dv::ComponentRegistry::Register<ResultPanel, UIBasePanel>("ResultPanel");
    // A row rather than a panel, so like CostumeObject it names no base.
    dv::ComponentRegistry::Register<RankObject>("RankObject")
        .Field("BackSprite", &RankObject::BackSprite)
        .Field("MedalSprite", &RankObject::MedalSprite)
        .Field("RankLabel", &RankObject::RankLabel)
        .Field("NicknameLabel", &RankObject::NicknameLabel)
        .Field("CountLabel", &RankObject::CountLabel)
        .Field("StarCountLabel", &RankObject::StarCountLabel);
    // Exposing OpenButtonDelay lets a template replace the default of 3 seconds. FailPanel::Update
    // counts this same member down, so it holds the full delay only until the first update.
    dv::ComponentRegistry::Register<FailPanel, UIBasePanel>("FailPanel")
        .Field("ContinueButton", &FailPanel::ContinueButton)
        .Field("LevelLabel", &FailPanel::LevelLabel)
        .Field("OpenButtonDelay", &FailPanel::OpenButtonDelay);
    // The world markers from here on name no base, and each exposes its own offset member; there
    // is no shared marker registration to put it in.
    dv::ComponentRegistry::Register<ChildCountUI>("ChildCountUI")
        .Field("offset", &ChildCountUI::offset)
        .Field("Sprite", &ChildCountUI::Sprite)
        .Field("ArrSprite", &ChildCountUI::ArrSprite)
        .Field("Label", &ChildCountUI::Label)
        .Field("NameLabel", &ChildCountUI::NameLabel);
    dv::ComponentRegistry::Register<MainCheckUI>("MainCheckUI").Field("offset", &MainCheckUI::offset);
    // The tweens are exposed as references next to the label, so the marker and its animations are
    // wired up by field name.
    dv::ComponentRegistry::Register<GetChildUI>("GetChildUI")
        .Field("offset", &GetChildUI::offset)
        .Field("m_TweenPosition", &GetChildUI::m_TweenPosition)
        .Field("m_TweenScale", &GetChildUI::m_TweenScale)
        .Field("Label", &GetChildUI::Label);
    dv::ComponentRegistry::Register<GetItemUI>("GetItemUI")
        .Field("offset", &GetItemUI::offset)
        .Field("Sprite", &GetItemUI::Sprite)
        .Field("m_TweenPosition", &GetItemUI::m_TweenPosition)
        .Field("m_TweenScale", &GetItemUI::m_TweenScale);
    // A marker added later needs its own registration in this function, with its header included
    // above.
    dv::ComponentRegistry::Register<ItemPosUI>("ItemPosUI")
        .Field("offset", &ItemPosUI::offset)
        .Field("ArrSprite", &ItemPosUI::ArrSprite)
        .Field("Label", &ItemPosUI::Label);
}
