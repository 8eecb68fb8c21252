// Watches the running game after every frame and writes down what each match did (MatchReport.h).
//
// It reads the game's state and changes nothing. The moments it notes:
//   first ready screen  the match registry is ready and "InGameReadyPanel" is on screen
//   match start         the registry's GameStart turns true (the profile has counted the match)
//   match end           GameStart turns false: ending, frames, time, ranking, counters
//   match done          the registry is ready again after an end (the end panel's continue
//                       button led to a new ready screen): the profile after the award
// A match counts once it is done, so each record holds the experience its end panel gave.
#pragma once

#include "app/duskvale/MatchReport.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

class Unit;

namespace duskvale {

// The leaders in the result panel's order: by crowd size, largest first. The same sort over the
// same list as the panel's, so leaders of equal size come out in the panel's order too.
std::vector<Unit*> RankedLeaders(const std::vector<Unit*>& leaders);

class MatchRecorder {
public:
    // `launch` is when the run started, for the wall-clock figures.
    explicit MatchRecorder(std::chrono::steady_clock::time_point launch);

    void AfterFrame();

    bool SawReadyScreen() const { return m_sawReady; }
    bool MatchRunning() const { return m_phase == Phase::Running; }
    // Matches done so far, in order.
    const std::vector<MatchRecord>& Matches() const { return m_done; }
    // The match that ended on the last frame looked at, if one did: all but the profile after
    // its award, which the end panel gives afterwards.
    const MatchRecord* JustEnded() const { return m_justEnded ? &m_current : nullptr; }
    // The match that was done on the last frame looked at, if one was.
    const MatchRecord* JustDone() const { return m_justDone ? &m_done.back() : nullptr; }
    const StartupRecord& Startup() const { return m_startup; }
    // Frames and game time since the last change of phase, to notice a game that hangs.
    double SecondsInPhase() const;

private:
    enum class Phase : uint8_t { Launching, Ready, Running, Ended };

    void BeginMatch();
    void EndMatch();
    void FinishMatch();

    std::chrono::steady_clock::time_point m_launch;
    Phase m_phase = Phase::Launching;
    double m_phaseSince = 0.0;
    bool m_sawReady = false;
    bool m_justDone = false;
    bool m_justEnded = false;
    StartupRecord m_startup;

    MatchRecord m_current;
    uint64_t m_startFrame = 0;
    double m_startTime = 0.0;
    // The user's counters when the match started.
    int32_t m_recruitAtStart = 0;
    int32_t m_takeAtStart = 0;
    int32_t m_useAtStart = 0;
    int32_t m_killsAtStart = 0;
    int32_t m_picksAtStart = 0;

    std::vector<MatchRecord> m_done;
};

} // namespace duskvale
