// The cross-promotion panel: one downloaded banner, a link button and three ways to close.
//
// Its layout is "CPI_UI/CpiPanel" (tools/uilayout): a Free panel kept out of the panel
// manager's lists (Managed false), so on its first frame it sits under the UI camera at the
// centre and nothing else moves it. The social manager shows one banner after another in it.
#pragma once

#include "ui/UIBasePanel.h"

#include <functional>
#include <memory>

namespace dv {
class Image;
} // namespace dv

class CpiPanel : public UIBasePanel {
public:
    std::function<void()> LinkClickCB; // "LinkButton" was clicked
    std::function<void()> EndCB;       // "Back", "CpiTex" or "CloseButton" was clicked

    using UIBasePanel::Init;
    // Keeps the callbacks and shows `tex` in the "CpiTex" texture widget.
    void Init(std::shared_ptr<const dv::Image> tex, std::function<void()> _LinkClickCB,
              std::function<void()> _EndCB);

protected:
    // Registration with the manager (which places the panel), then the four click listeners.
    void Start() override;
};
