// A wall-clock stopwatch for timing the passes of a step (benchmarks, tuning, the overlay).
#pragma once

#include <chrono>

namespace dv {

class StopWatch {
public:
    StopWatch() : m_last(std::chrono::steady_clock::now()) {}
    // Microseconds since the watch started or since the last lap, whichever is later.
    double Lap() {
        const auto now = std::chrono::steady_clock::now();
        const double micros = std::chrono::duration<double, std::micro>(now - m_last).count();
        m_last = now;
        return micros;
    }

private:
    std::chrono::steady_clock::time_point m_last;
};

} // namespace dv
