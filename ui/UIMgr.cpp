// The panel manager (UIMgr.h).
//
// Index
//   helpers                             list helpers, hide-to-back, deactivate next frame
//   class-wide operations               Open, GetUI, Close, shut-downs, FindElement, dates
//   start-up                            Init, the containers
//   accessors                           UI root and camera, the end panel
//   registration and the show list      AddUI, RemoveUI, waiting panels, ShowingPanels, Clear
//   lookups                             FindInShowing, GetFirstUI, FocusedUI, RefreshUI
//   order, hide records                 show / hide / close notices, depths
//   back navigation                     SetPrev, Prev
//   toast and indicator
#include "ui/UIMgr.h"

#include "foundation/ResourceMgr.h"
#include "platform/assets/Template.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"
#include "platform/ui/UICamera.h"
#include "platform/ui/UIRoot.h"
#include "platform/world/Camera.h"
#include "ui/UIBasePanel.h"

#include <algorithm>
#include <limits>
#include <utility>

// Open names a panel after its path, so this one string serves both to find the end panel and to
// open it.
const std::string UIMgr::strEndPanelName = "InGameHudPanel";

namespace {

// Local z of the two containers under the UI camera. Smaller z is nearer to the camera, so System
// panels lie in front of Default ones.
constexpr float kSystemContainerZ = -2000.0f;
constexpr float kDefaultContainerZ = 2000.0f;

// The kinds that get a list in uiPanelDic; AddUI refuses a managed panel of any other kind.
const UIMgr::UIType kAllTypes[] = {UIMgr::UIType::System, UIMgr::UIType::Default, UIMgr::UIType::Free};

// A panel that is not listed is no error, so callers can erase and insert without asking first.
template <class List> void EraseFirst(List& list, const UIBasePanel* panel) {
    auto it = std::find_if(list.begin(), list.end(), [panel](const auto& ref) { return ref.Get() == panel; });
    if (it != list.end()) {
        list.erase(it);
    }
}

template <class List> bool Contains(const List& list, const UIBasePanel* panel) {
    return std::any_of(list.begin(), list.end(), [panel](const auto& ref) { return ref.Get() == panel; });
}

// Hides `panel`; once the hide has run, the manager moves it to the back of ShowingPanels.
void HideToBack(const dv::Ref<UIMgr>& mgr, UIBasePanel& panel) {
    // OnHidePanel takes its panel from UIBasePanel::current, which is set just while callbacks
    // run, so the move is hooked into onHide instead of being called after Hide. The hook is
    // one-shot; a lasting one would pile up with every hide.
    panel.onHide.Add(
        [mgr] {
            if (mgr) {
                mgr->OnHidePanel();
            }
        },
        true);
    panel.Hide();
}

// The path is taken by value because the routine outlives the caller's string. The panel is looked
// up after the wait, since it may have been closed in between.
dv::Routine DeactivateNextFrame(std::string uiPath) {
    co_await dv::NextFrame();
    if (dv::GameObject* go = UIMgr::GetUI(uiPath)) {
        go->SetActive(false);
    }
}

} // namespace

// ---- class-wide operations --------------------------------------------------------------------

dv::GameObject* UIMgr::Open(const std::string& uiPath, UIParams args) {
    UIMgr* mgr = instance();
    if (mgr != nullptr) {
        // A listed panel is shown again with the new arguments instead of being copied twice. A
        // panel enters ShowingPanels at the earliest on its own first frame, so this search does
        // not see one that was opened a moment ago.
        if (UIBasePanel* shown = mgr->FindInShowing(uiPath)) {
            shown->Show(std::move(args));
            return &shown->gameObject();
        }
    }
    dv::GameObject* copy = ResourceMgr::InstantiateUI(uiPath);
    if (copy == nullptr) {
        return nullptr;
    }
    UIBasePanel* panel = copy->GetComponent<UIBasePanel>();
    if (panel == nullptr) {
        // The game's own wording; it stays as written.
        dv::Log::Error("UIBasePanel이 존재하지 않는 UI객체입니다.", copy);
        // Nobody holds the copy and it would stay on screen unmanaged, so it goes.
        dv::Destroy(copy);
        return nullptr;
    }
    // FindInShowing compares this name, so without it no later Open, GetUI or Close by path would
    // find the copy.
    copy->SetName(uiPath);
    // Set before the panel's first frame, when LateInit reads them; Init has already run and
    // cannot see them.
    panel->parameters = std::move(args);
    return copy;
}

