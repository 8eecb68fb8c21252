// The game's door to outside services: the social network's SDK (started once per run by
// Setup), the platform's social service (sign-in, achievements, leaderboards) and the
// cross-promotion panel.
//
// Cross-promotion, in three routines on this component:
//   1. CheckCPI downloads the index "auth.json" from the address in the stored setting
//      "CPIEndpoint" (an https base such as "https://promo.example.org/duskvale/"; empty, the
//      default, downloads nothing) and keeps the promotions listed for PackageName in CPIInfo;
//   2. their banners are cached as files of the folder "CPI_Cache" in the data folder, named
//      after the last "/"-segment of their address; a file already there is never fetched
//      again;
//   3. OpenCPI shows the cached banners one after another in CpiPanel, then calls back.
//
// Everything the index names is outside input. Downloads are https only, with certificate and
// host checks, time-outs and caps (index 1 MB, image 8 MB; WebRequest). A cache name that is
// not a plain file name skips its entry, and a download that is not a picture (or one over
// kMaxBannerSide pixels a side) is not cached; both are logged. Store addresses open only when
// they are https or the store's own scheme (UrlOpener).
#pragma once

#include "foundation/Immortal.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "services/AuthInfo.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CpiPanel;

class SocialMgr : public Immortal<SocialMgr> {
public:
    static constexpr const char* kOpenCPIDayKey = "OpenCPI_Day";
    static constexpr const char* kEndpointKey = "CPIEndpoint";
    static constexpr const char* kCacheFolder = "CPI_Cache";
    static constexpr const char* kPanelPath = "CPI_UI/CpiPanel";
    static constexpr const char* kAchievementPanel = "AchievementPanel";
    static constexpr const char* kLeaderboardPanel = "LeaderboardPanel";
    static constexpr std::size_t kIndexMaxBytes = 1024u * 1024u;
    static constexpr std::size_t kImageMaxBytes = 8u * 1024u * 1024u;
    static constexpr int kMaxBannerSide = 4096;

    std::string PackageName;
    // True once the index download has finished (successfully or not) and, when there were
    // promotions, every banner was handled. False again when a manager is made (a new run).
    static bool AuthDownload;
    std::vector<AuthPathInfo> CPIInfo;
    std::function<void()> CPIEndCB;

    void Init() override;

    // Starts the social network's SDK, or reports the activation when it is already started.
    void Setup();
    // Signs the local user in; the result goes to the log.
    void Login();
    void ShowAchievementUI();
    void ShowLeaderboardUI();
    // No effect: the game reports no achievements or scores.
    void UnlockAchievement(const std::string& id, int32_t score);
    void ReportScore(int32_t score, const std::string& id);

    void CheckCPI(const std::string& _PackageName);
    void OpenCPI(std::function<void()> _EndCB);

    // The panel on screen while OpenCPI runs; nullptr otherwise.
    CpiPanel* ShownPanel() const;
    // "file:///" + the cache folder + "/" + name: where the panel loads a cached banner from.
    static std::string CachedFileUrl(const std::string& texName);
    // The cache-busting tail of a download address: the current UTC millisecond (0 to 999) and
    // a random integer from 0 up to but not including 2147483647, with nothing between them.
    static std::string CacheBustingQuery();

private:
    // In these routines every awaited object is a named local: GCC 12 destroys the temporaries
    // of a co_await expression twice (its bug 100611), which frees what they hold too early.
    dv::Routine DownloadIndex();
    dv::Routine CacheImages();
    dv::Routine ShowPanels();
    void OpenLocalScreen(const char* path, dv::Ref<dv::GameObject>& shown);

    dv::Ref<CpiPanel> m_panel;
    dv::Ref<dv::GameObject> m_achievementScreen;
    dv::Ref<dv::GameObject> m_leaderboardScreen;
    bool m_setUp = false;
};
