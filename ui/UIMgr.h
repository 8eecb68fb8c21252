// The panel manager: the UI root and its camera, the containers panels are placed in, the
// front-to-back list of panels on screen, panels waiting their turn, back navigation,
// shut-down and clearing.
//
// Every screen is a panel: a copy of a template under "UI/" with a `UIBasePanel` (or a class
// derived from it) on its root. The rest of the game mostly needs three calls:
//
//     UIMgr::Open("InGameReadyPanel");                       // make or show again
//     UIMgr::Open("ToastMessagePanel", {std::string("Hi")}); // with arguments
//     if (UIMgr::GetUI("InGameHudPanel") != nullptr) { ... } // on screen?
//     panel->Close();                                        // close from the panel itself
//
// Arguments ("parameters") are a `UIParams`, a vector of std::any; a panel takes its values out
// with std::any_cast in its LateInit. Pass texts as std::string, not as string literals, so
// that the panel can read them back as one type.
//
// Depth: local z along the UI camera's view, smaller is nearer. The "System" container sits at
// z -2000 (nearest), "Default" at 2000, and Free panels directly under the camera at 0. A panel
// shown at the front of its kind lands `ZThickness` nearer than the nearest active panel of the
// same type and show option, then `Depth` nearer again.
//
// The manager is made on first use (the first Open, or the first frame of a panel) and lives
// for the whole run; its root survives scene loads and so do the panels under it.
#pragma once

#include "foundation/Immortal.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

#include <any>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dv {
class UIRoot;
class UICamera;
} // namespace dv

class UIBasePanel;

// Arguments of Open and Show.
using UIParams = std::vector<std::any>;

// What a panel asks back navigation to do with it (UIBasePanel::Prev). The numbers are fixed.
enum class PrevReturnType : int32_t {
    Not = 0,
    Hide = 1,
    None = 2,
    HideAndLastDepth = 3,
    HideEnvetReady = 4, // hide, then show the next panel once the hide has completed
    HideAndNotShow = 5,
    Close = 6,
};

class UIMgr : public Immortal<UIMgr> {
public:
    // The kind of a panel; a bit set, so masks such as System | Default can be cleared at once.
    enum class UIType : int32_t { System = 1, Default = 2, Free = 4 };
    // How a panel enters the screen.
    enum class ShowOption : int32_t {
        Next = 0,        // waits for its turn in its type list
        Immediately = 1, // shown at once (unless a System panel is on screen)
        Ignore = 2,      // shown at once and kept out of ordering and navigation
    };

    struct HidePanelData {
        dv::Ref<UIBasePanel> _Panel;
        float HideTime = 0.0f; // game time in seconds of the last hide
    };

    // The panel that is brought back to the front by shut-down.
    static const std::string strEndPanelName; // "InGameHudPanel"

    // ---- class-wide operations --------------------------------------------------------------

    // Shows the panel of `uiPath` if it is in ShowingPanels (hidden ones too), else makes it from
    // the template "UI/" + uiPath. A new copy is named `uiPath`, gets `args` as its parameters
    // and enters the manager's lists on its first frame. nullptr when there is no template or
    // the template carries no panel.
    static dv::GameObject* Open(const std::string& uiPath, UIParams args = {});
    // The object of the panel in ShowingPanels named `uiPath`; nullptr when there is none or no
    // manager exists yet (it is not made by this call).
    static dv::GameObject* GetUI(std::string_view uiPath);
    // With a panel component: its Close, true. Without one: destroys the object, false.
    static bool Close(dv::GameObject* panelObject);
    // The panel in ShowingPanels named `uiPath`: its Close, true; none: false.
    static bool Close(std::string_view uiPath);
    // One frame later, deactivates the object GetUI gives for `uiPath` (no callbacks, no change
    // to the lists). Runs on the program-wide task runner.
    static void ClosePanel(const std::string& uiPath);
    static void UIShutDown();
    static void UIShutDownExceptHUD(bool openIngameHud);
    static void ClearAll(UIType deleteType);

    // Searches by object name. The node lists are what GetComponentsInChildren gives.
    static dv::GameObject* FindElement(const std::vector<dv::Transform*>& nodes, std::string_view name);
    static dv::GameObject* FindElement(const std::vector<dv::Transform*>& nodes, std::string_view parent,
                                       std::string_view name);
    static dv::GameObject* FindElement(const std::vector<dv::Transform*>& nodes, std::string_view parent,
                                       std::string_view parent2, std::string_view name);
    // The root and everything below it, inactive objects included.
    static dv::GameObject* FindElement(dv::GameObject* root, std::string_view name);

