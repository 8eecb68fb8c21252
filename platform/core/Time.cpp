/*
 * Advances the engine clock by one frame and gives game code free functions that forward to the
 * running engine's clock.
 */
#include "platform/core/Time.h"

#include "platform/core/Engine.h"

#include <algorithm>
#include <ctime>

namespace dv {

void Clock::Advance(double measuredSeconds) {
    double step = m_fixedStep ? *m_fixedStep : measuredSeconds;
    // The limit applies before scaling. A measured 2 s at scale 0.5 gives an unscaled delta of 1/3
    // s and 1/6 s of game time, while the real clock still gains the full 2 s.
    step = std::clamp(step, 0.0, kMaxFrameTime);
    ++m_frameCount;
    m_unscaledDeltaTime = static_cast<float>(step);
    m_deltaTime = static_cast<float>(step * m_timeScale);
    m_gameTime += step * m_timeScale;
    m_realTime += m_fixedStep ? step : measuredSeconds;
}

namespace Time {
double GameTime() { return Engine::Get().clock().GameTime(); }
float DeltaTime() { return Engine::Get().clock().DeltaTime(); }
float UnscaledDeltaTime() { return Engine::Get().clock().UnscaledDeltaTime(); }
double RealTime() { return Engine::Get().clock().RealTime(); }
uint64_t FrameCount() { return Engine::Get().clock().FrameCount(); }
float TimeScale() { return Engine::Get().clock().TimeScale(); }
void SetTimeScale(float scale) { Engine::Get().clock().SetTimeScale(scale); }

std::string LocalTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct instead of a shared static one.
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}
} // namespace Time

} // namespace dv
