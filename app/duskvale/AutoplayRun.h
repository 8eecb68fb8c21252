// An autoplay run: the bot plays K matches one after another while the recorder writes them down.
//
//     AutoplayRun run(engine, {.matches = 5, .seed = 7, .fixedDt = 1.0 / 60}, launch);
//     while (!run.Finished()) { engine.Frame(); run.AfterFrame(); }
//     WriteReport("report.json", run.Report());
//
// The launcher and the whole-match benchmark share it. A progress line goes to standard output
// as each match ends. A run that stops getting anywhere (no ready screen, a match that never
// ends, an end panel that never leads on) gives up with a logged reason instead of hanging.
#pragma once

#include "app/duskvale/AutoplayBot.h"
#include "app/duskvale/MatchRecorder.h"
#include "app/duskvale/MatchReport.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace dv {
class Engine;
}

namespace duskvale {

struct AutoplayRunOptions {
    int matches = 1;
    uint64_t seed = 0;             // the seed the engine was started with
    std::optional<double> fixedDt; // the fixed frame time, when there is one
    bool printProgress = true;     // one line per match on standard output
};

class AutoplayRun {
public:
    AutoplayRun(dv::Engine& engine, AutoplayRunOptions options, std::chrono::steady_clock::time_point launch);

    // Looks at the frame that just ran: records it, then lets the bot queue its next input.
    void AfterFrame();

    // Every match is done, or the run gave up.
    bool Finished() const { return Complete() || GaveUp(); }
    bool Complete() const;
    bool GaveUp() const { return !m_gaveUp.empty(); }
    const std::string& WhyGaveUp() const { return m_gaveUp; }

    // The report as of now: the matches done, the game time so far and the wall time since launch.
    RunReport Report() const;
    const MatchRecorder& Recorder() const { return m_recorder; }
    const AutoplayBot& Bot() const { return m_bot; }

private:
    void CheckProgress();

    AutoplayRunOptions m_options;
    std::chrono::steady_clock::time_point m_launch;
    MatchRecorder m_recorder;
    AutoplayBot m_bot;
    std::string m_gaveUp;
};

} // namespace duskvale