    // 1970-01-01 00:00:00 plus `time` seconds plus 9 hours: dates are shown in
    // Korean Standard Time (UTC+9).
    static std::chrono::sys_seconds UnixTimeToDateTime(uint64_t time);

    // ---- instance operations ----------------------------------------------------------------

    void Init() override;

    dv::UIRoot* UIRoot() const;
    dv::UICamera* UICamera() const;
    int UILayer() const { return _uiLayer; }
    dv::GameObject* UIRootObject() const { return _uiRootGO.Get(); }
    dv::GameObject* UICameraObject() const { return _uiCameraGO.Get(); }
    // Enables or disables the camera that draws the UI.
    void OnCamera(bool on);

    bool isShowingEndpanel();

    void Prev(int depth);
    void SetPrev();
    void ChangeDepth(std::string_view owner, std::string_view target);
    void SetLastDepth(UIBasePanel* panel);
    void SetFirstDepth(UIBasePanel* panel);
    UIBasePanel* GetFirstUI();

    void AddUI(UIBasePanel* panel);
    // `uiType` and `showOpt` are not consulted; the panel's own settings are.
    void AddUI(UIBasePanel* panel, UIType uiType, ShowOption showOpt);
    void RemoveUI(UIBasePanel* panel);
    void Clear(UIType deleteType);

    UIBasePanel* FindInShowing(std::string_view uiPath);
    // The first / every panel of ShowingPanels of class T. Defined in UIBasePanel.h, which any
    // T derives from.
    template <class T> T* FindInShowing();
    template <class T> std::vector<T*> FindAllInShowing();
    UIBasePanel* FocusedUI();
    void RefreshUI();

    void OnShowPanel(UIBasePanel* panel);
    // Used as one-shot callbacks of the panel that is running its callbacks (UIBasePanel::current).
    void OnHidePanel();
    void OnClosePanel();
    void AddHidePanel(UIBasePanel* panel);
    float GetEndPosOfUIType(UIType uiType) const;

    void ShowToastMessagePanel(const std::string& msg);
    // The busy indicator over every panel, made on first use.
    void ShowIndicatorPanel(bool active);

    // ---- state (read by tests and the developer overlay; changed only through the calls above)

    // Panels on screen, front first. Hidden panels stay in it until navigation moves them.
    std::vector<dv::Ref<UIBasePanel>> ShowingPanels;
    // One list per type: panels waiting their turn, or held back by a System panel. Entries leave
    // only when their panel is destroyed.
    std::map<UIType, std::vector<dv::Ref<UIBasePanel>>> uiPanelDic;
    // Hidden panels, oldest hide first.
    std::vector<HidePanelData> HidePanelDatas;
    dv::Ref<dv::GameObject> uiDefaultObj;
    dv::Ref<dv::GameObject> uiSystemObj;
    dv::Ref<dv::GameObject> _IndicatorPanel;

private:
    // Shut-down's first half: popups on screen close, the rest hide (Ignore panels stay).
    void HideOrCloseShowing();
    // The end panel ("InGameHudPanel") when it is on screen.
    static UIBasePanel* EndPanel();

    void UpdateShowList();
    // Activates the panel, puts it at the front of ShowingPanels and gives it its depth.
    void AddShowingList(UIBasePanel* panel);
    // Shows waiting panels of one type list; true when one of them was shown.
    bool PromoteWaiting(UIType type, bool stopAfterNext);
    void DropDeadHideRecords();
    // Index of the first panel from `start` on that navigation may act on; -1 when none.
    int FindNavigationCandidate(size_t start) const;
    void MakeContainer(dv::Ref<dv::GameObject>& slot, const char* name, float localZ);

    dv::Ref<dv::GameObject> _uiRootGO;
    dv::Ref<dv::GameObject> _uiCameraGO;
    int _uiLayer = -1;
    bool m_setUp = false;
};

constexpr UIMgr::UIType operator|(UIMgr::UIType a, UIMgr::UIType b) {
    return static_cast<UIMgr::UIType>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr UIMgr::UIType operator&(UIMgr::UIType a, UIMgr::UIType b) {
    return static_cast<UIMgr::UIType>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}
// Whether any bit of `type` is in `mask`.
constexpr bool HasUIType(UIMgr::UIType mask, UIMgr::UIType type) {
    return (static_cast<int32_t>(mask) & static_cast<int32_t>(type)) != 0;
}
