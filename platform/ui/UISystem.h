// The UI toolkit's place in the frame: tweens and the UI batch.
//
// Made on first use for the running engine (the first UI component that wakes), replaced when a
// new engine takes over. Where each part runs (Engine.h has the whole frame):
//   Update                     UICamera handles the frame's touches; grids lay out when asked;
//                              scroll views glide
//   FrameStage::Simulation     tweens advance, in the order they were enabled
//   FrameStage::Visibility     after LateUpdate (markers have moved): every UIRoot takes the
//                              screen's scale and the UI cameras their view, and every active
//                              tree seen by a UI camera is drawn into one Batch2D, in drawing
//                              order (UIWidget.h)
// The presentation backend draws FrameBatch() over FrameView() after the world. Until someone
// asks for the batch (FrameBatch, DrawnWidgets, BuildNow) it is not drawn: a headless run never
// looks at it. Everything else the stage does goes on every frame, so layout and touches behave
// the same without a window: scales, views, and what drawing works out on the way (labels lay
// out their text, UIWidget::Settle). The first request draws the batch on the spot from the
// state of that moment, and from then on every Visibility stage draws it.
//
//     backend.SetUiBatch(dv::UISystem::FrameBatch(), dv::UISystem::FrameView());
#pragma once

#include "platform/render/Batch2D.h"
#include "platform/render/Image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace dv {

class GameObject;
class Transform;
class UICamera;
class UIPanel;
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
    const std::vector<const UIWidget*>& DrawnWidgets();

    void AddTween(UITweener& tween);
    void RemoveTween(UITweener& tween);
    // Keeps a picture drawn this frame alive until the next batch replaces this one.
    void KeepAlive(std::shared_ptr<const Image> image);

private:
    UISystem() = default;
    void AdvanceTweens();
    // The Visibility stage: Prepare, then Build, drawing when the batch is wanted.
    void FrameStep();
    // Scales of the roots, views of the UI cameras, the frame's view rect.
    void Prepare();
    // Finds the widgets to draw and their order; draws them into the batch, or without `draw`
    // only settles them (the last batch is kept, marked stale).
    void Build(bool draw);
    // A request for the batch: draws it now if the last Visibility stage skipped it.
    void Wanted();
    // Depth first in tree order (as GetComponentsInChildren): the widgets of `object` and of its
    // active descendants into m_widgets, each with the panel it answers to (UIWidget::Panel: the
    // nearest on its object or above) at the same index of m_widgetPanels.
    void Collect(const GameObject& object, const UIPanel* inherited);
    // What a panel gives each of its widgets as seen by the UI camera at `frame`, worked out once
    // per panel and camera in a Build.
    struct PanelFacts {
        const UIPanel* panel = nullptr;
        float z = 0.0f;     // camera units
        float alpha = 1.0f; // FinalAlpha
        bool clipped = false;
        Rect2D clip; // its own and every clipping panel's above it, intersected
    };
    const PanelFacts& FactsOf(const UIPanel& panel, const Transform* frame);

    Batch2D m_batch;
    bool m_built = false;
    bool m_wanted = false; // someone has asked for the batch: draw it every frame
    bool m_stale = false;  // the last Visibility stage skipped the drawing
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
    // m_drawOrder: indices of m_items in drawing order (UIWidget.h), by SortItems.
    void SortItems();
    std::vector<Item> m_items;                  // scratch, kept between frames
    std::vector<uint32_t> m_drawOrder;          // kept between frames: SortItems starts from it
    std::vector<UIWidget*> m_widgets;           // scratch
    std::vector<const UIPanel*> m_widgetPanels; // scratch, one per m_widgets entry
    std::vector<PanelFacts> m_panelFacts;       // scratch, this camera's panels so far
    std::vector<std::shared_ptr<const Image>> m_keepAlive;
};

} // namespace dv
