/*
 * Runs a set number of matches frame by frame and stops when they are done or when nothing moves
 * on. The recorder looks at the finished frame first; its match list and phase time then decide
 * whether the run is complete or stuck, and only a run that goes on lets the bot queue input. A
 * non-empty reason string is what marks a run as given up.
 */
#include "app/duskvale/AutoplayRun.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

#include <cstdio>

namespace duskvale {

namespace {
// Game seconds after which a phase that should have moved on counts as stuck. A match lasts
// 120 s; the screens between matches wait a few seconds for the bot at most.
constexpr double kLaunchLimit = 300.0;
constexpr double kScreenLimit = 60.0;
constexpr double kMatchLimit = 180.0;
} // namespace

AutoplayRun::AutoplayRun(dv::Engine& engine, AutoplayRunOptions options,
                         std::chrono::steady_clock::time_point launch)
    : m_options(options), m_launch(launch), m_recorder(launch), m_bot(engine, options.seed) {}

bool AutoplayRun::Complete() const {
    return static_cast<int>(m_recorder.Matches().size()) >= m_options.matches;
}

void AutoplayRun::AfterFrame() {
    if (Finished()) {
        return;
    }
    m_recorder.AfterFrame();
    if (const MatchRecord* ended = m_recorder.JustEnded(); ended != nullptr && m_options.printProgress) {
        std::printf("%s\n", ProgressLine(*ended, m_options.matches).c_str());
        std::fflush(stdout);
    }
    // After the last match neither the time limits nor the bot act any more, so its end panel
    // stays untouched.
    if (Complete()) {
        return;
    }
    CheckProgress();
    if (!GaveUp()) {
        m_bot.AfterFrame();
    }
}

void AutoplayRun::CheckProgress() {
    const double stuck = m_recorder.SecondsInPhase();
    // Until the first ready screen the whole game time is held against the launch limit. After
    // that the time in the present phase counts, with 180 s for a match and 60 s for anything
    // between.
    if (!m_recorder.SawReadyScreen()) {
        if (dv::Time::GameTime() > kLaunchLimit) {
            m_gaveUp =
                "no ready screen after " + std::to_string(static_cast<int>(kLaunchLimit)) + " s of game time";
        }
    } else if (m_recorder.MatchRunning() ? stuck > kMatchLimit : stuck > kScreenLimit) {
        m_gaveUp = std::string(m_recorder.MatchRunning() ? "a match" : "a screen between matches") +
                   " did not move on for " + std::to_string(static_cast<int>(stuck)) + " s of game time";
    }
    if (GaveUp()) {
        dv::Log::Error("autoplay: " + m_gaveUp + "; stopping after " +
                       std::to_string(m_recorder.Matches().size()) + " of " +
                       std::to_string(m_options.matches) + " matches");
    }
}

RunReport AutoplayRun::Report() const {
    RunReport report;
    report.seed = m_options.seed;
    report.fixedDt = m_options.fixedDt;
    report.startup = m_recorder.Startup();
    report.matches = m_recorder.Matches();
    report.simulatedSeconds = dv::Time::GameTime();
    report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_launch).count();
    return report;
}

} // namespace duskvale
