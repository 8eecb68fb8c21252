// The platform's social service, as the game sees it: a signed-in flag, signing the local user
// in with a true/false result, and the achievements and leaderboards screens.
//
// `LocalSocialService` is the desktop's: it works offline, signs in the local user at once, and
// shows the screens the game gives it (SetScreens: the game's own panels showing what is stored
// locally). A phone build installs its own with PlatformServices::UseSocial.
#pragma once

#include <functional>
#include <string>

namespace dv {

class SocialService {
public:
    using AuthenticateHandler = std::function<void(bool success)>;

    virtual ~SocialService() = default;
    virtual bool IsAuthenticated() const = 0;
    // The handler runs once with the result.
    virtual void Authenticate(AuthenticateHandler onResult) = 0;
    virtual void ShowAchievementsUI() = 0;
    virtual void ShowLeaderboardUI() = 0;
    // The signed-in user's display name; empty while nobody is signed in.
    virtual std::string UserName() const = 0;
};

class LocalSocialService final : public SocialService {
public:
    static constexpr const char* kLocalUserName = "Local Player";

    bool IsAuthenticated() const override { return m_signedIn; }
    void Authenticate(AuthenticateHandler onResult) override;
    void ShowAchievementsUI() override;
    void ShowLeaderboardUI() override;
    std::string UserName() const override { return m_signedIn ? kLocalUserName : ""; }

    // What the two screens show; empty ones log that there is nothing to show.
    void SetScreens(std::function<void()> achievements, std::function<void()> leaderboards);

private:
    bool m_signedIn = false;
    std::function<void()> m_achievements;
    std::function<void()> m_leaderboards;
};

} // namespace dv
