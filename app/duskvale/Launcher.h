// Start-up and the main loop of the game, apart from the command line so tests can drive them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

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
};

// True when a window can be shown: SDL_VIDEODRIVER names a driver that shows one, or it is
// unset and DISPLAY or WAYLAND_DISPLAY is set.
bool DisplayAvailable();

// "540x960" into its two numbers; false for anything else or sides outside 64 .. 8192.
bool ParseWindowSize(const std::string& text, int& width, int& height);

// Registers every component type the game's data may name. Safe to call more than once.
void RegisterAllComponents();

// Runs the game; returns the process exit code (0 on success; 1 when the first scene is
// missing or an asked-for screenshot could not be made).
int Run(const LaunchOptions& options);

} // namespace duskvale
