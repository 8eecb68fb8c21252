// The toast: a short message over every screen that goes away by itself.
//
//     UIMgr::instance()->ShowToastMessagePanel("저장되었습니다");
//
// The layout "UI/ToastMessagePanel" is a Free panel with ShowOption Ignore, so it never takes
// part in ordering or back navigation and never holds other panels back. A second message while
// one is on screen replaces the text and starts the time again.
#pragma once

#include "platform/core/Ref.h"
#include "ui/UIBasePanel.h"

namespace dv {
class UILabel;
}

class ToastMessagePanel : public UIBasePanel {
public:
    // Template fields.
    dv::Ref<dv::UILabel> MessageLabel;
    float ShowSeconds = 2.0f; // real time on screen; the toast also goes while the game is paused

    // The text is the first parameter (a std::string, or a const char*).
    void LateInit() override;
    void Update() override;

    float RemainingSeconds() const { return m_remaining; }

private:
    float m_remaining = 0.0f;
};
