/*
 * Starts outside services, signs the player in and runs cross-promotion as a chain of coroutines.
 * CheckCPI starts DownloadIndex, which fills CPIInfo and hands over to CacheImages; that one
 * stores the banners as files and raises AuthDownload. OpenCPI needs that flag and a non-empty
 * CPIInfo before it starts ShowPanels, which loads each file, waits for the player's answer, then
 * empties the list and runs CPIEndCB. CPIInfo and m_panel can change while a routine waits, so the
 * routines copy or test them again.
 */
#include "services/SocialMgr.h"

#include "foundation/ResourceMgr.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Settings.h"
#include "platform/io/UrlOpener.h"
#include "platform/io/WebRequest.h"
#include "platform/render/Image.h"
#include "platform/services/PlatformServices.h"
#include "services/CpiPanel.h"
#include "ui/UIMgr.h"

#include <chrono>
#include <ctime>
#include <limits>
#include <memory>

// Static, so the value outlives a manager; Init puts it back to false for the next one.
bool SocialMgr::AuthDownload = false;

namespace {

dv::WebRequestOptions IndexOptions() {
    dv::WebRequestOptions options;
    options.maxBytes = SocialMgr::kIndexMaxBytes;
    options.connectTimeout = std::chrono::seconds(10);
    options.totalTimeout = std::chrono::seconds(30);
    return options;
}

// Serves both the network download, at normal priority, and the later read of the cached file, at
// high priority.
dv::WebRequestOptions ImageOptions(int priority) {
    dv::WebRequestOptions options;
    options.maxBytes = SocialMgr::kImageMaxBytes;
    options.connectTimeout = std::chrono::seconds(10);
    options.totalTimeout = std::chrono::seconds(60);
    options.priority = priority;
    return options;
}

// Gives 1 to 31 in the device's time zone. localtime_r fills the caller's own struct, so no static
// buffer is shared with other threads.
int LocalDayOfMonth() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_mday;
}

// Why `bytes` may not be cached or shown as a banner; empty when they may.
std::string BannerProblem(const std::string& bytes) {
    // ShowPanels runs this check before Image::Decode, so an oversized picture is refused there
    // without being decoded.
    const auto size = dv::Image::PeekSize(bytes);
    if (!size) {
        return "it is not a picture";
    }
    // Each side is judged on its own: 4096x4096 passes, 4097x10 does not, and neither does a side
    // of zero.
    if (size->width <= 0 || size->height <= 0 || size->width > SocialMgr::kMaxBannerSide ||
        size->height > SocialMgr::kMaxBannerSide) {
        return "its size " + std::to_string(size->width) + "x" + std::to_string(size->height) + " is over " +
               std::to_string(SocialMgr::kMaxBannerSide) + " pixels a side";
    }
    return {};
}

} // namespace

void SocialMgr::Init() {
    Immortal<SocialMgr>::Init();
    // m_setUp keeps a repeated Init from resetting AuthDownload in the middle of a run and from
    // registering the screens again.
    if (!IsAlive() || m_setUp) {
        return; // a duplicate, or the lookup of a manager already set up
    }
    m_setUp = true;
    AuthDownload = false;
    // The desktop's social service shows the game's own screens of what is stored locally.
    if (auto* local = dynamic_cast<dv::LocalSocialService*>(&dv::PlatformServices::Social())) {
        // The service keeps the two callbacks and may call them after this manager is gone, so
        // they hold a Ref and test it instead of capturing this.
        dv::Ref<SocialMgr> self = this;
        local->SetScreens(
            [self] {
                if (SocialMgr* mgr = self.Get()) {
                    mgr->OpenLocalScreen(kAchievementPanel, mgr->m_achievementScreen);
                }
            },
            [self] {
                if (SocialMgr* mgr = self.Get()) {
                    mgr->OpenLocalScreen(kLeaderboardPanel, mgr->m_leaderboardScreen);
                }
            });
    }
}

