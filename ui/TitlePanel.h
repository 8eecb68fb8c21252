// The title screen: starts the title music, loads the data tables, moves the scene flow on to
// the game scene and shows a waiting line that grows by a dot every half second while the game
// scene prepares. It stays up (under the UI root, which survives scene loads) until the match
// driver closes it through `_TitlePanel` when the ready screen is due.
#pragma once

#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "ui/UIBasePanel.h"

namespace dv {
class UILabel;
}

class TitlePanel : public UIBasePanel {
public:
    static constexpr const char* kWaitingText = "좀비들이 출근하는 중입니다.";
    static constexpr double kDotSeconds = 0.5;

    // The title panel made last.
    static dv::Ref<TitlePanel> _TitlePanel;

    // Template field: the waiting line.
    dv::Ref<dv::UILabel> InfoLabel;

    void Init() override;
    // Starts ReadyUpdate and, unless sound is off, the music.
    void LateInit() override;
    // Tables, GO_GAME, the waiting line; then a dot every half second until the panel goes.
    dv::Routine ReadyUpdate();
    // Logs how long the start took: the title goes when the ready screen comes.
    void OnDestroy() override;
};
