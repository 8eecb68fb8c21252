// The program-wide stored settings: static calls that go to the store the engine installed.
//
// The engine opens a SettingsStore at start-up, installs it with Use() and flushes it when the
// game quits; game code only ever calls these functions. Until a store is installed (or after
// it is removed) values live in a memory-only store that is never saved, and the first call
// logs one warning saying so. The facade does not own the store; a store that is destroyed
// while installed removes itself.
//
// Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace dv {

class SettingsStore;

class Settings {
public:
    // Installs `store` (null removes the current one). Values in the memory-only store are
    // dropped with a warning rather than merged into the new store, so defaults written by early
    // code can never overwrite what the player has saved.
    static void Use(SettingsStore* store);
    static SettingsStore* Current();

    static int GetInt(std::string_view key, int def = 0);
    static float GetFloat(std::string_view key, float def = 0.0f);
    static std::string GetString(std::string_view key, std::string_view def = {});
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Flushes the installed store. False when the flush failed, or when no store is installed
    // (nothing can reach storage then).
    static bool Save();
};

} // namespace dv
