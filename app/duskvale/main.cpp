// The launcher: sets up the engine, the stored settings and the first scene, then runs frames.
//
//   duskvale --headless --frames N [--seed S] [--fixed-dt SEC] [--data-dir DIR]
//
// The log goes to standard error. Quitting (the frame count reached, a quit request, SIGINT or
// SIGTERM) delivers the quit notices and flushes the stored settings.
#include "app/duskvale/Launcher.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    duskvale::LaunchOptions options;
    CLI::App app{"Duskvale: lead a zombie crowd through the city"};
    app.add_flag("--headless", options.headless, "run without a window or sound");
    app.add_option("--frames", options.frames, "quit after this many frames (0 runs until asked to quit)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--seed", options.seed, "seed of the random generator (0 picks one from the clock)");
    app.add_option("--fixed-dt", options.fixedStep, "seconds per frame, for repeatable runs")
        ->check(CLI::Range(0.0001, 1.0 / 3.0));
    app.add_option("--data-dir", options.dataDir, "folder for the stored settings (default: the per-user data folder)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    return duskvale::Run(options);
}
