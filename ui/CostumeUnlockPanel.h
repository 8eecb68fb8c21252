// The announcement of the costumes a new rank unlocks, one at a time.
//
//     UIMgr::Open("CostumeUnlockPanel", {std::vector<uint32_t>{ids...}, std::function<void()>(done)});
//
// OK shows the next costume; after the last one it runs the action and closes.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "ui/UIBasePanel.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace dv {
class UILabel;
class UISprite;
} // namespace dv

class CostumeUnlockPanel : public UIBasePanel {
public:
    static constexpr float kModelScale = 0.8f;

    // Template references.
    dv::Ref<dv::GameObject> OkButton;
    dv::Ref<dv::UISprite> ModelSprite;
    dv::Ref<dv::UILabel> LevelLabel; // "Level {rank}"
    dv::Ref<dv::GameObject> LevelSprite;

    std::vector<uint32_t> Models; // ids still to announce, front first
    std::function<void()> CB;     // run once after the last one is confirmed

    void Init() override;
    void LateInit() override;
    void SetModel();
    void OnOk();
};