dv::GameObject* UIMgr::GetUI(std::string_view uiPath) {
    UIMgr* mgr = existing();
    if (mgr == nullptr) {
        return nullptr;
    }
    // Hiding a panel does not take it off ShowingPanels, so a hidden panel is found as well; the
    // caller has to check the active state if it matters.
    UIBasePanel* panel = mgr->FindInShowing(uiPath);
    return panel != nullptr ? &panel->gameObject() : nullptr;
}

// Returns true when a panel component took the close. A plain object is destroyed too but gives
// false, so false does not mean that nothing happened.
bool UIMgr::Close(dv::GameObject* panelObject) {
    if (panelObject == nullptr || !panelObject->IsAlive()) {
        return false;
    }
    if (UIBasePanel* panel = panelObject->GetComponent<UIBasePanel>()) {
        panel->Close();
        return true;
    }
    dv::Destroy(panelObject);
    return false;
}

bool UIMgr::Close(std::string_view uiPath) {
    UIMgr* mgr = existing();
    UIBasePanel* panel = mgr != nullptr ? mgr->FindInShowing(uiPath) : nullptr;
    if (panel == nullptr) {
        return false;
    }
    panel->Close();
    return true;
}

void UIMgr::ClosePanel(const std::string& uiPath) {
    // The object is merely switched off a frame later: no hide or close callbacks run, no hide
    // record is made and the panel keeps its place in ShowingPanels, so a later Open finds it and
    // shows it again.
    dv::TaskRunner::Start(DeactivateNextFrame(uiPath), "ClosePanel");
}

void UIMgr::HideOrCloseShowing() {
    // Works on a copy, because Close and Hide change ShowingPanels and run callbacks that may open
    // or close others. A panel destroyed on the way leaves an empty reference, which the loop
    // skips.
    const std::vector<dv::Ref<UIBasePanel>> panels = ShowingPanels;
    for (const auto& ref : panels) {
        UIBasePanel* panel = ref.Get();
        if (panel == nullptr || panel->ShowOption == ShowOption::Ignore) {
            continue;
        }
        if (panel->Popup) {
            panel->Close();
        } else {
            panel->Hide();
        }
    }
}

UIBasePanel* UIMgr::EndPanel() {
    dv::GameObject* end = GetUI(strEndPanelName);
    return end != nullptr ? end->GetComponent<UIBasePanel>() : nullptr;
}

void UIMgr::UIShutDown() {
    UIMgr* mgr = existing();
    if (mgr == nullptr) {
        return;
    }
    mgr->HideOrCloseShowing();
    // Looked up after the sweep, which may have closed the end panel or changed the order.
    UIBasePanel* endPanel = EndPanel();
    if (endPanel != nullptr && mgr->GetFirstUI() != endPanel) {
        mgr->OnShowPanel(endPanel); // to the front, still hidden
    }
}

void UIMgr::UIShutDownExceptHUD(bool openIngameHud) {
    UIMgr* mgr = existing();
    if (mgr == nullptr) {
        return;
    }
    mgr->HideOrCloseShowing();
    UIBasePanel* endPanel = EndPanel();
    if (endPanel == nullptr || mgr->GetFirstUI() == endPanel) {
        return;
    }
    // Without `openIngameHud`, or when the end panel is already active, just its place in the list
    // changes. Otherwise Open finds it by name and Show switches it on, with its show callbacks
    // and LateInit.
    if (!openIngameHud || endPanel->gameObject().ActiveSelf()) {
        mgr->OnShowPanel(endPanel);
    } else {
        Open(strEndPanelName);
    }
}

void UIMgr::ClearAll(UIType deleteType) {
    if (UIMgr* mgr = existing()) {
        mgr->Clear(deleteType);
    }
}

// The first match in the order of `nodes` wins; empty entries are allowed.
dv::GameObject* UIMgr::FindElement(const std::vector<dv::Transform*>& nodes, std::string_view name) {
    for (dv::Transform* node : nodes) {
        if (node != nullptr && node->Name() == name) {
            return &node->gameObject();
        }
    }
    return nullptr;
}

// `parent` has to be the direct parent; a node further up with that name does not count.
dv::GameObject* UIMgr::FindElement(const std::vector<dv::Transform*>& nodes, std::string_view parent,
                                   std::string_view name) {
    for (dv::Transform* node : nodes) {
        if (node != nullptr && node->Name() == name && node->Parent() != nullptr &&
            node->Parent()->Name() == parent) {
            return &node->gameObject();
        }
    }
    return nullptr;
}

