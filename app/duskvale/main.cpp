// The launcher: sets up the engine, the stored settings and the first scene, then runs frames.
//
//   duskvale [--headless] [--frames N] [--seed S] [--fixed-dt SEC] [--data-dir DIR]
//            [--scene NAME] [--window WxH] [--fullscreen] [--screenshot FILE.png --at-frame N]
//            [--show-ui PATH] [--autoplay [--matches K] [--report FILE]]
//
// Without --headless the game opens a window when there is a display and runs headless
// otherwise. --screenshot renders offscreen when there is no display (SDL's offscreen driver,
// Mesa through EGL), saves the picture of frame N and ends the run there unless --frames asks
// for more. The log goes to standard error. Quitting (the frame count reached, a quit request,
// closing the window, SIGINT or SIGTERM) delivers the quit notices and flushes the stored
// settings.
//
// --show-ui PATH opens one layout over the city (GameScene_1 unless --scene names another) after
// the first frames, for looking at it alone: `--screenshot ready.png --show-ui InGameReadyPanel`.
// Its screenshot defaults to frame 90, when the layouts' entry tweens have settled.
//
// --autoplay lets the bot play the user's side: K matches (default 1) one after another, each
// ended through its end panel's continue button; a line per match on standard output as it ends,
// a summary at the end, and the JSON report in FILE with --report. Headless autoplay runs at a
// fixed 1/60 s unless --fixed-dt names another step. With --screenshot the picture of frame N is
// taken along the way and the run still plays all its matches (unless --frames ends it first):
//   duskvale --headless --autoplay --matches 10 --seed 7 --report run.json
#include "app/duskvale/Launcher.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// CLI11 lets NaN through a range check and reads "-1" or too many digits as 2^64 - 1.
std::string FiniteNumber(const std::string& text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value)
               ? std::string()
               : "expected a number, got " + text;
}
std::string WholeSeed(const std::string& text) {
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size()
               ? std::string()
               : "expected a whole number from 0 to 18446744073709551615, got " + text;
}

} // namespace

int main(int argc, char** argv) {
    duskvale::LaunchOptions options;
    CLI::App app{"Duskvale: lead a zombie crowd through the city"};
    app.add_flag("--headless", options.headless, "run without a window or sound");
    app.add_option("--frames", options.frames, "quit after this many frames (0 runs until asked to quit)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--seed", options.seed, "seed of the random generator (0 picks one from the clock)")
        ->check(WholeSeed, "SEED");
    app.add_option("--fixed-dt", options.fixedStep, "seconds per frame, for repeatable runs")
        ->check(FiniteNumber, "SEC")
        ->check(CLI::Range(0.0001, 1.0 / 3.0));
    app.add_option("--data-dir", options.dataDir,
                   "folder for the stored settings (default: the per-user data folder)");
    auto* scene =
        app.add_option("--scene", options.firstScene, "the scene to start in")->capture_default_str();
    std::string windowSize;
    app.add_option("--window", windowSize,
                   "window size in points, WxH (default 540x960, fitted to the display)")
        ->check(
            [](const std::string& text) {
                int w = 0;
                int h = 0;
                return duskvale::ParseWindowSize(text, w, h) ? std::string()
                                                             : "expected WxH, each side 64 to 8192";
            },
            "WxH");
    app.add_flag("--fullscreen", options.fullscreen, "start in full screen (F11 switches)");
    auto* screenshot =
        app.add_option("--screenshot", options.screenshot, "save a PNG of the frame given by --at-frame");
    auto* atFrame = app.add_option("--at-frame", options.screenshotFrame,
                                   "the frame to save with --screenshot (1 is the first)")
                        ->check(CLI::PositiveNumber)
                        ->needs(screenshot);
    app.add_option("--show-ui", options.showUi,
                   "open this layout over the city (a path below UI/, or CPI_UI/CpiPanel) to look at it");
    auto* autoplay = app.add_flag("--autoplay", options.autoplay,
                                  "the bot plays the user's side (taps and drags like a finger)");
    app.add_option("--matches", options.matches, "with --autoplay: matches to play, one after another")
        ->check(CLI::Range(1, 1000000))
        ->needs(autoplay);
    app.add_option("--report", options.report, "with --autoplay: write the run's JSON report to this file")
        ->needs(autoplay);
    try {
        app.parse(argc, argv);
        if (!options.showUi.empty()) {
            if (scene->count() == 0) {
                options.firstScene = "GameScene_1";
            }
            if (atFrame->count() == 0) {
                options.screenshotFrame = duskvale::kShowUiScreenshotFrame;
            }
        }
        if (!windowSize.empty()) {
            duskvale::ParseWindowSize(windowSize, options.windowWidth, options.windowHeight);
        }
        if (!options.screenshot.empty() && options.frames != 0 && options.frames < options.screenshotFrame) {
            throw CLI::ValidationError("--frames", "the run would end before the --at-frame frame");
        }
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    return duskvale::Run(options);
}
