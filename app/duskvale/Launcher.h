// Start-up and the main loop of the game, apart from the command line so tests can drive them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace duskvale {

struct LaunchOptions {
    bool headless = false;
    int frames = 0;                  // 0: run until a quit is asked for
    uint64_t seed = 0;               // 0: from the clock
    std::optional<double> fixedStep; // seconds per frame
    std::filesystem::path dataDir;   // empty: the platform's per-user data folder
    std::string firstScene = "StartScene";
};

// Registers every component type the game's data may name. Safe to call more than once.
void RegisterAllComponents();

// Runs the game; returns the process exit code.
int Run(const LaunchOptions& options);

} // namespace duskvale
