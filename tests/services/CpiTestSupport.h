// A game world for the cross-promotion tests: the shipped UI root, promotion panel and screens,
// the components registered, downloads trusting the local test server, and a recorded opener of
// addresses.
#pragma once

#include "data/DataComponents.h"
#include "foundation/FoundationComponents.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Settings.h"
#include "platform/io/SettingsStore.h"
#include "platform/io/UrlOpener.h"
#include "platform/io/WebRequest.h"
#include "platform/render/Image.h"
#include "platform/ui/UIComponents.h"
#include "platform/world/WorldComponents.h"
#include "services/ServicesComponents.h"
#include "services/SocialMgr.h"
#include "tests/services/HttpsTestServer.h"
#include "tests/support/ResourceFolder.h"
#include "tests/support/TestWorld.h"
#include "ui/GameUIComponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace servicestest {

constexpr const char* kPackage = "org.duskvale.game";

inline std::string ReadShipped(const std::string& relative) {
    std::ifstream in(std::string(DV_DEFAULT_RESOURCES_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The bytes of a PNG of this size.
inline std::string Png(int width, int height) {
    dvtest::TempDir dir;
    dv::Image image(width, height, dv::PixelFormat::RGBA8);
    const auto file = dir.Path() / "p.png";
    image.WritePng(file);
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One promotion entry of an index.
inline std::string Entry(const std::string& texPath,
                         const std::string& storePath = "https://store.example.org/x",
                         const std::string& texName = "ignored.png") {
    return "{\"tex_path\": \"" + texPath + "\", \"store_path\": \"" + storePath + "\", \"tex_name\": \"" +
           texName + "\"}";
}

// An index listing `entries` for the game's package.
inline std::string Index(const std::vector<std::string>& entries, const std::string& package = kPackage) {
    std::string list;
    for (const std::string& entry : entries) {
        list += (list.empty() ? "" : ", ") + entry;
    }
    return "{\"android\": [{\"package\": \"" + package + "\", \"list\": [" + list + "]}], \"ios\": []}";
}

class CpiWorld {
public:
    explicit CpiWorld(HttpsTestServer& server) : server(server) {
        RegisterFoundationComponents();
        RegisterDataComponents();
        dv::RegisterWorldComponents();
        dv::RegisterUIComponents();
        RegisterGameUIComponents();
        RegisterServicesComponents();
        for (const char* file : {"UI/UIRoot.prefab", "CPI_UI/CpiPanel.prefab", "UI/AchievementPanel.prefab",
                                 "UI/LeaderboardPanel.prefab", "UI/Atlas.json", "UI/Atlas_image.png",
                                 "Fonts/NanumGothicBold.ttf"}) {
            res.Write(file, ReadShipped(file));
        }
        // Stored settings of this world only.
        dv::Settings::Use(store.get());
        dv::WebRequest::SetTrustedCertificates(server.CertificateFile());
        dv::Settings::SetString(SocialMgr::kEndpointKey, server.Url("/promo/"));
        dv::UrlOpener::SetHandler([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        mgr = SocialMgr::instance();
    }
    ~CpiWorld() {
        dv::UrlOpener::SetHandler({});
        dv::WebRequest::SetTrustedCertificates({});
        dv::Settings::Use(nullptr);
    }

    // Runs frames, in real time too (downloads take it), until `done` holds; false after 15 s.
    bool StepUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            world.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The index download (and the banners) are done: AuthDownload is set, or the routine ended
    // on an unreadable index and logged why.
    bool StepUntilDownloaded() {
        return StepUntil([this] {
            return SocialMgr::AuthDownload ||
                   (dv::WebRequest::InFlightCount() == 0 &&
                    (world.log().CountContaining(dv::LogLevel::Error, "CheckCPI") > 0 ||
                     world.log().CountContaining(dv::LogLevel::Warning, "CheckCPI: the index has no") > 0));
        });
    }

    // A tap at a point of the UI layer (units from the screen centre, 1280 high).
    void TapUi(float x, float y) {
        const float scale = static_cast<float>(960) / 1280.0f;
        world.input().Tap(dv::Vector2(270.0f + x * scale, 480.0f + y * scale));
        world.Step(3);
    }

    // A tap on the child at `path` below `root`, a panel at the screen centre.
    void TapOn(const dv::GameObject& root, const std::string& path) {
        dv::Transform* node = root.transform().Find(path);
        ASSERT_NE(node, nullptr) << path;
        dv::Vector3 at;
        for (dv::Transform* t = node; t != &root.transform(); t = t->Parent()) {
            at = at + t->LocalPosition();
        }
        TapUi(at.x, at.y);
    }

    // Every file below the data folder, relative to it.
    std::vector<std::string> DataFiles() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(world.DataDir())) {
            if (entry.is_regular_file()) {
                out.push_back(std::filesystem::relative(entry.path(), world.DataDir()).string());
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    HttpsTestServer& server;
    dvtest::TestWorld world;
    std::unique_ptr<dv::SettingsStore> store = dv::SettingsStore::OpenInMemory();
    dvtest::ResourceFolder res;
    SocialMgr* mgr = nullptr;
    std::vector<std::string> opened;
};

} // namespace servicestest
