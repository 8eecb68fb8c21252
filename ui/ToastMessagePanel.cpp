/*
 * Shows a text for a limited time. LateInit writes the text and sets the countdown; Update runs it
 * down and closes the panel at zero.
 */
#include "ui/ToastMessagePanel.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/UILabel.h"

#include <any>
#include <string>

namespace {
// The message among the parameters; nullptr when the first one is not text.
const std::string* MessageOf(const UIParams& parameters, std::string& scratch) {
    if (parameters.empty()) {
        return nullptr;
    }
    if (const auto* text = std::any_cast<std::string>(&parameters.front())) {
        return text;
    }
    if (const auto* literal = std::any_cast<const char*>(&parameters.front());
        literal != nullptr && *literal != nullptr) {
        // A literal is copied into the caller's string, so the returned pointer stays valid after
        // this function ends.
        scratch = *literal;
        return &scratch;
    }
    return nullptr;
}
} // namespace

void ToastMessagePanel::LateInit() {
    UIBasePanel::LateInit();
    std::string scratch;
    const std::string* message = MessageOf(parameters, scratch);
    if (message == nullptr) {
        dv::Log::Warning("ToastMessagePanel: opened without a text message; showing it empty", this);
    }
    if (dv::UILabel* label = MessageLabel.Get()) {
        label->text = message != nullptr ? *message : std::string();
    }
    m_remaining = ShowSeconds;
}

void ToastMessagePanel::Update() {
    // Until the first LateInit has run, m_remaining is 0 and counting down would close the panel
    // at once.
    if (!mStarted) {
        return;
    }
    m_remaining -= dv::Time::UnscaledDeltaTime();
    if (m_remaining <= 0.0f) {
        Close();
    }
}
