// soundgen: synthesises the game's sounds from nothing and writes them into resources/Sound/.
//
//   soundgen [--out DIR]     DIR defaults to the source tree's resources/Sound
//
// "Zombie Creature SFX free_3.wav"  a short zombie groan (recruit sound)
// "getitem.wav"                     a bright two-note pick-up chime
// "BGM_03_001.ogg"                  64 s of looping music; its end runs straight into its start
//
// The same program always writes the same samples (the noise is seeded), so a rebuild changes
// the files only when this code changes. README.md has the details of each sound.
#include "SoundFiles.h"
#include "Synth.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifndef DV_SOUND_DIR
#define DV_SOUND_DIR "resources/Sound"
#endif

namespace soundgen {

namespace {

// ---------------------------------------------------------------------------------------------
// The groan: a rough, low voice (a harmonic-rich pulse with a period-doubling growl and some
// breath) through three formant resonators that sweep "oo" -> "aa" -> "uh".

struct Formants {
    double f1, f2, f3;
};

Formants Lerp(const Formants& a, const Formants& b, double x) {
    return {a.f1 + (b.f1 - a.f1) * x, a.f2 + (b.f2 - a.f2) * x, a.f3 + (b.f3 - a.f3) * x};
}

Sound MakeGroan() {
    Sound s;
    s.channels = 1;
    s.rate = 22050;
    const double rate = s.rate;
    const double length = 1.45;
    const size_t frames = static_cast<size_t>(length * rate);
    s.samples.resize(frames);

    Noise noise(0x6752'4F41'4E21ull);
    Biquad formant1, formant2, formant3, breathTone;
    Oscillator glottis;
    double jitter = 0.0;
    const Formants oo{320, 760, 2300}, aa{760, 1180, 2500}, uh{520, 900, 2350};
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double x = t / length;
        // Pitch: a low voice that sags as the breath runs out, with a slow wobble and jitter.
        jitter += (noise.Bipolar() * 0.5 - jitter) * 0.002;
        const double f0 = 92.0 - 30.0 * x * x + 3.0 * std::sin(kTwoPi * 4.7 * t) + 6.0 * jitter;
        glottis.Advance(f0 / rate);
        const double phase = glottis.Phase();
        // Additive glottal pulse: harmonics up to 5 kHz, falling off like a strained voice.
        double voice = 0.0;
        const int harmonics = static_cast<int>(5000.0 / f0);
        for (int k = 1; k <= harmonics; ++k) {
            voice += std::sin(kTwoPi * k * phase) / std::pow(k, 1.1);
        }
        // The growl: every other period louder (a subharmonic), like a rattling throat.
        const double growl = 1.0 + 0.55 * std::sin(kTwoPi * phase * 0.5 + 0.3);
        voice *= growl;
        const double breath = breathTone.Process(noise.Bipolar()) * 1.4;

        const Formants f = x < 0.35 ? Lerp(oo, aa, Rise(x, 0.35)) : Lerp(aa, uh, Rise(x - 0.35, 0.65));
        if (i % 8 == 0) {
            formant1.Bandpass(rate, f.f1, 5.0);
            formant2.Bandpass(rate, f.f2, 7.0);
            formant3.Bandpass(rate, f.f3, 9.0);
            breathTone.Bandpass(rate, f.f2, 1.5);
        }
        const double source = voice * 0.25 + breath * (0.25 + 0.4 * x);
        double y =
            formant1.Process(source) + 0.55 * formant2.Process(source) + 0.2 * formant3.Process(source);
        // Swell in, a second push half-way, then fade out.
        const double env =
            Rise(t, 0.16) * (0.8 + 0.25 * std::exp(-std::pow((t - 0.62) / 0.18, 2.0))) * Fall(t, length, 0.5);
        y = std::tanh(2.2 * y * env);
        s.samples[i] = static_cast<float>(y);
    }
    Normalize(s, 0.9f);
    return s;
}

// ---------------------------------------------------------------------------------------------
// The pick-up chime: two bright bell notes a fourth apart (E6 then A6), frequency-modulated for
// the metallic edge, with a short sparkle on top.

void AddBell(Sound& s, double start, double hz, double decay, double gain) {
    const double rate = s.rate;
    const size_t first = static_cast<size_t>(start * rate);
    for (size_t i = first; i < s.samples.size(); ++i) {
        const double t = static_cast<double>(i - first) / rate;
        const double index = 2.2 * std::exp(-t / 0.05);
        const double mod = index * std::sin(kTwoPi * hz * 2.0 * t);
        const double body = std::sin(kTwoPi * hz * t + mod);
        const double sparkle = 0.35 * std::sin(kTwoPi * hz * 4.01 * t) * std::exp(-t / 0.04);
        const double shimmer = 0.18 * std::sin(kTwoPi * hz * 3.0 * t) * std::exp(-t / 0.12);
        const double env = Rise(t, 0.002) * std::exp(-t / decay);
        s.samples[i] += static_cast<float>(gain * env * (body + sparkle + shimmer));
    }
}

Sound MakeChime() {
    Sound s;
    s.channels = 1;
    s.rate = 44100;
    const double length = 0.75;
    s.samples.assign(static_cast<size_t>(length * s.rate), 0.0f);
    AddBell(s, 0.0, NoteHz(88), 0.10, 0.7);   // E6
    AddBell(s, 0.085, NoteHz(93), 0.22, 1.0); // A6
    for (size_t i = 0; i < s.samples.size(); ++i) {
        s.samples[i] *= static_cast<float>(Fall(static_cast<double>(i) / s.rate, length, 0.08));
    }
    Normalize(s, 0.85f);
    return s;
}

// ---------------------------------------------------------------------------------------------
// The music: 32 bars at 120 beats a minute in D minor (64 s), drums, a plucked bass, a pad, a
// wobbly theremin-like lead and a music box. Every note is mixed into a ring the length of the
// track, so what rings past the last bar sounds over the first one and the loop has no seam;
// the echo runs over the ring twice for the same reason.

constexpr int kRate = 44100;
constexpr double kBeat = 0.5; // seconds
constexpr int kBars = 32;
constexpr size_t kFrames = static_cast<size_t>(kBars * 4 * kBeat * kRate);

struct Track {
    std::vector<double> left = std::vector<double>(kFrames, 0.0);
    std::vector<double> right = std::vector<double>(kFrames, 0.0);

