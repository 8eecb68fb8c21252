#include "ui/UIBasePanel.h"

#include "platform/core/Engine.h"

#include <algorithm>
#include <utility>

// ---- PanelCallbackList ------------------------------------------------------------------------

int PanelCallbackList::Add(Callback callback, bool oneShot) {
    const int id = m_nextId++;
    m_entries.push_back(Entry{id, std::move(callback), oneShot});
    return id;
}

bool PanelCallbackList::Remove(int id) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
    if (it == m_entries.end()) {
        return false;
    }
    m_entries.erase(it);
    return true;
}

void PanelCallbackList::Run() {
    if (m_entries.empty()) {
        return;
    }
    // A callback may add, remove or run callbacks of this list, or destroy the panel that owns
    // it; it works on a snapshot so none of that disturbs the walk. One-shots leave the list
    // before anything runs.
    std::vector<Entry> snapshot = m_entries;
    std::erase_if(m_entries, [](const Entry& e) { return e.oneShot; });
    for (size_t i = 0; i < snapshot.size(); ++i) {
        const Entry& entry = snapshot[i];
        if (!entry.oneShot) {
            const bool stillListed = std::any_of(m_entries.begin(), m_entries.end(),
                                                 [&](const Entry& e) { return e.id == entry.id; });
            if (!stillListed) {
                continue;
            }
        }
        if (entry.callback) {
            entry.callback();
        }
    }
}

// ---- UIBasePanel ------------------------------------------------------------------------------

dv::Ref<UIBasePanel> UIBasePanel::current;

namespace {
// Runs `callbacks` as `panel`'s unless another panel's callbacks are running. Returns false when
// the panel was destroyed by one of them.
bool RunAsCurrent(UIBasePanel& panel, PanelCallbackList& callbacks, UIMgr* beforeRun = nullptr) {
    if (UIBasePanel::current) {
        return panel.IsAlive();
    }
    UIBasePanel::current = &panel;
    if (beforeRun != nullptr) {
        beforeRun->OnClosePanel();
    }
    callbacks.Run();
    UIBasePanel::current = nullptr;
    return panel.IsAlive();
}
} // namespace

void UIBasePanel::Start() {
    UIMgr* mgr = UIMgr::instance();
    if (mgr == nullptr) {
        // The application is quitting: there is no manager left to register with.
        return;
    }
    mgr->AddUI(this);
    uiMgr = mgr;
    LateInit();
    mStarted = true;
}

void UIBasePanel::OnDestroy() {
    if (UIMgr* mgr = uiMgr.Get()) {
        mgr->RemoveUI(this);
    }
}

void UIBasePanel::LateInit() {
    LateInitLode = true;
}

void UIBasePanel::Show(UIParams args) {
    if (!gameObject().ActiveSelf()) {
        gameObject().SetActive(true);
    }
    parameters = std::move(args);
    if (!RunAsCurrent(*this, onShow)) {
        return;
    }
    if (UIMgr* mgr = UIMgr::instance()) {
        mgr->OnShowPanel(this);
    }
    if (mStarted) {
        LateInit();
    }
}

void UIBasePanel::Hide() {
    gameObject().SetActive(false);
    if (!RunAsCurrent(*this, onHide)) {
        return;
    }
    if (UIMgr* mgr = UIMgr::instance()) {
        mgr->AddHidePanel(this);
    }
    if (HideSuccessCB) {
        // Taken out before it runs, so that it runs once even if it hides this panel again.
        std::function<void()> done = std::move(HideSuccessCB);
        HideSuccessCB = nullptr;
        done();
    }
}

void UIBasePanel::Close() {
    UIMgr* mgr = uiMgr.Get();
    if (mgr == nullptr) {
        mgr = UIMgr::instance();
    }
    // OnClosePanel acts on `current`, so it runs inside the guarded section, before onClose.
    if (!RunAsCurrent(*this, onClose, mgr)) {
        return;
    }
    dv::Destroy(&gameObject());
}

dv::GameObject* UIBasePanel::Find(const dv::GameObject* node, std::string_view name) {
    if (node == nullptr) {
        return nullptr;
    }
    dv::Transform* child = node->transform().Find(name);
    return child != nullptr ? &child->gameObject() : nullptr;
}
