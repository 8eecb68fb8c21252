// The social network's SDK, as the game sees it: an initialised flag, initialisation with a
// completion handler (and one for the SDK hiding or showing the game), and the report that the
// app was activated.
//
// `LocalSocialSdk` is the desktop's: it works offline, initialises at once and logs what it
// would report. A phone build installs its own with PlatformServices::UseSdk.
#pragma once

#include <functional>

namespace dv {

class SocialSdk {
public:
    using InitCompleteHandler = std::function<void()>;
    // true: the game is shown again; false: the SDK hides it behind its own screen.
    using HideGameHandler = std::function<void(bool gameShown)>;

    virtual ~SocialSdk() = default;
    virtual bool IsInitialized() const = 0;
    // Starts the SDK; `onInitComplete` runs once it has finished, successfully or not (ask
    // IsInitialized() then).
    virtual void Init(InitCompleteHandler onInitComplete, HideGameHandler onHideGame) = 0;
    // Tells the SDK the app was launched or brought back.
    virtual void ActivateApp() = 0;
};

class LocalSocialSdk final : public SocialSdk {
public:
    bool IsInitialized() const override { return m_initialized; }
    void Init(InitCompleteHandler onInitComplete, HideGameHandler onHideGame) override;
    void ActivateApp() override;
    int ActivationCount() const { return m_activations; }

private:
    bool m_initialized = false;
    int m_activations = 0;
};

} // namespace dv
