// Start-up and the main loop of the game, apart from the command line so tests can drive them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace dv {
class GameObject;
}

namespace duskvale {

struct LaunchOptions {
    bool headless = false;           // no window and no sound; a screenshot still renders, offscreen
    int frames = 0;                  // 0: run until a quit is asked for
    uint64_t seed = 0;               // 0: from the clock
    std::optional<double> fixedStep; // seconds per frame
    std::filesystem::path dataDir;   // empty: the platform's per-user data folder
    std::string firstScene = "StartScene";

    // Presentation.
    int windowWidth = 540; // points; fitted to the display
    int windowHeight = 960;
    bool fullscreen = false;
    std::filesystem::path screenshot; // empty: none
    int screenshotFrame = 1;          // the frame (1 is the first) whose picture is saved

    // A layout to look at on its own: a screen (opened through the panel manager, as the game
    // opens it: "InGameReadyPanel") or a row or marker (put under the UI camera: "RankObject").
    // The path is the one the game uses, below "UI/"; a path under another folder of the
    // resources ("CPI_UI/CpiPanel") is taken as it is. Empty: none.
    std::string showUi;

    // Autoplay: the bot plays the user's side for `matches` matches, each ended through its end
    // panel's continue button, and the run ends after the last. Headless autoplay without a
    // fixed frame time runs at kAutoplayFrameTime, so a run is repeatable and not paced by the
    // wall clock. `report`, when set, receives the run's JSON report (MatchReport.h).
    bool autoplay = false;
    int matches = 1;
    std::filesystem::path report; // empty: none
};

// The frame time of a headless autoplay run that names none.
constexpr double kAutoplayFrameTime = 1.0 / 60.0;

// The frame after which --show-ui opens its layout: the scene has woken and run a frame.
constexpr int kShowUiFrame = 2;
// The default --at-frame with --show-ui: late enough for the layouts' entry tweens to settle.
constexpr int kShowUiScreenshotFrame = 90;

// True when a window can be shown: SDL_VIDEODRIVER names a driver that shows one, or it is
// unset and DISPLAY or WAYLAND_DISPLAY is set.
bool DisplayAvailable();

// "540x960" into its two numbers; false for anything else or sides outside 64 .. 8192.
bool ParseWindowSize(const std::string& text, int& width, int& height);

// Registers every component type the game's data may name. Safe to call more than once.
void RegisterAllComponents();

// Opens the layout at `path` (see LaunchOptions::showUi); the object shown, or nullptr (logged)
// when no layout has that path. Needs a running engine with the components registered.
dv::GameObject* ShowLayout(const std::string& path);

// Runs the game; returns the process exit code (0 on success; 1 when the first scene is
// missing, the --show-ui layout does not exist, an asked-for screenshot could not be made, an
// autoplay run could not play all its matches or its report could not be written).
int Run(const LaunchOptions& options);

} // namespace duskvale
