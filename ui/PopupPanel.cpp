/*
 * Shows a text in a message box with an OK button. The button is hooked in Init, before the
 * parameters are set; the text is written in LateInit, which runs again on every later Show.
 */
#include "ui/PopupPanel.h"

#include "platform/core/Log.h"
#include "platform/ui/UIEventListener.h"
#include "platform/ui/UILabel.h"

#include <any>
#include <string>

void PopupPanel::Init() {
    if (dv::GameObject* ok = OkButton.Get()) {
        dv::UIEventListener::Get(*ok).onClick.Add([this] { Close(); });
    }
}

void PopupPanel::LateInit() {
    UIBasePanel::LateInit();
    std::string message;
    const std::any* first = parameters.empty() ? nullptr : &parameters.front();
    // any_cast matches the exact stored type, so a std::string and a const char* each need their
    // own test; a null literal falls through to the warning.
    if (const auto* text = first != nullptr ? std::any_cast<std::string>(first) : nullptr) {
        message = *text;
    } else if (const auto* literal = first != nullptr ? std::any_cast<const char*>(first) : nullptr;
               literal != nullptr && *literal != nullptr) {
        message = *literal;
    } else {
        dv::Log::Warning("PopupPanel: opened without a text message; showing it empty", this);
    }
    if (dv::UILabel* label = InfoLabel.Get()) {
        label->text = message;
    }
}