    // Adds a mono sample at ring position `at` with `pan` in -1 (left) .. 1 (right).
    void Add(size_t at, double v, double pan) {
        at %= kFrames;
        left[at] += v * std::sqrt(0.5 * (1.0 - pan));
        right[at] += v * std::sqrt(0.5 * (1.0 + pan));
    }
};

size_t At(double beat) {
    return static_cast<size_t>(beat * kBeat * kRate);
}

void Kick(Track& track, double beat, double gain) {
    const size_t start = At(beat);
    double phase = 0.0;
    for (size_t i = 0; i < static_cast<size_t>(0.45 * kRate); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += (48.0 + 120.0 * std::exp(-t / 0.035)) / kRate;
        const double v = std::sin(kTwoPi * phase) * std::exp(-t / 0.28) * Rise(t, 0.001);
        track.Add(start + i, gain * v, 0.0);
    }
}

void Snare(Track& track, Noise& noise, double beat, double gain) {
    const size_t start = At(beat);
    Biquad band;
    band.Bandpass(kRate, 1900.0, 0.8);
    for (size_t i = 0; i < static_cast<size_t>(0.3 * kRate); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double rattle = band.Process(noise.Bipolar()) * std::exp(-t / 0.1);
        const double tone = 0.5 * std::sin(kTwoPi * 185.0 * t) * std::exp(-t / 0.06);
        track.Add(start + i, gain * (rattle * 1.6 + tone) * Rise(t, 0.001), 0.1);
    }
}

void HiHat(Track& track, Noise& noise, double beat, double gain, double decay) {
    const size_t start = At(beat);
    Biquad high;
    high.Highpass(kRate, 7500.0, 0.7);
    for (size_t i = 0; i < static_cast<size_t>(decay * 6.0 * kRate); ++i) {
        const double t = static_cast<double>(i) / kRate;
        track.Add(start + i, gain * high.Process(noise.Bipolar()) * std::exp(-t / decay), 0.35);
    }
}

void Bass(Track& track, double beat, double beats, int note, double gain) {
    const size_t start = At(beat);
    const double hz = NoteHz(note);
    const double length = beats * kBeat;
    Oscillator osc;
    Biquad filter;
    for (size_t i = 0; i < static_cast<size_t>((length + 0.05) * kRate); ++i) {
        const double t = static_cast<double>(i) / kRate;
        if (i % 16 == 0) {
            filter.Lowpass(kRate, 180.0 + 1400.0 * std::exp(-t / 0.07), 1.4);
        }
        const double v = filter.Process(osc.Saw(hz, kRate) + 0.5 * std::sin(kTwoPi * hz * t));
        const double env = Rise(t, 0.004) * (0.65 + 0.35 * std::exp(-t / 0.1)) * Fall(t, length + 0.05, 0.05);
        track.Add(start + i, gain * v * env, 0.0);
    }
}

void PadChord(Track& track, double beat, double beats, const std::vector<int>& notes, double gain) {
    const size_t start = At(beat);
    const double length = beats * kBeat + 0.4;
    for (size_t n = 0; n < notes.size(); ++n) {
        const double hz = NoteHz(notes[n]);
        for (size_t i = 0; i < static_cast<size_t>(length * kRate); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double env =
                Rise(t, 0.35) * Fall(t, length, 0.5) * (0.85 + 0.15 * std::sin(kTwoPi * 0.7 * t + n));
            // Two voices a little out of tune, one each side: a thin, hollow choir.
            const double a = std::sin(kTwoPi * hz * 0.997 * t) + 0.25 * std::sin(kTwoPi * hz * 2.0 * t);
            const double b = std::sin(kTwoPi * hz * 1.003 * t + 1.0) + 0.2 * std::sin(kTwoPi * hz * 3.0 * t);
            track.Add(start + i, gain * env * a, -0.6);
            track.Add(start + i, gain * env * b, 0.6);
        }
    }
}

// The lead glides from the note before (portamento) and wobbles once a note has settled.
void Theremin(Track& track, double beat, double beats, int note, int fromNote, double gain) {
    const size_t start = At(beat);
    const double length = beats * kBeat;
    const double target = NoteHz(note);
    double hz = NoteHz(fromNote);
    Oscillator osc;
    for (size_t i = 0; i < static_cast<size_t>((length + 0.12) * kRate); ++i) {
        const double t = static_cast<double>(i) / kRate;
        hz += (target - hz) * (1.0 - std::exp(-1.0 / (0.035 * kRate)));
        const double wobble = std::pow(2.0, 0.45 / 12.0 * std::sin(kTwoPi * 5.6 * t) * Rise(t - 0.12, 0.2));
        osc.Advance(hz * wobble / kRate);
        const double phase = osc.Phase();
        const double v = std::sin(kTwoPi * phase) + 0.3 * std::sin(2.0 * kTwoPi * phase) +
                         0.12 * std::sin(3.0 * kTwoPi * phase);
        const double env = Rise(t, 0.03) * Fall(t, length + 0.12, 0.14);
        track.Add(start + i, gain * v * env, -0.2);
    }
}

void MusicBox(Track& track, std::vector<double>& echoBus, double beat, int note, double gain) {
    const size_t start = At(beat);
    const double hz = NoteHz(note);
    for (size_t i = 0; i < static_cast<size_t>(1.1 * kRate); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double index = 1.6 * std::exp(-t / 0.15);
        const double v = std::sin(kTwoPi * hz * t + index * std::sin(kTwoPi * hz * 3.5 * t)) +
                         0.2 * std::sin(kTwoPi * hz * 2.0 * t) * std::exp(-t / 0.2);
        const double out = gain * v * Rise(t, 0.002) * std::exp(-t / 0.35);
        track.Add(start + i, out, 0.3);
        echoBus[(start + i) % kFrames] += out;
    }
}

struct Note {
    double beat;
    double beats;
    int note;
};

// Eight bars over Dm, Bb, Gm, A (twice): a sly line in D harmonic minor with chromatic steps.
const std::vector<Note> kMelody = {
    {0, 1, 69},      {1, 0.5, 74},    {1.5, 0.5, 77},  {2, 1, 81},        {3, 0.5, 80},    {3.5, 0.5, 81},
    {4, 1.5, 82},    {5.5, 0.5, 81},  {6, 1, 77},      {7, 1, 74},        {8, 0.5, 79},    {8.5, 0.5, 82},
    {9, 1, 86},      {10, 0.5, 85},   {10.5, 0.5, 86}, {11, 1, 82},       {12, 1.5, 81},   {13.5, 0.5, 79},
    {14, 0.5, 76},   {14.5, 0.5, 73}, {15, 1, 76},     {16, 0.5, 74},     {16.5, 0.5, 77}, {17, 0.5, 81},
    {17.5, 0.5, 86}, {18, 1, 85},     {19, 1, 81},     {20, 0.5, 82},     {20.5, 0.5, 81}, {21, 0.5, 79},
    {21.5, 0.5, 77}, {22, 2, 74},     {24, 0.75, 79},  {24.75, 0.25, 77}, {25, 0.5, 76},   {25.5, 0.5, 79},
    {26, 1, 82},     {27, 0.5, 81},   {27.5, 0.5, 79}, {28, 0.5, 81},     {28.5, 0.5, 76}, {29, 0.5, 73},
    {29.5, 0.5, 76}, {30, 1, 69},     {31, 1, 73},
};

struct Chord {
    int root;               // bass note
    std::vector<int> tones; // pad and arpeggio notes
};
const std::vector<Chord> kChords = {
    {38, {62, 65, 69}}, // Dm
    {34, {62, 65, 70}}, // Bb
    {31, {62, 67, 70}}, // Gm
    {33, {61, 64, 69}}, // A
};

Sound MakeMusic() {
    Track track;
    std::vector<double> echoBus(kFrames, 0.0);
    Noise noise(0x4247'4D30'3300ull);

    for (int bar = 0; bar < kBars; ++bar) {
        const double b0 = bar * 4.0;
        const Chord& chord = kChords[static_cast<size_t>(bar % 4)];
        const bool intro = bar < 4;
        const bool breakdown = bar >= 20 && bar < 24;
        const bool lastBar = bar == kBars - 1;

        // Drums.
        if (breakdown) {
            Kick(track, b0, 0.6);
        } else {
            Kick(track, b0, 0.7);
            Kick(track, b0 + 2, 0.65);
            if (bar % 2 == 1) {
                Kick(track, b0 + 2.5, 0.45);
            }
            if (!intro) {
                Snare(track, noise, b0 + 1, 0.55);
                if (!lastBar) {
                    Snare(track, noise, b0 + 3, 0.55);
                }
            }
        }
        if (lastBar) {
            // A fill that rolls back into the first bar.
            for (int k = 0; k < 8; ++k) {
                Snare(track, noise, b0 + 2 + k * 0.25, 0.25 + 0.05 * k);
            }
        }
        for (int e = 0; e < 8; ++e) {
            if (!breakdown || e % 2 == 1) {
                const bool open = e == 7 && bar % 4 == 3;
                HiHat(track, noise, b0 + e * 0.5, e % 2 == 0 ? 0.16 : 0.24, open ? 0.09 : 0.025);
            }
        }

        // Bass: a bouncing eighth-note figure, half notes in the breakdown.
        if (breakdown) {
            Bass(track, b0, 1.8, chord.root, 0.5);
            Bass(track, b0 + 2, 1.8, chord.root + 7, 0.45);
        } else {
            const int next = kChords[static_cast<size_t>((bar + 1) % 4)].root;
            const int figure[8] = {0, 12, 7, 0, 0, 12, 7, 0};
            for (int e = 0; e < 8; ++e) {
                // The last eighth steps by a semitone towards the next bar's root.
                int note = e == 7 ? next + (next > chord.root ? -1 : 1) : chord.root + figure[e];
                Bass(track, b0 + e * 0.5, 0.42, note, e % 2 == 0 ? 0.55 : 0.42);
            }
        }

        PadChord(track, b0, 4.0, chord.tones, intro || breakdown ? 0.05 : 0.035);

        // Music box arpeggio in the breakdown, up and down the chord.
        if (breakdown) {
            const int order[8] = {0, 1, 2, 1, 0, 1, 2, 1};
            for (int e = 0; e < 8; ++e) {
                MusicBox(track, echoBus, b0 + e * 0.5,
                         chord.tones[static_cast<size_t>(order[e])] + 12 + (e >= 4 ? 12 : 0), 0.22);
            }
        }
    }

    // The melody: theremin in bars 4-11 and 24-31, music box (an octave up, plucked) in 12-19
    // with the theremin holding long notes under it.
    int previous = 69;
    auto theremin = [&](double startBeat, double gain) {
        for (const Note& n : kMelody) {
            Theremin(track, startBeat + n.beat, n.beats * 0.92, n.note, previous, gain);
            previous = n.note;
        }
    };
    theremin(4 * 4, 0.3);
    for (const Note& n : kMelody) {
        MusicBox(track, echoBus, 12 * 4 + n.beat, n.note + 12, 0.28);
    }
    const int held[8] = {77, 74, 70, 73, 77, 74, 74, 76};
    for (int bar = 0; bar < 8; ++bar) {
        Theremin(track, (12 + bar) * 4.0, 3.7, held[bar], previous, 0.16);
        previous = held[bar];
    }
    theremin(24 * 4, 0.3);
    for (const Note& n : kMelody) {
        MusicBox(track, echoBus, 24 * 4 + n.beat, n.note + 24, 0.08);
    }

    // Echo of the music box, three eighths late, bouncing left and right. Run twice over the
    // ring so the first bars hear the echoes of the last ones.
    const size_t delay = At(1.5);
    std::vector<double> echoLeft(kFrames, 0.0), echoRight(kFrames, 0.0);
    std::vector<double> lineLeft(delay, 0.0), lineRight(delay, 0.0);
    size_t cursor = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < kFrames; ++i) {
            const double outLeft = lineLeft[cursor];
            const double outRight = lineRight[cursor];
            lineLeft[cursor] = echoBus[i] + outRight * 0.4;
            lineRight[cursor] = outLeft * 0.9;
            cursor = (cursor + 1) % delay;
            echoLeft[i] = outLeft;
            echoRight[i] = outRight;
        }
    }

    Sound s;
    s.channels = 2;
    s.rate = kRate;
    s.samples.resize(kFrames * 2);
    for (size_t i = 0; i < kFrames; ++i) {
        s.samples[2 * i] = static_cast<float>(std::tanh(0.9 * (track.left[i] + 0.45 * echoLeft[i])));
        s.samples[2 * i + 1] = static_cast<float>(std::tanh(0.9 * (track.right[i] + 0.45 * echoRight[i])));
    }
    Normalize(s, 0.89f);
    return s;
}

} // namespace

} // namespace soundgen

int main(int argc, char** argv) {
    std::filesystem::path out = DV_SOUND_DIR;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else {
            std::fprintf(stderr, "usage: soundgen [--out DIR]\n");
            return 2;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "soundgen: cannot create %s: %s\n", out.string().c_str(), ec.message().c_str());
        return 1;
    }

    using namespace soundgen;
    bool ok = true;
    auto report = [&ok](const std::filesystem::path& file, bool written) {
        std::error_code sizeError;
        if (written) {
            std::printf("soundgen: wrote %s (%ju bytes)\n", file.string().c_str(),
                        static_cast<uintmax_t>(std::filesystem::file_size(file, sizeError)));
        } else {
            std::fprintf(stderr, "soundgen: cannot write %s\n", file.string().c_str());
            ok = false;
        }
    };
    const auto groan = out / "Zombie Creature SFX free_3.wav";
    report(groan, WriteWav(groan, MakeGroan()));
    const auto chime = out / "getitem.wav";
    report(chime, WriteWav(chime, MakeChime()));
    const auto music = out / "BGM_03_001.ogg";
    report(music, WriteVorbis(music, MakeMusic(), 0.3f));
    return ok ? 0 : 1;
}
