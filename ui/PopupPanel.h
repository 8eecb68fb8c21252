// A message box: shows the text of its first argument (a std::string or a const char*) and
// closes on OK. Nothing in the game's flow opens it.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "ui/UIBasePanel.h"

namespace dv {
class UILabel;
}

class PopupPanel : public UIBasePanel {
public:
    // Template fields.
    dv::Ref<dv::GameObject> OkButton;
    dv::Ref<dv::UILabel> InfoLabel;

    void Init() override;
    void LateInit() override;
};
