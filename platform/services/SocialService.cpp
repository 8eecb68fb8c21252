/*
 * Offline sign-in that succeeds at once, and two screens that are callbacks supplied through
 * SetScreens.
 */
#include "platform/services/SocialService.h"

#include "platform/core/Log.h"

namespace dv {

void LocalSocialService::Authenticate(AuthenticateHandler onResult) {
    // Set before the handler runs, so that it already sees IsAuthenticated() true and the user's
    // name.
    m_signedIn = true;
    Log::Info(std::string("social service (offline): signed in as ") + kLocalUserName);
    if (onResult) {
        onResult(true);
    }
}

void LocalSocialService::ShowAchievementsUI() {
    // Calling an empty std::function would throw.
    if (!m_achievements) {
        Log::Info("social service (offline): there is no achievements screen to show");
        return;
    }
    m_achievements();
}

void LocalSocialService::ShowLeaderboardUI() {
    if (!m_leaderboards) {
        Log::Info("social service (offline): there is no leaderboards screen to show");
        return;
    }
    m_leaderboards();
}

void LocalSocialService::SetScreens(std::function<void()> achievements, std::function<void()> leaderboards) {
    // Both are replaced together; an empty one removes that screen.
    m_achievements = std::move(achievements);
    m_leaderboards = std::move(leaderboards);
}

} // namespace dv