// `shown` is the member that remembers the screen, passed by reference so that a newly opened one
// is stored back into it.
void SocialMgr::OpenLocalScreen(const char* path, dv::Ref<dv::GameObject>& shown) {
    // A screen opened this frame is not in the manager's lists before its first frame; asking
    // twice in one frame shows the same one instead of making a second.
    if (dv::GameObject* screen = shown.Get(); screen != nullptr && !screen->IsDestroyRequested()) {
        // A panel that has not had its first frame is left to come up by itself; Show() is for one
        // that has already started.
        if (auto* panel = screen->GetComponent<UIBasePanel>(); panel != nullptr && panel->mStarted) {
            panel->Show();
        }
        return;
    }
    shown = UIMgr::Open(path);
}

// ---- the social network's SDK and the platform's social service -----------------------------

void SocialMgr::Setup() {
    // Activation is reported on both paths: at once when the SDK is running, otherwise from the
    // Init callback after another look at IsInitialized(). A failed start is logged.
    dv::SocialSdk& sdk = dv::PlatformServices::Sdk();
    if (sdk.IsInitialized()) {
        sdk.ActivateApp();
        return;
    }
    sdk.Init(
        [] {
            dv::SocialSdk& started = dv::PlatformServices::Sdk();
            if (started.IsInitialized()) {
                started.ActivateApp();
            } else {
                dv::Log::Error("social SDK: failed to initialise");
            }
        },
        [](bool gameShown) { (void)gameShown; });
}

void SocialMgr::Login() {
    dv::PlatformServices::Social().Authenticate(
        [](bool success) { dv::Log::Info(std::string("Login : ") + (success ? "true" : "false")); });
}

void SocialMgr::ShowAchievementUI() {
    dv::SocialService& social = dv::PlatformServices::Social();
    if (!social.IsAuthenticated()) {
        social.Authenticate([](bool success) {
            if (success) {
                dv::PlatformServices::Social().ShowAchievementsUI();
            }
        });
    }
    social.ShowAchievementsUI();
}

void SocialMgr::ShowLeaderboardUI() {
    dv::SocialService& social = dv::PlatformServices::Social();
    // Without a signed-in user the request becomes a sign-in first, and the leaderboard opens from
    // its callback; a refused sign-in shows nothing.
    if (social.IsAuthenticated()) {
        social.ShowLeaderboardUI();
        return;
    }
    social.Authenticate([](bool success) {
        if (success) {
            dv::PlatformServices::Social().ShowLeaderboardUI();
        }
    });
}

void SocialMgr::UnlockAchievement(const std::string& id, int32_t score) {
    (void)id;
    (void)score;
}

void SocialMgr::ReportScore(int32_t score, const std::string& id) {
    (void)score;
    (void)id;
}

// ---- cross-promotion ---------------------------------------------------------------------------

std::string SocialMgr::CacheBustingQuery() {
    // The millisecond is not padded: 45 ms past the second and a random 12 give "4512". The
    // changing tail makes it unlikely that a cache on the way answers with an old copy.
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto millisecond = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
    return std::to_string(millisecond) +
           std::to_string(dv::Random::Range(0, std::numeric_limits<int32_t>::max()));
}

CpiPanel* SocialMgr::ShownPanel() const {
    return m_panel.Get();
}

// The name is appended without a check or escaping, so callers test it with IsPlainFileName first,
// as ShowPanels does.
std::string SocialMgr::CachedFileUrl(const std::string& texName) {
    return "file:///" + dv::DataFolder(kCacheFolder).Path().string() + "/" + texName;
}

void SocialMgr::CheckCPI(const std::string& _PackageName) {
    dv::Log::Info(">>>>>>>>>>>>>>>>>>  CheckCPI");
    // Stored before the routine starts, because DownloadIndex compares it with the index after its
    // download.
    PackageName = _PackageName;
    StartRoutine(DownloadIndex(), "DownloadIndex");
}