// The names run from the outside in: ("A", "B", "C") finds a node C whose parent is B and whose
// grandparent is A.
dv::GameObject* UIMgr::FindElement(const std::vector<dv::Transform*>& nodes, std::string_view parent,
                                   std::string_view parent2, std::string_view name) {
    for (dv::Transform* node : nodes) {
        if (node == nullptr || node->Name() != name) {
            continue;
        }
        const dv::Transform* up = node->Parent();
        const dv::Transform* upUp = up != nullptr ? up->Parent() : nullptr;
        if (up != nullptr && upUp != nullptr && up->Name() == parent2 && upUp->Name() == parent) {
            return &node->gameObject();
        }
    }
    return nullptr;
}

dv::GameObject* UIMgr::FindElement(dv::GameObject* root, std::string_view name) {
    if (root == nullptr) {
        return nullptr;
    }
    // Transforms are not components: walk the tree itself, depth first from the root, inactive
    // nodes included.
    std::vector<dv::Transform*> nodes;
    std::vector<dv::Transform*> pending{&root->transform()};
    while (!pending.empty()) {
        dv::Transform* node = pending.back();
        pending.pop_back();
        nodes.push_back(node);
        const auto& children = node->Children();
        // Pushed in reverse so that the first child is popped first. With children X and Y the
        // stack takes Y, then X, and X with all its descendants is visited before Y; of several
        // nodes with the same name the one earliest in tree order is found.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return FindElement(nodes, name);
}

// Gives the time nine hours ahead of UTC, although the type is sys_seconds: 0 becomes 1970-01-01
// 09:00:00, and 54000 (15:00 UTC) becomes 86400, midnight of the next day. Do not add a zone
// offset again when showing it.
std::chrono::sys_seconds UIMgr::UnixTimeToDateTime(uint64_t time) {
    constexpr int64_t kOffset = 9 * 60 * 60;
    // Times past what the clock can hold end at its last second instead of wrapping round.
    constexpr uint64_t kLargest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - kOffset);
    // The minimum is taken while the value is still unsigned; cast first, a huge time would turn
    // negative and slip under the limit. At kLargest the sum is exactly the int64_t maximum.
    const int64_t seconds = static_cast<int64_t>(std::min(time, kLargest)) + kOffset;
    return std::chrono::sys_seconds(std::chrono::seconds(seconds));
}

// ---- start-up ---------------------------------------------------------------------------------

void UIMgr::Init() {
    Immortal<UIMgr>::Init();
    if (!IsAlive()) {
        return; // a duplicate: the first manager stays in charge
    }
    // A manager found in a scene is set up by whichever comes first, its creation or the first
    // lookup; the second call must not wipe the lists.
    if (m_setUp) {
        return;
    }
    // Set before any template is copied, so that an Init called meanwhile returns above.
    m_setUp = true;

    if (!_uiRootGO) {
        // One UI root only: roots that arrived with a scene make way for ours.
        for (dv::UIRoot* stray : dv::Engine::Get().FindObjectsOfType<dv::UIRoot>()) {
            // The sweep has to come before our own root is made, or it would destroy that one too.
            dv::Destroy(&stray->gameObject());
        }
        _uiRootGO = ResourceMgr::InstantiateUI("UIRoot");
        if (_uiRootGO) {
            dv::Transform* camera = _uiRootGO->transform().Find("Camera");
            _uiCameraGO = camera != nullptr ? &camera->gameObject() : nullptr;
            // The containers and the panels placed in them hang below this root, so they stay
            // through scene loads with it.
            _uiRootGO->MarkSurvivesLoads();
        } else {
            dv::Log::Error("UIMgr: the template UI/UIRoot is missing; panels stay where they are made", this);
        }
    }
    if (_uiRootGO && !_uiCameraGO) {
        dv::Log::Error("UIMgr: UI/UIRoot has no child \"Camera\"; panels stay where they are made", this);
    }

    _uiLayer = dv::Layers::NameToLayer("UILayer");

    ShowingPanels.clear();
    uiPanelDic.clear();
    for (UIType type : kAllTypes) {
        // Indexing creates the empty list. AddUI and PromoteWaiting look kinds up with find and do
        // nothing for a kind without an entry.
        uiPanelDic[type];
    }

    MakeContainer(uiSystemObj, "System", kSystemContainerZ);
    MakeContainer(uiDefaultObj, "Default", kDefaultContainerZ);
}

