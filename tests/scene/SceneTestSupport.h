// Shared set-up of the scene flow tests: every component the game's data names registered, as
// the launcher does, a phone-sized screen, a settings store in the world's data folder, and the
// store read back from disk.
#pragma once

#include "app/duskvale/Launcher.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Input.h"
#include "platform/io/Settings.h"
#include "platform/io/SettingsStore.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace scenetest {

// The launcher's own registration, so the tests see exactly the components the game has.
inline void RegisterAll() {
    duskvale::RegisterAllComponents();
}

// An integer as it is stored on disk in `dataDir`, read through a store of its own.
inline std::optional<int> StoredInt(const std::filesystem::path& dataDir, const std::string& key) {
    auto store = dv::SettingsStore::Open(dataDir);
    if (store == nullptr || !store->HasKey(key)) {
        return std::nullopt;
    }
    return store->GetInt(key, 0);
}

inline std::string StoredString(const std::filesystem::path& dataDir, const std::string& key) {
    auto store = dv::SettingsStore::Open(dataDir);
    return store != nullptr ? store->GetString(key, "") : std::string();
}

class SceneFixture : public ::testing::Test {
protected:
    SceneFixture() {
        RegisterAll();
        dv::Screen::SetSize(540, 960);
        dv::AudioSystem::Start(true);
        store = dv::SettingsStore::Open(world.DataDir());
        dv::Settings::Use(store.get());
    }
    ~SceneFixture() override {
        dv::Settings::Use(nullptr);
        dv::AudioSystem::Stop();
    }

    // Closes the store (what the game would leave on disk) and opens it again.
    void ReopenStore() {
        dv::Settings::Use(nullptr);
        store.reset();
        store = dv::SettingsStore::Open(world.DataDir());
        dv::Settings::Use(store.get());
    }

    dvtest::TestWorld world;
    std::unique_ptr<dv::SettingsStore> store;
};

} // namespace scenetest
