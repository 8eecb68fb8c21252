// Application-wide state: pause / resume / quit notices, the graphics quality level, the data
// folder and the platform name.
#pragma once

#include <filesystem>
#include <string>

namespace dv {

namespace Application {

// Graphics quality, 0 (fastest) to 5 (finest). The renderer reads it; headless runs keep it.
constexpr int kQualityLevelCount = 6;
int QualityLevel();
void SetQualityLevel(int level);

// The per-user folder where settings, downloads and logs are kept.
const std::filesystem::path& DataPath();
void SetDataPath(std::filesystem::path path);
// The platform's usual per-user data folder for the game ($XDG_DATA_HOME/duskvale or
// ~/.local/share/duskvale on Linux).
std::filesystem::path DefaultDataPath();

bool IsPaused();
bool IsQuitting();
// Asks the launcher's main loop to end after the current frame.
void RequestQuit();
bool QuitRequested();

// Used by the engine when it delivers the notices; game code reads the flags above.
void SetPausedFlag(bool paused);
void SetQuittingFlag(bool quitting);
void ResetForTests();

} // namespace Application

} // namespace dv
