/*
 * Runs the UI's two steps in the frame: AdvanceTweens in the Simulation stage and FrameStep in the
 * Visibility stage. FrameStep first prepares scales and camera views, then Build gathers the
 * widgets under each UI camera, turns those that pass its tests into items with sort keys, alpha
 * and clip, sorts them, and either fills the batch or only settles the widgets. A request for the
 * batch goes through Wanted, which switches drawing on for later frames and, when m_stale says the
 * last build skipped it, draws at once. The item, widget and panel lists are members so their
 * storage is reused from build to build.
 */
#include "platform/ui/UISystem.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/UICamera.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UITweener.h"
#include "platform/ui/UIWidget.h"

#include <algorithm>
#include <cmath>

namespace dv {

namespace {
std::shared_ptr<UISystem> g_system;
uint64_t g_generation = 0;
} // namespace

UISystem::~UISystem() = default;

UISystem& UISystem::Get() {
    Engine& engine = Engine::Get();
    if (!g_system || g_generation != Engine::Generation()) {
        g_system.reset(new UISystem());
        g_generation = Engine::Generation();
        // Held weakly, as the world systems are: stages of an older engine then do nothing.
        std::weak_ptr<UISystem> weak = g_system;
        engine.AddStage(FrameStage::Simulation, "ui tweens", [weak] {
            if (auto s = weak.lock()) {
                s->AdvanceTweens();
            }
        });
        engine.AddStage(FrameStage::Visibility, "ui batch", [weak] {
            if (auto s = weak.lock()) {
                s->FrameStep();
            }
        });
    }
    return *g_system;
}

UISystem* UISystem::TryGet() {
    if (Engine::TryGet() == nullptr || !g_system || g_generation != Engine::Generation()) {
        return nullptr;
    }
    return g_system.get();
}

const Batch2D* UISystem::FrameBatch() {
    UISystem* s = TryGet();
    if (s == nullptr) {
        return nullptr;
    }
    // Before the first Visibility stage m_stale is still false, so this builds nothing and m_built
    // makes the result null. After a stage that skipped drawing, the batch is filled here before
    // its address is returned.
    s->Wanted();
    return s->m_built ? &s->m_batch : nullptr;
}

std::optional<Rect2D> UISystem::FrameView() {
    UISystem* s = TryGet();
    return s != nullptr ? s->m_view : std::nullopt;
}

void UISystem::BuildNow() {
    if (Engine::TryGet() != nullptr) {
        UISystem& s = Get();
        s.m_wanted = true;
        // Prepare runs here too, so the batch uses the present scales and camera views and not
        // those of the last Visibility stage.
        s.Prepare();
        s.Build(true);
    }
}

const std::vector<const UIWidget*>& UISystem::DrawnWidgets() {
    Wanted();
    return m_drawn;
}

void UISystem::Wanted() {
    m_wanted = true;
    if (m_stale) {
        // Build(true) clears m_stale, so further requests before the next stage reuse this batch.
        Build(true);
    }
}

void UISystem::FrameStep() {
    Prepare();
    Build(m_wanted);
}

void UISystem::AddTween(UITweener& tween) {
    // A tween listed twice would advance twice a frame.
    if (std::find(m_tweens.begin(), m_tweens.end(), &tween) == m_tweens.end()) {
        m_tweens.push_back(&tween);
    }
}

void UISystem::RemoveTween(UITweener& tween) {
    // Emptied, not erased: the list may be being walked (a tween's callback disables another).
    std::replace(m_tweens.begin(), m_tweens.end(), &tween, static_cast<UITweener*>(nullptr));
}

void UISystem::KeepAlive(std::shared_ptr<const Image> image) {
    m_keepAlive.push_back(std::move(image));
}

void UISystem::AdvanceTweens() {
    const float scaled = Time::DeltaTime();
    const float real = Time::UnscaledDeltaTime();
    // Tweens enabled by a callback during this pass land past `count` and start next frame.
    const size_t count = m_tweens.size();
    // Walked by index because a callback may add a tween, and the push_back can move the vector's
    // storage.
    for (size_t i = 0; i < count; ++i) {
        UITweener* tween = m_tweens[i];
        if (tween != nullptr && tween->IsActiveAndEnabled()) {
            tween->Advance(tween->ignoreTimeScale ? real : scaled);
        }
    }
    // The slots RemoveTween emptied go only now that the walk is over; the rest keep their order
    // of enabling.
    std::erase(m_tweens, static_cast<UITweener*>(nullptr));
}

void UISystem::Prepare() {
    for (UIRoot* root : UIRoot::All()) {
        root->UpdateScale();
    }
    // Reset first, so a frame without a UI camera leaves no view instead of the last one.
    m_view.reset();
    for (UICamera* camera : UICamera::All()) {
        camera->SyncCamera();
        if (!m_view) {
            m_view = camera->ViewRect();
        }
    }
}

void UISystem::Collect(const GameObject& object, const UIPanel* inherited) {
    if (!object.ActiveInHierarchy()) {
        return;
    }
    const UIPanel* own = object.GetComponent<UIPanel>();
    const UIPanel* panel = own != nullptr ? own : inherited;
    object.GetComponents<UIWidget>(m_widgets);
    // The new widgets stand at the end of m_widgets, and resize gives `panel` to just the added
    // slots. With 3 widgets collected before and 2 on this object, slots 3 and 4 get it, which
    // keeps both lists parallel.
    m_widgetPanels.resize(m_widgets.size(), panel);
    for (const Transform* child : object.transform().Children()) {
        Collect(child->gameObject(), panel);
    }
}

// The result refers into m_panelFacts, and a later call may push another entry and move the
// storage, so the caller has to copy what it needs before asking again.
const UISystem::PanelFacts& UISystem::FactsOf(const UIPanel& panel, const Transform* frame) {
    for (const PanelFacts& known : m_panelFacts) {
        if (known.panel == &panel) {
            return known;
        }
    }
    PanelFacts facts;
    facts.panel = &panel;
    facts.z = uigeom::LocalTo(frame, panel.transform())(2, 3);
    facts.alpha = panel.FinalAlpha();
    // The first clipping panel sets the rectangle and those above it can only narrow it: spans of
    // 0..100 and 50..150 leave 50..100.
    for (const UIPanel* p = &panel; p != nullptr; p = p->ParentPanel()) {
        if (!p->clipping) {
            continue;
        }
        const Rect2D clip = uigeom::Bounds(uigeom::LocalTo(frame, p->transform()), p->ClipRect());
        facts.clip = facts.clipped ? uigeom::Intersect(facts.clip, clip) : clip;
        facts.clipped = true;
    }
    m_panelFacts.push_back(facts);
    return m_panelFacts.back();
}

void UISystem::SortItems() {
    // Far panels first; within a panel by depth; ties keep tree order.
    const auto drawnBefore = [this](uint32_t a, uint32_t b) {
        const Item& x = m_items[a];
        const Item& y = m_items[b];
        if (x.z != y.z) {
            return x.z > y.z;
        }
        if (x.panelDepth != y.panelDepth) {
            return x.panelDepth < y.panelDepth;
        }
        if (x.widgetDepth != y.widgetDepth) {
            return x.widgetDepth < y.widgetDepth;
        }
        return x.order < y.order;
    };
    // With the tree order as the last key no two items tie: there is one sorted order, whatever
    // the sort. Last frame's is mostly still it or close to it (markers move a little each
    // frame, now and then past each other), so with as many items as then it is put right by
    // insertion, unless that takes long. A NaN distance compares with nothing, so a frame with
    // one is sorted from the tree order, as ever.
    bool nan = false;
    for (const Item& item : m_items) {
        nan |= std::isnan(item.z);
    }
    // An order of the same size is still a permutation of 0..n-1, so each index is valid in
    // m_items even when the widgets behind the indices have changed.
    if (!nan && m_drawOrder.size() == m_items.size()) {
        size_t moves = 0;
        // With 100 items up to 400 shifts are allowed; the 401st gives up and leaves the work to
        // the full sort below.
        const size_t budget = 4 * m_drawOrder.size();
        for (size_t i = 1; i < m_drawOrder.size() && moves <= budget; ++i) {
            const uint32_t index = m_drawOrder[i];
            size_t j = i;
            for (; j > 0 && drawnBefore(index, m_drawOrder[j - 1]) && moves <= budget; --j, ++moves) {
                m_drawOrder[j] = m_drawOrder[j - 1];
            }
            // Written even when the budget ran out in the inner loop, since the shifting left a
            // duplicate in this slot.
            m_drawOrder[j] = index;
        }
        if (moves <= budget) {
            return;
        }
    }
    // Build adds items in tree order, so the plain sequence 0..n-1 is the tree order to sort from.
    m_drawOrder.resize(m_items.size());
    for (size_t i = 0; i < m_drawOrder.size(); ++i) {
        m_drawOrder[i] = static_cast<uint32_t>(i);
    }
    std::stable_sort(m_drawOrder.begin(), m_drawOrder.end(), drawnBefore);
}

void UISystem::Build(bool draw) {
    m_stale = !draw;
    m_items.clear();
    if (draw) {
        // These three are emptied together: the batch holds bare pointers to pictures that
        // m_keepAlive owns. A build that does not draw leaves them all as they were, so the last
        // batch stays usable.
        m_batch.Clear();
        m_keepAlive.clear();
        m_drawn.clear();
    }

    // Counts on across cameras and also over skipped widgets, so no two items share an order,
    // which SortItems needs for its last key.
    int order = 0;
    for (UICamera* camera : UICamera::All()) {
        const Transform* frame = &camera->transform();
        GameObject& root = camera->TreeRoot();
        if (!root.ActiveInHierarchy()) {
            continue;
        }
        // Panel facts are measured in one camera's space and must not carry over to the next.
        // m_items is not cleared here: the widgets of all cameras are sorted together.
        m_widgets.clear();
        m_widgetPanels.clear();
        m_panelFacts.clear();
        const Transform* above = root.transform().Parent();
        // The tree may hang below a panel outside it, so the search for an inherited panel starts
        // at the root's parent.
        Collect(root, above != nullptr ? above->gameObject().GetComponentInParent<UIPanel>() : nullptr);
        for (size_t w = 0; w < m_widgets.size(); ++w) {
            UIWidget* widget = m_widgets[w];
            ++order;
            if (!widget->Enabled() || !widget->gameObject().ActiveInHierarchy()) {
                continue;
            }
            const UIPanel* panel = m_widgetPanels[w]; // widget->Panel()
            if (panel != nullptr && !panel->Enabled()) {
                continue; // a switched-off panel draws none of its widgets
            }
            const Matrix4x4& toCamera = widget->ToFrame(*frame);
            const float widgetZ = toCamera(2, 3);
            // The near and far limits test the widget's own distance, although a widget in a panel
            // is sorted by the panel's distance.
            if (widgetZ < camera->nearClip || widgetZ > camera->farClip) {
                continue;
            }
            Item item;
            item.widget = widget;
            item.toBatch = uigeom::To2D(toCamera);
            item.widgetDepth = widget->depth;
            item.order = order;
            item.z = widgetZ;
            if (panel != nullptr) {
                const PanelFacts& facts = FactsOf(*panel, frame);
                item.z = facts.z;
                item.panelDepth = panel->depth;
                item.alpha = facts.alpha;
                item.clipped = facts.clipped;
                item.clip = facts.clip;
                if (item.clipped && (item.clip.width <= 0.0f || item.clip.height <= 0.0f)) {
                    continue;
                }
            }
            // This is the panel alpha alone, 1 without a panel. A widget whose own color.a is 0
            // still becomes an item and gets its Fill call.
            if (item.alpha <= 0.0f) {
                continue;
            }
            m_items.push_back(item);
        }
    }

    SortItems();

    if (!draw) {
        // Settle reaches the same widgets in the same order as Fill would, so what they work out
        // does not depend on whether anyone draws.
        for (const uint32_t index : m_drawOrder) {
            m_items[index].widget->Settle();
        }
        return;
    }
    // Every draw gets the same batch depth: the batch keeps the order of equal depths, and the
    // order above already is the drawing order.
    bool clipped = false;
    Rect2D clip;
    for (const uint32_t index : m_drawOrder) {
        const Item& item = m_items[index];
        if (item.clipped) {
            // The clip is set only when it changes, so neighbours in the drawing order with equal
            // clips share one SetClip.
            if (!clipped || !(clip == item.clip)) {
                m_batch.SetClip(item.clip);
                clip = item.clip;
                clipped = true;
            }
        } else if (clipped) {
            m_batch.ClearClip();
            clipped = false;
        }
        item.widget->Fill(m_batch, item.toBatch, item.alpha, 0.0f);
        m_drawn.push_back(item.widget);
    }
    m_batch.Finish();
    m_built = true;
}

} // namespace dv
