// The base of every panel: the component on the root of a panel's layout.
//
// Life of a panel opened with UIMgr::Open:
//   1. the template is copied; `Init` runs during the copy, before the name and the parameters
//      are set (find children and hook buttons here);
//   2. Open names the object after the path and sets `parameters`;
//   3. on the panel's first frame it registers with the manager (placed under its container,
//      entered in the lists), `uiMgr` is set, `LateInit` runs (read `parameters` and fill the
//      panel here), `mStarted` is set;
//   4. every later Show runs the show callbacks, brings the panel to the front and runs
//      `LateInit` again with the new parameters;
//   5. Close runs the close callbacks and destroys the object; the destroyed panel leaves the
//      manager's lists and panels waiting their turn come forward.
//
// Callbacks: `onShow`, `onHide`, `onClose` and `RefreshSlot` are PanelCallbackLists. While one
// panel runs its show, hide or close callbacks (`current` is set), no other panel runs its own:
// a Show or Hide made from inside a callback still shows or hides, but its callbacks are
// skipped.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "ui/UIMgr.h"

#include <functional>
#include <string_view>
#include <vector>

// Callbacks run in the order they were added. A one-shot callback is taken off the list when it
// runs, so it runs once even if it shows or hides its panel again from inside.
class PanelCallbackList {
public:
    using Callback = std::function<void()>;

    // Returns an id for Remove.
    int Add(Callback callback, bool oneShot = false);
    bool Remove(int id);
    void Clear() { m_entries.clear(); }
    size_t Count() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    // Runs the callbacks that are on the list when the call starts. One removed by an earlier
    // callback of the same run is skipped; one added during the run waits for the next run.
    void Run();

private:
    struct Entry {
        int id = 0;
        Callback callback;
        bool oneShot = false;
    };
    std::vector<Entry> m_entries;
    int m_nextId = 1;
};

class UIBasePanel : public dv::Component {
public:
    // The panel whose show, hide or close callbacks are running now; empty otherwise.
    static dv::Ref<UIBasePanel> current;

    // ---- settings from template data ----
    bool Managed = true;   // false: placed under its container, never entered in any list
    bool Popup = false;    // closed, not hidden, by shut-down; skipped by back navigation
    bool NotClear = false; // survives Clear of its type (hidden instead of destroyed)
    UIMgr::UIType UIType = static_cast<UIMgr::UIType>(0); // every layout sets one of the three
    UIMgr::ShowOption ShowOption = UIMgr::ShowOption::Next;
    int32_t Depth = 0;       // extra distance toward the camera when the panel is placed
    int32_t ZThickness = 10; // gap kept in front of this panel for the next one of its kind

    // ---- run-time state ----
    PanelCallbackList onShow;
    PanelCallbackList onHide;
    PanelCallbackList onClose;
    PanelCallbackList RefreshSlot;       // run by UIMgr::RefreshUI
    UIParams parameters;                 // arguments of the last Open or Show; empty for none
    bool mStarted = false;               // set at the end of the panel's first frame
    dv::Ref<UIMgr> uiMgr;                // set on the first frame; such a panel unregisters when destroyed
    bool LateInitLode = false;           // set by the base LateInit
    std::function<void()> HideSuccessCB; // run once when the next hide completes

    void OnDestroy() override;
    virtual void Init() {}
    virtual void LateInit();
    virtual void Hide();
    virtual void Close();
    virtual PrevReturnType Prev() { return PrevReturnType::None; }

    void SetParams(UIParams args) { parameters = std::move(args); }
    void Show(UIParams args = {});

    // The component T on the child at `name` ("A/B") below this panel; nullptr when missing.
    template <class T> T* Find(std::string_view name) const { return Find<T>(&gameObject(), name); }
    template <class T> static T* Find(const dv::GameObject* node, std::string_view name) {
        dv::GameObject* child = Find(node, name);
        return child != nullptr ? child->GetComponent<T>() : nullptr;
    }
    // The object of the child at `name` below `node`, inactive ones included; nullptr when missing.
    static dv::GameObject* Find(const dv::GameObject* node, std::string_view name);
    // Every T on `node` and below it, inactive objects included.
    template <class T> static std::vector<T*> FindChildren(const dv::GameObject* node) {
        std::vector<T*> out;
        if (node != nullptr) {
            node->GetComponentsInChildren<T>(out, true);
        }
        return out;
    }
    // FindChildren on the child at `name`; empty when the child is missing.
    template <class T>
    static std::vector<T*> FindChildren(const dv::GameObject* node, std::string_view name) {
        return FindChildren<T>(Find(node, name));
    }

protected:
    // Init runs here, while the template is being copied.
    void Awake() override { Init(); }
    // The first frame: registration with the manager, then LateInit.
    void Start() override;
};

template <class T> T* UIMgr::FindInShowing() {
    for (const auto& ref : ShowingPanels) {
        if (T* typed = dynamic_cast<T*>(ref.Get())) {
            return typed;
        }
    }
    return nullptr;
}

template <class T> std::vector<T*> UIMgr::FindAllInShowing() {
    std::vector<T*> out;
    for (const auto& ref : ShowingPanels) {
        if (T* typed = dynamic_cast<T*>(ref.Get())) {
            out.push_back(typed);
        }
    }
    return out;
}
