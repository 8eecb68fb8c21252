// The UI toolkit's place in the frame: tweens and the UI batch.
//
// Made on first use for the running engine (the first UI component that wakes), replaced when a
// new engine takes over. Where each part runs (Engine.h has the whole frame):
//   Update                     UICamera handles the frame's touches; grids lay out when asked;
//                              scroll views glide
//   FrameStage::Simulation     tweens advance, in the order they were enabled
//   FrameStage::Visibility     after LateUpdate (markers have moved): every UIRoot takes the
//                              screen's scale, and every active tree seen by a UI camera is drawn
//                              into one Batch2D, in drawing order (UIWidget.h)
// The presentation backend draws FrameBatch() over FrameView() after the world. Headless runs
// build the batch too, so layout and touches behave the same without a window.
//
//     backend.SetUiBatch(dv::UISystem::FrameBatch(), dv::UISystem::FrameView());
#pragma once

#include "platform/render/Batch2D.h"
#include "platform/render/Image.h"

#include <memory>
#include <optional>
#include <vector>

namespace dv {

class UICamera;
class UITweener;
class UIWidget;

class UISystem {
public:
    ~UISystem();
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    // The system of the running engine (an engine must exist); installs its stages.
    static UISystem& Get();
    // The system if one was made for the running engine; nullptr otherwise.
    static UISystem* TryGet();

    // The batch of the last frame's Visibility stage; nullptr before the first one or when no
    // engine runs. Valid until the next frame's Visibility stage.
    static const Batch2D* FrameBatch();
    // The visible area in batch units (the first UI camera's ViewRect); none without a UI camera.
    static std::optional<Rect2D> FrameView();
    // Builds the batch now (tests, screenshots between frames).
    static void BuildNow();

    // Widgets in the last batch, in the order they were drawn (tests and tools look at it).
    const std::vector<const UIWidget*>& DrawnWidgets() const { return m_drawn; }

    void AddTween(UITweener& tween);
    void RemoveTween(UITweener& tween);
    // Keeps a picture drawn this frame alive until the next batch replaces this one.
    void KeepAlive(std::shared_ptr<const Image> image);

private:
    UISystem() = default;
    void AdvanceTweens();
    void Build();

    Batch2D m_batch;
    bool m_built = false;
    std::optional<Rect2D> m_view;
    std::vector<UITweener*> m_tweens;
    std::vector<const UIWidget*> m_drawn;
    struct Item {
        UIWidget* widget = nullptr;
        Transform2D toBatch;
        float z = 0.0f; // of the widget's panel (or of the widget without one), camera units
        int panelDepth = 0;
        int widgetDepth = 0;
        int order = 0; // tree order
        float alpha = 1.0f;
        bool clipped = false;
        Rect2D clip;
    };
    std::vector<Item> m_items;        // scratch, kept between frames
    std::vector<UIWidget*> m_widgets; // scratch
    std::vector<std::shared_ptr<const Image>> m_keepAlive;
};

} // namespace dv