// Finds or makes the child `name` of the UI camera and stores it in `slot`. Without a camera the
// slot stays empty, and AddUI then leaves panels of that kind under their present parent.
void UIMgr::MakeContainer(dv::Ref<dv::GameObject>& slot, const char* name, float localZ) {
    dv::GameObject* cameraGO = _uiCameraGO.Get();
    if (cameraGO == nullptr) {
        return;
    }
    dv::Transform& camera = cameraGO->transform();
    dv::Transform* existing = camera.Find(name);
    dv::GameObject* container = existing != nullptr ? &existing->gameObject() : nullptr;
    if (container == nullptr) {
        container = dv::GameObject::Create(name);
        // Layer, scale and position are taken from the camera before the container is attached to
        // it.
        container->SetLayer(cameraGO->Layer());
        container->transform().SetLocalScale(camera.LossyScale());
        container->transform().SetPosition(camera.Position());
        container->transform().SetParent(&camera, true);
    }
    // Just z is replaced; a container that came with the template keeps its x and y.
    dv::Vector3 local = container->transform().LocalPosition();
    local.z = localZ;
    container->transform().SetLocalPosition(local);
    slot = container;
}

// ---- accessors --------------------------------------------------------------------------------

dv::UIRoot* UIMgr::UIRoot() const {
    return _uiRootGO ? _uiRootGO->GetComponent<dv::UIRoot>() : nullptr;
}

dv::UICamera* UIMgr::UICamera() const {
    return _uiCameraGO ? _uiCameraGO->GetComponent<dv::UICamera>() : nullptr;
}

void UIMgr::OnCamera(bool on) {
    if (!_uiCameraGO) {
        return;
    }
    // Switches the camera component and not its object, so the panels below it stay active.
    if (dv::Camera* camera = _uiCameraGO->GetComponent<dv::Camera>()) {
        camera->SetEnabled(on);
    }
}

bool UIMgr::isShowingEndpanel() {
    dv::GameObject* end = GetUI(strEndPanelName);
    if (end == nullptr) {
        return false;
    }
    // Asks about order, not visibility: a hidden end panel at the front, as UIShutDown leaves it,
    // counts as well.
    UIBasePanel* first = GetFirstUI();
    return first != nullptr && &first->gameObject() == end;
}

// ---- registration and the show list ------------------------------------------------------------

void UIMgr::AddUI(UIBasePanel* panel) {
    if (panel != nullptr) {
        AddUI(panel, panel->UIType, panel->ShowOption);
    }
}

void UIMgr::AddUI(UIBasePanel* panel, UIType /*uiType*/, ShowOption /*showOpt*/) {
    if (panel == nullptr || !panel->IsAlive()) {
        return;
    }
    dv::Transform& t = panel->transform();
    if (_uiRootGO) {
        t.SetPosition(_uiRootGO->transform().Position());
    }
    dv::GameObject* parent = nullptr;
    // Each kind has its own parent; Free panels hang directly below the camera. A value outside
    // the three finds no parent and is turned away further down.
    switch (panel->UIType) {
    case UIType::Free:
        parent = _uiCameraGO.Get();
        break;
    case UIType::Default:
        parent = uiDefaultObj.Get();
        break;
    case UIType::System:
        parent = uiSystemObj.Get();
        break;
    }
    if (parent != nullptr) {
        t.SetParent(&parent->transform(), true);
    }
    // Local values refer to the new parent, so they are reset after the attach. AddShowingList
    // later sets z alone.
    t.SetLocalPosition(dv::Vector3(0, 0, 0));
    t.SetLocalScale(dv::Vector3(1, 1, 1));

    // An unmanaged panel is placed and nothing more: it gets no z from AddShowingList, and the
    // lookups by path do not find it.
    if (!panel->Managed) {
        return;
    }
    auto list = uiPanelDic.find(panel->UIType);
    if (list == uiPanelDic.end()) {
        dv::Log::Warning(
            "UIMgr: a panel needs UIType System (1), Default (2) or Free (4); it stays out of the lists: " +
                panel->ToString(),
            panel);
        return;
    }

    // A Next panel does not put itself in front; it joins the list of its kind and UpdateShowList
    // decides who comes forward.
    if (panel->ShowOption == ShowOption::Next) {
        if (Contains(list->second, panel)) {
            // The game's own wording; it stays as written.
            dv::Log::Warning("이미 존재하는데 다시 추가하려고 시도함! : " + panel->ToString(), panel);
            return;
        }
        list->second.emplace_back(panel);
        UpdateShowList();
        return;
    }

    // For the other two options a System panel anywhere in ShowingPanels, of whatever option,
    // decides between the list and the front.
    const bool systemOnScreen = std::any_of(ShowingPanels.begin(), ShowingPanels.end(), [](const auto& ref) {
        return ref && ref->UIType == UIType::System;
    });
    if (systemOnScreen) {
        // UIBasePanel::Start still goes on to LateInit, so the panel is filled while it is
        // inactive.
        panel->gameObject().SetActive(false);
        list->second.emplace_back(panel);
    } else {
        AddShowingList(panel);
    }
}

