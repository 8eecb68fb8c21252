#include "platform/io/Settings.h"

#include "platform/core/Log.h"
#include "platform/io/SettingsStore.h"

#include <memory>

namespace dv {

namespace {

struct FacadeState {
    // Not owned; the store's destructor calls Use(nullptr) if it is still installed, so this does
    // not dangle.
    SettingsStore* installed = nullptr;
    std::unique_ptr<SettingsStore> memoryOnly; // made on first use without a store
    bool warned = false;
};

FacadeState& State() {
    // Built on the first call, so it is ready even for code that runs during static
    // initialization.
    static FacadeState state;
    return state;
}

SettingsStore& Target() {
    FacadeState& state = State();
    if (state.installed != nullptr) {
        return *state.installed;
    }
    if (!state.warned) {
        state.warned = true;
        Log::Warning(
            "Settings: no settings store is installed; values are kept in memory only and will not be "
            "saved");
    }
    if (!state.memoryOnly) {
        state.memoryOnly = SettingsStore::OpenInMemory();
    }
    return *state.memoryOnly;
}

} // namespace

void Settings::Use(SettingsStore* store) {
    FacadeState& state = State();
    state.installed = store;
    if (state.memoryOnly && state.memoryOnly->KeyCount() > 0) {
        Log::Warning("Settings: " + std::to_string(state.memoryOnly->KeyCount()) +
                     " value(s) kept in memory while no settings store was installed are dropped");
    }
    state.memoryOnly.reset();
    state.warned = false; // the next stretch without a store warns again
}

SettingsStore* Settings::Current() {
    return State().installed;
}

int Settings::GetInt(std::string_view key, int def) {
    return Target().GetInt(key, def);
}
float Settings::GetFloat(std::string_view key, float def) {
    return Target().GetFloat(key, def);
}
std::string Settings::GetString(std::string_view key, std::string_view def) {
    return Target().GetString(key, def);
}
void Settings::SetInt(std::string_view key, int value) {
    Target().SetInt(key, value);
}
void Settings::SetFloat(std::string_view key, float value) {
    Target().SetFloat(key, value);
}
void Settings::SetString(std::string_view key, std::string_view value) {
    Target().SetString(key, value);
}
bool Settings::HasKey(std::string_view key) {
    return Target().HasKey(key);
}
void Settings::DeleteKey(std::string_view key) {
    Target().DeleteKey(key);
}
void Settings::DeleteAll() {
    Target().DeleteAll();
}

bool Settings::Save() {
    SettingsStore& target = Target();
    return State().installed != nullptr && target.Flush();
}

} // namespace dv
