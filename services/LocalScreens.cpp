/*
 * Small helpers that wire closing controls, fill labels and read the profile, each tolerating a
 * missing control, label or manager.
 */
#include "services/LocalScreens.h"

#include "data/UserDataMgr.h"
#include "platform/core/Log.h"
#include "platform/ui/UIEventListener.h"
#include "platform/ui/UILabel.h"

namespace localscreens {

void HookClose(UIBasePanel& panel) {
    for (const char* name : {"Window/CloseButton", "Back"}) {
        if (dv::GameObject* control = UIBasePanel::Find(&panel.gameObject(), name)) {
            // The listener holds a Ref and tests it at click time, so a click after the panel is
            // gone does nothing.
            dv::Ref<UIBasePanel> self = &panel;
            dv::UIEventListener::Get(*control).onClick.Add([self] {
                if (UIBasePanel* open = self.Get()) {
                    open->Close();
                }
            });
        }
    }
}

void SetLabel(UIBasePanel& panel, const char* name, const std::string& text) {
    if (auto* label = panel.Find<dv::UILabel>(name)) {
        label->text = text;
    } else {
        dv::Log::Warning(std::string("the layout has no label \"") + name + "\"", &panel);
    }
}

const UserDataInfo& Profile() {
    // Static, so the returned reference stays valid after the call when there is no manager.
    static const UserDataInfo kEmpty;
    UserDataMgr* data = UserDataMgr::instance();
    return data != nullptr ? data->MyUserDataInfo : kEmpty;
}

} // namespace localscreens