void UIMgr::RemoveUI(UIBasePanel* panel) {
    if (panel == nullptr) {
        return;
    }
    auto list = uiPanelDic.find(panel->UIType);
    if (list == uiPanelDic.end()) {
        return;
    }
    // Both lists are cleaned before the update, so the leaving panel is neither promoted again nor
    // counted as showing.
    EraseFirst(list->second, panel);
    EraseFirst(ShowingPanels, panel);
    UpdateShowList();
}

void UIMgr::UpdateShowList() {
    // System panels first; as long as one of them came forward, the Default ones keep waiting.
    if (PromoteWaiting(UIType::System, true)) {
        return;
    }
    PromoteWaiting(UIType::Default, true);
}

bool UIMgr::PromoteWaiting(UIType type, bool stopAfterNext) {
    auto list = uiPanelDic.find(type);
    if (list == uiPanelDic.end()) {
        return false;
    }
    // Reports whether any panel came forward. With `stopAfterNext` the walk ends at the first Next
    // panel it brings up, while other options do not end it: from inactive Immediately A, Next B
    // and Next C, A and B come forward and C stays. Promoted panels remain in the list of their
    // kind until RemoveUI.
    bool shownAny = false;
    // A copy: showing a panel runs its hooks, which may open or close others.
    const std::vector<dv::Ref<UIBasePanel>> waiting = list->second;
    for (const auto& ref : waiting) {
        UIBasePanel* panel = ref.Get();
        // A panel on its way out (destroyed at the end of this frame) is not brought back.
        if (panel == nullptr || panel->gameObject().IsDestroyRequested()) {
            continue;
        }
        // Worked out anew for each panel, because the one before may just have filled
        // ShowingPanels. Dead references do not count as showing.
        const bool showingEmpty = std::none_of(ShowingPanels.begin(), ShowingPanels.end(),
                                               [](const auto& r) { return static_cast<bool>(r); });
        // Being inactive is what marks a panel for promotion, whether it has never come forward or
        // was hidden since. An active one is taken when nothing else is listed.
        if (!panel->gameObject().ActiveSelf() || showingEmpty) {
            // Read beforehand, since activating the panel runs code that may destroy it.
            const ShowOption option = panel->ShowOption;
            AddShowingList(panel);
            shownAny = true;
            if (stopAfterNext && option == ShowOption::Next) {
                return true;
            }
        }
    }
    return shownAny;
}

void UIMgr::AddShowingList(UIBasePanel* panel) {
    if (!panel->gameObject().ActiveSelf()) {
        panel->gameObject().SetActive(true);
        // Activation can run the panel's own code; if that destroyed it, it must not be listed.
        if (!panel->IsAlive()) {
            return;
        }
    }
    // A panel is listed once: one that comes forward again leaves its old place.
    EraseFirst(ShowingPanels, panel);
    // Index 0 is the front; the lookups and back navigation walk from there.
    ShowingPanels.insert(ShowingPanels.begin(), dv::Ref<UIBasePanel>(panel));

    // In front of the nearest active panel of the same kind, by that panel's thickness.
    float z = 0.0f;
    const UIBasePanel* nearest = nullptr;
    for (const auto& ref : ShowingPanels) {
        const UIBasePanel* other = ref.Get();
        // z is local to the container, so only panels of the same kind can be compared.
        if (other == nullptr || other == panel || other->UIType != panel->UIType ||
            other->ShowOption != panel->ShowOption || !other->gameObject().ActiveSelf()) {
            continue;
        }
        const float otherZ = other->transform().LocalPosition().z;
        if (otherZ <= z) { // on a tie the later entry wins
            z = otherZ;
            nearest = other;
        }
    }
    if (nearest != nullptr) {
        z -= static_cast<float>(nearest->ZThickness);
    }
    dv::Vector3 local = panel->transform().LocalPosition();
    // Subtracted because smaller z is nearer to the camera. Depth is part of the stored position,
    // so the next panel starts from there.
    local.z = z - static_cast<float>(panel->Depth);
    panel->transform().SetLocalPosition(local);
}

