// The engine clock: game time (scaled), frame time, real time, frame count and time scale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dv {

class Clock {
public:
    // A single frame never advances the clock by more than this, so a load hitch does not throw
    // moving things far past where they should be.
    static constexpr double kMaxFrameTime = 1.0 / 3.0;

    // With a fixed step every frame lasts exactly `step` seconds and the real clock advances by
    // the same amount, so a run with the same seed and inputs repeats exactly.
    void SetFixedStep(std::optional<double> step) { m_fixedStep = step; }
    std::optional<double> FixedStep() const { return m_fixedStep; }

    // Starts a new frame. `measuredSeconds` is the wall-clock time since the previous frame; it
    // is ignored in fixed-step mode.
    void Advance(double measuredSeconds);

    double GameTime() const { return m_gameTime; }
    double RealTime() const { return m_realTime; }
    float DeltaTime() const { return m_deltaTime; }
    float UnscaledDeltaTime() const { return m_unscaledDeltaTime; }
    uint64_t FrameCount() const { return m_frameCount; }
    float TimeScale() const { return m_timeScale; }
    void SetTimeScale(float scale) { m_timeScale = scale < 0.0f ? 0.0f : scale; }

private:
    std::optional<double> m_fixedStep;
    double m_gameTime = 0.0;
    double m_realTime = 0.0;
    float m_deltaTime = 0.0f;
    float m_unscaledDeltaTime = 0.0f;
    uint64_t m_frameCount = 0;
    float m_timeScale = 1.0f;
};

// The clock of the running engine, for game code.
namespace Time {
double GameTime();         // seconds of game time since start
float DeltaTime();         // seconds of game time of this frame
float UnscaledDeltaTime(); // frame time before the time scale
double RealTime();         // seconds of real time since start
uint64_t FrameCount();
float TimeScale();
void SetTimeScale(float scale);
// The local date and time of the wall clock as YYYYMMDD-HHMMSS, for naming copies of files.
std::string LocalTimeStamp();
} // namespace Time

} // namespace dv