dv::Routine SocialMgr::DownloadIndex() {
    std::string base = dv::Settings::GetString(kEndpointKey);
    if (base.empty()) {
        dv::Log::Info(std::string("CheckCPI: no cross-promotion address is set (\"") + kEndpointKey +
                      "\"); nothing is downloaded");
        // With the flag up and CPIInfo empty, OpenCPI calls back at once instead of showing a
        // panel.
        AuthDownload = true;
        co_return;
    }
    // Makes the base a folder: one ending in "duskvale" is requested as "duskvale/auth.json", not
    // "duskvaleauth.json".
    if (base.back() != '/') {
        base += '/';
    }
    auto request = dv::WebRequest::Get(base + "auth.json?" + CacheBustingQuery(), IndexOptions());
    dv::WaitForOperation download(request);
    co_await download;
    if (request->Succeeded()) {
        std::string error;
        std::optional<AuthInfo> index = AuthInfo::FromJson(request->Text(), &error);
        if (!index) {
            dv::Log::Error("CheckCPI: the index is unreadable (" + error + "); no promotions this run", this);
            co_return;
        }
        if (!index->android) {
            dv::Log::Warning("CheckCPI: the index has no \"android\" list; no promotions this run", this);
            co_return;
        }
        // An app id may occur more than once; the lists of its entries are joined in index order.
        // The optional members are tested before they are read, since a missing one is empty.
        for (const AuthPackageInfo& package : *index->android) {
            if (package.package && *package.package == PackageName && package.list) {
                CPIInfo.insert(CPIInfo.end(), package.list->begin(), package.list->end());
            }
        }
        // CacheImages raises AuthDownload itself, so this routine ends without doing so; raising
        // it here would let OpenCPI start while banners are still being fetched.
        if (!CPIInfo.empty()) {
            StartRoutine(CacheImages(), "CacheImages");
            co_return;
        }
    } else {
        dv::Log::Warning("CheckCPI: the index download failed (" + request->Error() + ")", this);
    }
    // Reached when the download failed or the index listed no promotion for this app, so there are
    // no banners to wait for.
    AuthDownload = true;
}

dv::Routine SocialMgr::CacheImages() {
    const dv::DataFolder cache(kCacheFolder);
    // By index: the list may change while a download is awaited.
    for (size_t i = 0; i < CPIInfo.size(); ++i) {
        // Written back into the list because ShowPanels finds the file by this name. An address
        // ending in "promo/a.png" gives "a.png".
        CPIInfo[i].tex_name = CPIInfo[i].CacheName();
        // A copy for use after the download, when CPIInfo[i] may no longer be the same entry or
        // exist at all.
        const std::string name = CPIInfo[i].tex_name;
        std::string why;
        // The name comes from outside and is about to become a path, so it is tested before the
        // cache is asked about it.
        if (!dv::IsPlainFileName(name, &why)) {
            dv::Log::Warning("CheckCPI: skipping the banner " + dv::QuoteForLog(CPIInfo[i].tex_path) +
                                 ": its cache name " + dv::QuoteForLog(name) + " is not a plain file name (" +
                                 why + ")",
                             this);
            continue;
        }
        // The name alone is the key: of two entries whose addresses end in "a.png", the second
        // finds the first one's file and is not fetched.
        if (cache.Exists(name)) {
            continue;
        }
        auto request = dv::WebRequest::Get(CPIInfo[i].tex_path + "?" + CacheBustingQuery(),
                                           ImageOptions(dv::WebRequest::kPriorityNormal));
        dv::WaitForOperation download(request);
        co_await download;
        if (!request->Succeeded()) {
            dv::Log::Warning("CheckCPI: the banner " + dv::QuoteForLog(name) + " was not downloaded (" +
                                 request->Error() + ")",
                             this);
            continue;
        }
        // An empty body is passed over without a log line, ahead of the picture check that would
        // log it.
        if (request->Bytes().empty()) {
            continue;
        }
        const std::string problem = BannerProblem(request->Bytes());
        if (!problem.empty()) {
            dv::Log::Warning("CheckCPI: the banner " + dv::QuoteForLog(name) + " is not cached: " + problem,
                             this);
            continue;
        }
        std::string error;
        // A failed write does not stop the loop. The entry stays in CPIInfo, and ShowPanels passes
        // over it when its file does not load.
        if (!cache.Write(name, request->Bytes(), &error)) {
            dv::Log::Error("CheckCPI: the banner " + dv::QuoteForLog(name) + " could not be cached: " + error,
                           this);
        }
    }
    // Raised after the last entry whatever became of each one, so a failed banner does not hold
    // OpenCPI back.
    AuthDownload = true;
    co_await dv::NextFrame();
}