void UIMgr::Clear(UIType deleteType) {
    std::vector<dv::Ref<UIBasePanel>> survivors;
    // Hide runs callbacks that may reorder or change ShowingPanels, so the loop walks a copy.
    const std::vector<dv::Ref<UIBasePanel>> panels = ShowingPanels;
    for (const auto& ref : panels) {
        UIBasePanel* panel = ref.Get();
        // `deleteType` may combine several kinds, hence the flag test instead of a comparison.
        if (panel == nullptr || !HasUIType(deleteType, panel->UIType)) {
            continue;
        }
        if (panel->NotClear) {
            survivors.push_back(ref);
            if (panel->gameObject().ActiveSelf()) {
                panel->Hide();
            }
        } else {
            // Destroyed directly, so the close callbacks do not run; the panel's OnDestroy still
            // unregisters it.
            dv::Destroy(&panel->gameObject());
        }
    }
    ShowingPanels = std::move(survivors);
}

// ---- lookups ----------------------------------------------------------------------------------

UIBasePanel* UIMgr::FindInShowing(std::string_view uiPath) {
    // Walks from the front, so of two panels with the same name the one nearer the front is
    // returned.
    for (const auto& ref : ShowingPanels) {
        if (ref && ref->gameObject().Name() == uiPath) {
            return ref.Get();
        }
    }
    return nullptr;
}

UIBasePanel* UIMgr::GetFirstUI() {
    // Remembers the first live panel as a fallback. With a toast in front of the HUD the HUD is
    // returned, but a toast that is alone in the list is returned itself. Hidden panels count.
    UIBasePanel* firstListed = nullptr;
    for (const auto& ref : ShowingPanels) {
        UIBasePanel* panel = ref.Get();
        if (panel == nullptr) {
            continue;
        }
        if (firstListed == nullptr) {
            firstListed = panel;
        }
        if (panel->ShowOption != ShowOption::Ignore) {
            return panel;
        }
    }
    return firstListed;
}

UIBasePanel* UIMgr::FocusedUI() {
    // The Immediately panel nearest the front, whether active or hidden; nullptr when there is
    // none.
    for (const auto& ref : ShowingPanels) {
        if (ref && ref->ShowOption == ShowOption::Immediately) {
            return ref.Get();
        }
    }
    return nullptr;
}

void UIMgr::RefreshUI() {
    // A copy, because refresh callbacks may open or close panels. RefreshSlot runs without setting
    // `current`, so a Show or Hide made from it still runs its own callbacks.
    const std::vector<dv::Ref<UIBasePanel>> panels = ShowingPanels;
    for (const auto& ref : panels) {
        UIBasePanel* panel = ref.Get();
        if (panel != nullptr && panel->gameObject().ActiveInHierarchy() &&
            panel->ShowOption == ShowOption::Immediately) {
            panel->RefreshSlot.Run();
        }
    }
}

// ---- order, hide records ----------------------------------------------------------------------

void UIMgr::OnShowPanel(UIBasePanel* panel) {
    // Ignore panels keep the place they got when they were added.
    if (panel == nullptr || panel->ShowOption == ShowOption::Ignore) {
        return;
    }
    // Changes the order in the list but not the z of the panel, which AddShowingList set.
    EraseFirst(ShowingPanels, panel);
    ShowingPanels.insert(ShowingPanels.begin(), dv::Ref<UIBasePanel>(panel));
    DropDeadHideRecords();
    // A shown panel is no longer hidden, so its hide record goes.
    std::erase_if(HidePanelDatas, [panel](const HidePanelData& d) { return d._Panel.Get() == panel; });
}

void UIMgr::OnHidePanel() {
    // Works just inside a panel's show, hide or close callbacks; elsewhere `current` is empty and
    // nothing moves.
    UIBasePanel* panel = UIBasePanel::current.Get();
    if (panel == nullptr) {
        return;
    }
    EraseFirst(ShowingPanels, panel);
    ShowingPanels.emplace_back(panel);
}

void UIMgr::OnClosePanel() {
    // UIBasePanel::Close calls this before the close callbacks, so they already see a list without
    // the panel. The object itself lives until the end of the frame; left in the list, it would
    // still be found by Open and GetUI.
    if (UIBasePanel* panel = UIBasePanel::current.Get()) {
        EraseFirst(ShowingPanels, panel);
    }
}

