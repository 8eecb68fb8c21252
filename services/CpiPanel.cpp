/*
 * Shows one banner at a time and passes the panel's clicks on to two stored callbacks. Init can be
 * called again for the next banner: it swaps picture and callbacks, while the listeners that Start
 * adds look the callbacks up at each click.
 */
#include "services/CpiPanel.h"

#include "platform/core/Log.h"
#include "platform/render/Image.h"
#include "platform/ui/UIEventListener.h"
#include "platform/ui/UITexture.h"

void CpiPanel::Init(std::shared_ptr<const dv::Image> tex, std::function<void()> _LinkClickCB,
                    std::function<void()> _EndCB) {
    // Stored before the widget is looked up, so the buttons still answer when the layout has no
    // picture widget.
    LinkClickCB = std::move(_LinkClickCB);
    EndCB = std::move(_EndCB);
    auto* texture = Find<dv::UITexture>("CpiTex");
    if (texture == nullptr) {
        dv::Log::Error("CpiPanel: the layout has no \"CpiTex\" texture widget; the banner is not shown",
                       this);
        return;
    }
    texture->SetImage(std::move(tex));
}

void CpiPanel::Start() {
    UIBasePanel::Start();
    // The callbacks are read at click time: Init may come before or after this first frame.
    for (const char* name : {"Back", "CpiTex", "CloseButton"}) {
        if (dv::GameObject* control = Find(&gameObject(), name)) {
            dv::UIEventListener::Get(*control).onClick.Add([this] {
                // An empty callback is allowed, and the click then does nothing. The panel does
                // not close itself here; that is left to whoever set the callback.
                if (EndCB) {
                    EndCB();
                }
            });
        } else {
            dv::Log::Warning(std::string("CpiPanel: the layout has no \"") + name + "\"", this);
        }
    }
    if (dv::GameObject* link = Find(&gameObject(), "LinkButton")) {
        dv::UIEventListener::Get(*link).onClick.Add([this] {
            if (LinkClickCB) {
                LinkClickCB();
            }
        });
    } else {
        dv::Log::Warning("CpiPanel: the layout has no \"LinkButton\"", this);
    }
}
