#include "platform/services/SocialSdk.h"

#include "platform/core/Log.h"

namespace dv {

void LocalSocialSdk::Init(InitCompleteHandler onInitComplete, HideGameHandler onHideGame) {
    (void)onHideGame; // nothing is ever shown over the game here
    m_initialized = true;
    Log::Info("social SDK (offline): initialised locally");
    if (onInitComplete) {
        onInitComplete();
    }
}

void LocalSocialSdk::ActivateApp() {
    ++m_activations;
    Log::Info("social SDK (offline): app activation noted, nothing is sent");
}

} // namespace dv