void UIMgr::DropDeadHideRecords() {
    std::erase_if(HidePanelDatas, [](const HidePanelData& d) { return !d._Panel; });
}

void UIMgr::AddHidePanel(UIBasePanel* panel) {
    DropDeadHideRecords();
    if (panel == nullptr) {
        return;
    }
    const float now = static_cast<float>(dv::Time::GameTime());
    // Each panel has at most one record. An old one moves to the end with its other contents kept,
    // so the latest hide is last.
    auto it = std::find_if(HidePanelDatas.begin(), HidePanelDatas.end(),
                           [panel](const HidePanelData& d) { return d._Panel.Get() == panel; });
    HidePanelData record;
    if (it != HidePanelDatas.end()) {
        record = std::move(*it);
        HidePanelDatas.erase(it);
    } else {
        record._Panel = panel;
    }
    record.HideTime = now;
    HidePanelDatas.push_back(std::move(record));
}

float UIMgr::GetEndPosOfUIType(UIType uiType) const {
    switch (uiType) {
    case UIType::System:
        return kSystemContainerZ;
    case UIType::Default:
        return kDefaultContainerZ;
    // Free panels have no container of their own and sit at the camera's origin; combined kinds
    // also end here.
    default:
        return 0.0f;
    }
}

void UIMgr::ChangeDepth(std::string_view owner, std::string_view target) {
    // The swap below falls back to index 0, which has to exist.
    if (ShowingPanels.empty()) {
        return;
    }
    // The last panel of each name; a name nobody bears counts as the front entry.
    size_t ownerIndex = 0;
    size_t targetIndex = 0;
    for (size_t i = 0; i < ShowingPanels.size(); ++i) {
        const UIBasePanel* panel = ShowingPanels[i].Get();
        if (panel == nullptr) {
            continue;
        }
        if (panel->gameObject().Name() == owner) {
            ownerIndex = i;
        }
        if (panel->gameObject().Name() == target) {
            targetIndex = i;
        }
    }
    // Swaps places in the list; z stays as it is. With A, B, C, owner A and target C the order
    // becomes C, B, A; with an unknown owner and target B it becomes B, A, C.
    std::swap(ShowingPanels[ownerIndex], ShowingPanels[targetIndex]);
}

void UIMgr::SetLastDepth(UIBasePanel* panel) {
    if (panel == nullptr) {
        return;
    }
    // Matched by name, so of several panels with the same name the first one listed is moved.
    const std::string& name = panel->gameObject().Name();
    auto it = std::find_if(ShowingPanels.begin(), ShowingPanels.end(),
                           [&name](const auto& ref) { return ref && ref->gameObject().Name() == name; });
    if (it == ShowingPanels.end()) {
        return;
    }
    // Taken out before the erase, which makes the iterator invalid.
    dv::Ref<UIBasePanel> moved = std::move(*it);
    ShowingPanels.erase(it);
    ShowingPanels.push_back(std::move(moved));
}

void UIMgr::SetFirstDepth(UIBasePanel* panel) {
    // Shares the rules of OnShowPanel: an Ignore panel does not move, and the hide record is
    // dropped.
    OnShowPanel(panel);
}

// ---- back navigation --------------------------------------------------------------------------

