// Building blocks of the sound generator: a seeded noise source, filters, oscillators and
// envelopes. Everything works in doubles at the sample rate it is given; nothing allocates.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace soundgen {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// MIDI note number to frequency (69 = A4 = 440 Hz).
inline double NoteHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// xorshift64*: the same numbers on every machine, so a rebuild writes the same samples.
class Noise {
public:
    explicit Noise(uint64_t seed) : m_state(seed != 0 ? seed : 0x9E3779B97F4A7C15ull) {}
    // Uniform in [0, 1).
    double Uniform() {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        uint64_t bits = m_state * 0x2545F4914F6CDD1Dull;
        return static_cast<double>(bits >> 11) * (1.0 / 9007199254740992.0);
    }
    // Uniform in [-1, 1).
    double Bipolar() { return Uniform() * 2.0 - 1.0; }

private:
    uint64_t m_state;
};

// A two-pole filter after the well-known audio-EQ cookbook formulas. The coefficients can be
// changed while it runs (a sweeping formant); the state carries over.
class Biquad {
public:
    void Lowpass(double rate, double hz, double q) { Set(rate, hz, q, Kind::Lowpass); }
    void Highpass(double rate, double hz, double q) { Set(rate, hz, q, Kind::Highpass); }
    // Peak gain 1 at `hz`.
    void Bandpass(double rate, double hz, double q) { Set(rate, hz, q, Kind::Bandpass); }

    double Process(double x) {
        double y = m_b0 * x + m_z1;
        m_z1 = m_b1 * x - m_a1 * y + m_z2;
        m_z2 = m_b2 * x - m_a2 * y;
        return y;
    }

private:
    enum class Kind { Lowpass, Highpass, Bandpass };
    void Set(double rate, double hz, double q, Kind kind) {
        hz = std::clamp(hz, 10.0, rate * 0.45);
        double w = kTwoPi * hz / rate;
        double cosw = std::cos(w);
        double alpha = std::sin(w) / (2.0 * q);
        double a0 = 1.0 + alpha;
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;
        switch (kind) {
        case Kind::Lowpass:
            b0 = (1.0 - cosw) / 2.0;
            b1 = 1.0 - cosw;
            b2 = b0;
            break;
        case Kind::Highpass:
            b0 = (1.0 + cosw) / 2.0;
            b1 = -(1.0 + cosw);
            b2 = b0;
            break;
        case Kind::Bandpass:
            b0 = alpha;
            b1 = 0.0;
            b2 = -alpha;
            break;
        }
        m_b0 = b0 / a0;
        m_b1 = b1 / a0;
        m_b2 = b2 / a0;
        m_a1 = -2.0 * cosw / a0;
        m_a2 = (1.0 - alpha) / a0;
    }

    double m_b0 = 1.0, m_b1 = 0.0, m_b2 = 0.0, m_a1 = 0.0, m_a2 = 0.0;
    double m_z1 = 0.0, m_z2 = 0.0;
};

// The correction that takes the click out of a hard edge of a naive oscillator (polyBLEP).
inline double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// A phase in turns that wraps round [0, 1), and a band-limited sawtooth on it; the frequency may
// change every sample.
class Oscillator {
public:
    double Saw(double hz, double rate) {
        double dt = hz / rate;
        double y = 2.0 * m_phase - 1.0 - PolyBlep(m_phase, dt);
        Advance(dt);
        return y;
    }
    // Phase in turns, [0, 1).
    double Phase() const { return m_phase; }
    void Advance(double turns) {
        m_phase += turns;
        m_phase -= std::floor(m_phase);
    }

private:
    double m_phase = 0.0;
};

// 0 up to t = 0, then rising to 1 over `attack` seconds with a smooth curve.
inline double Rise(double t, double attack) {
    if (t <= 0.0) {
        return 0.0;
    }
    if (t >= attack) {
        return 1.0;
    }
    double x = t / attack;
    return x * x * (3.0 - 2.0 * x);
}

// 1 until `end - release`, then falling smoothly to 0 at `end`.
inline double Fall(double t, double end, double release) {
    return 1.0 - Rise(t - (end - release), release);
}

} // namespace soundgen
