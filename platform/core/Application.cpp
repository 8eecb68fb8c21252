/*
 * Holds application-wide state in file-local globals, without locking. The pause and quitting
 * setters only store a flag; the engine runs the components' hooks. A quit request is a separate
 * flag and does not set the quitting one.
 */
#include "platform/core/Application.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cstdlib>

namespace dv::Application {

namespace {
int g_quality = 3;
std::filesystem::path g_dataPath;
bool g_paused = false;
bool g_quitting = false;
bool g_quitRequested = false;
} // namespace

int QualityLevel() { return g_quality; }

void SetQualityLevel(int level) {
    // Levels run from 0 to 5: 9 becomes 5 and -2 becomes 0, each with a warning.
    int clamped = std::clamp(level, 0, kQualityLevelCount - 1);
    if (clamped != level) {
        Log::Warning("quality level " + std::to_string(level) + " is out of range; using " +
                     std::to_string(clamped));
    }
    g_quality = clamped;
}

std::filesystem::path DefaultDataPath() {
    // An empty variable counts as unset, or the result would be a relative path.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        return std::filesystem::path(xdg) / "duskvale";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "duskvale";
    }
    return std::filesystem::current_path() / "duskvale-data";
}

const std::filesystem::path& DataPath() {
    // Empty means not resolved yet, so setting an empty path brings the default back on the next
    // call.
    if (g_dataPath.empty()) {
        g_dataPath = DefaultDataPath();
    }
    return g_dataPath;
}

void SetDataPath(std::filesystem::path path) { g_dataPath = std::move(path); }

bool IsPaused() { return g_paused; }
bool IsQuitting() { return g_quitting; }
void RequestQuit() { g_quitRequested = true; }
bool QuitRequested() { return g_quitRequested; }
void SetPausedFlag(bool paused) { g_paused = paused; }
void SetQuittingFlag(bool quitting) { g_quitting = quitting; }

void ResetForTests() {
    g_quality = 3;
    g_paused = false;
    g_quitting = false;
    g_quitRequested = false;
}

} // namespace dv::Application