void SocialMgr::OpenCPI(std::function<void()> _EndCB) {
    // With nothing ready to show, the caller gets its callback inside this very call, and the
    // stored day stays as it was.
    if (!AuthDownload || CPIInfo.empty()) {
        if (_EndCB) {
            _EndCB();
        }
        return;
    }
    // Put into the member before the routine starts, because ShowPanels takes it from there at its
    // end.
    CPIEndCB = std::move(_EndCB);
    dv::Settings::SetInt(kOpenCPIDayKey, LocalDayOfMonth());
    StartRoutine(ShowPanels(), "ShowPanels");
}

dv::Routine SocialMgr::ShowPanels() {
    // The panel goes under the camera of the UI root the panel manager keeps for the whole run.
    UIMgr* ui = UIMgr::instance();
    dv::GameObject* camera = ui != nullptr ? ui->UICameraObject() : nullptr;
    CpiPanel* panel = ResourceMgr::InstAndGetComponent<CpiPanel>(kPanelPath);
    // With no panel made, the loop below stops at its first entry, and the clean-up after it still
    // runs the end callback.
    if (panel == nullptr) {
        dv::Log::Error(std::string("OpenCPI: the layout ") + kPanelPath + " with its CpiPanel is missing",
                       this);
    } else {
        if (camera != nullptr) {
            panel->transform().SetParent(&camera->transform(), false);
        } else {
            dv::Log::Warning("OpenCPI: there is no UI camera; the panel stays where it was made", this);
        }
        // Set after the parent, since local values are relative to it: the panel lands on the
        // parent's origin, unscaled.
        panel->transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
        panel->transform().SetLocalScale({1.0f, 1.0f, 1.0f});
        m_panel = panel;
    }

    // A copy: the entries shown are the ones there were when the panel opened.
    const std::vector<AuthPathInfo> promotions = CPIInfo;
    for (const AuthPathInfo& promotion : promotions) {
        if (!m_panel) {
            break; // the panel is gone (never made, or destroyed from outside)
        }
        if (!dv::IsPlainFileName(promotion.tex_name)) {
            continue; // skipped, and logged, when the banners were cached
        }
        auto request = dv::WebRequest::Get(CachedFileUrl(promotion.tex_name),
                                           ImageOptions(dv::WebRequest::kPriorityHigh));
        dv::WaitForOperation download(request);
        co_await download;
        if (!request->Succeeded()) {
            continue; // never cached: the download failed or was refused
        }
        // Checked again because CacheImages does not inspect a file that was already in the
        // folder.
        std::string error = BannerProblem(request->Bytes());
        std::optional<dv::Image> image;
        if (error.empty()) {
            image = dv::Image::Decode(request->Bytes(), &error);
        }
        if (!image || image->Empty()) {
            dv::Log::Warning("OpenCPI: the cached banner " + dv::QuoteForLog(promotion.tex_name) +
                                 " does not load as a picture (" + error + "); skipped",
                             this);
            continue;
        }
        // Other code may have destroyed the panel during the download, so the reference is tested
        // again before use.
        if (!m_panel) {
            break;
        }
        // Shared with both callbacks, which the panel may keep longer than this pass of the loop
        // lasts. A click on the link counts as an answer too: it opens the store address, and the
        // next banner follows.
        auto answered = std::make_shared<bool>(false);
        const std::string store = promotion.store_path;
        m_panel->Init(
            std::make_shared<const dv::Image>(std::move(*image)),
            [answered, store] {
                dv::UrlOpener::Open(store);
                *answered = true;
            },
            [answered] { *answered = true; });
        // The routine stops with this component, so the condition may read the member.
        dv::WaitUntil answer([this, answered] { return *answered || !m_panel; });
        co_await answer;
    }

    // Until CheckCPI fills the list again, a further OpenCPI calls back at once.
    CPIInfo.clear();
    CpiPanel* open = m_panel.Get();
    if (open != nullptr) {
        dv::Destroy(&open->gameObject());
    }
    m_panel = nullptr;
    // The callback is moved to a local and the member cleared before the call, so whatever it
    // stores in CPIEndCB is not wiped afterwards.
    std::function<void()> done = std::move(CPIEndCB);
    CPIEndCB = nullptr;
    if (done) {
        done();
    }
}