int UIMgr::FindNavigationCandidate(size_t start) const {
    // Gives the first index from `start` on that back navigation may use, or -1. Hidden panels
    // qualify, since they are the ones to go back to.
    for (size_t i = start; i < ShowingPanels.size(); ++i) {
        const UIBasePanel* panel = ShowingPanels[i].Get();
        if (panel != nullptr && panel->ShowOption != ShowOption::Ignore && !panel->Popup) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void UIMgr::SetPrev() {
    if (ShowingPanels.size() < 2) {
        // The game's own wording; it stays as written.
        dv::Log::Warning("이전 UI로 가기위해 숨겨진 UI가 없습니다.", this);
        return;
    }
    // With A, B, C in the list, showing B gives B, A, C, and hiding A to the back gives B, C, A.
    // Repeated calls therefore go round all the candidates.
    const int cur = FindNavigationCandidate(0);
    if (cur < 0) {
        return;
    }
    const int next = FindNavigationCandidate(static_cast<size_t>(cur) + 1);
    if (next < 0) {
        return;
    }
    // References instead of indexes: Show and Hide reorder the list, and their callbacks may
    // destroy either panel.
    dv::Ref<UIBasePanel> current = ShowingPanels[static_cast<size_t>(cur)];
    dv::Ref<UIBasePanel> following = ShowingPanels[static_cast<size_t>(next)];
    const dv::Ref<UIMgr> self(this);
    following->Show();
    if (current) {
        HideToBack(self, *current);
    }
}

void UIMgr::Prev(int depth) {
    if (ShowingPanels.size() < 2) {
        // The game's own wording; it stays as written.
        dv::Log::Warning("이전 UI로 가기위해 숨겨진 UI가 없습니다.", this);
        return;
    }
    const dv::Ref<UIMgr> self(this);
    // `self` is tested at each step because the callbacks of a step may destroy the manager.
    for (int step = 0; step < depth && self; ++step) {
        // Searched afresh, as the step before changed the order. With A, B, C and default panels,
        // two steps lead through B, C, A to C, A, B.
        const int cur = FindNavigationCandidate(0);
        if (cur < 0) {
            continue;
        }
        const int nextIndex = FindNavigationCandidate(static_cast<size_t>(cur) + 1);
        dv::Ref<UIBasePanel> current = ShowingPanels[static_cast<size_t>(cur)];
        // Empty when no other panel can be navigated to; the cases below that need a next panel
        // then do nothing.
        dv::Ref<UIBasePanel> next = nextIndex >= 0 ? ShowingPanels[static_cast<size_t>(nextIndex)] : nullptr;

        // The front panel is asked first, and its answer selects what the manager does. Its Prev
        // may itself close things, so both references are tested again below.
        switch (current->Prev()) {
        case PrevReturnType::Not:
        // The manager leaves the panels alone for both answers.
        case PrevReturnType::HideAndNotShow:
            break;
        case PrevReturnType::Hide:
            if (current) {
                HideToBack(self, *current);
            }
            break;
        case PrevReturnType::None:
            // The base answer. The last panel that can be navigated to has no next and therefore
            // stays on screen.
            if (next) {
                next->Show();
                if (current) {
                    HideToBack(self, *current);
                }
            }
            break;
        case PrevReturnType::HideAndLastDepth:
            if (current) {
                HideToBack(self, *current);
            }
            if (current) {
                // Hiding moves the panel from a callback, which is skipped while another panel's
                // callbacks run; this call puts it last in that case too.
                SetLastDepth(current.Get());
            }
            break;
        case PrevReturnType::HideEnvetReady:
            if (next && current) {
                HideToBack(self, *current);
                if (current) {
                    // The callback is stored on the panel and holds a reference, so it can tell
                    // whether `next` is still there when it runs.
                    current->HideSuccessCB = [next] {
                        if (next) {
                            next->Show();
                        }
                    };
                }
            }
            break;
        case PrevReturnType::Close:
            // Without a panel to return to, the close is not carried out.
            if (next && current) {
                current->onClose.Add(
                    [self] {
                        if (self) {
                            self->OnClosePanel();
                        }
                    },
                    true);
                current->Close();
                // The close callbacks may have destroyed it.
                if (next) {
                    next->Show();
                }
            }
            break;
        }
    }
}

// ---- toast and indicator ----------------------------------------------------------------------

void UIMgr::ShowToastMessagePanel(const std::string& msg) {
    // Stored as a std::string, one of the two types that the toast's any_cast accepts. With a
    // toast already listed, Open leads to its Show, and LateInit starts the time again.
    Open("ToastMessagePanel", UIParams{std::any(msg)});
}

void UIMgr::ShowIndicatorPanel(bool active) {
    // Made on first use, even for a call with `active` false, then kept and switched on and off.
    // If the object was destroyed in the meantime, the empty reference leads to a new copy.
    if (!_IndicatorPanel) {
        const dv::Resource* original = ResourceMgr::Load("UI/IndicatorPanel");
        // In the System container, and so in front of Default panels; without that container the
        // copy has no parent.
        dv::Transform* container = uiSystemObj ? &uiSystemObj->transform() : nullptr;
        dv::GameObject* copy = original != nullptr ? dv::Instantiate(*original, container) : nullptr;
        if (copy == nullptr) {
            dv::Log::Error("UIMgr: the template UI/IndicatorPanel is missing; no busy indicator", this);
            return;
        }
        dv::Transform& t = copy->transform();
        t.SetLocalPosition(dv::Vector3(0, 0, 0));
        t.SetLocalRotation(dv::Quaternion(0, 0, 0, 1));
        t.SetLocalScale(dv::Vector3(1, 1, 1));
        _IndicatorPanel = copy;
    }
    _IndicatorPanel->SetActive(active);
}
