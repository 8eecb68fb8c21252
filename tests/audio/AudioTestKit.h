// Helpers of the audio tests: clips made in memory and WAV files built byte by byte.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace audiotest {

// A clip of a quiet sine, `seconds` long (rounded to whole frames).
inline std::unique_ptr<dv::AudioClip> MakeClip(double seconds, int rate = 8000, int channels = 1,
                                               std::string path = "Test/tone") {
    dv::PcmData pcm;
    pcm.channels = channels;
    pcm.sampleRate = rate;
    const auto frames = static_cast<size_t>(std::llround(seconds * rate));
    pcm.samples.resize(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < pcm.samples.size(); ++i) {
        pcm.samples[i] = static_cast<int16_t>(1000.0 * std::sin(static_cast<double>(i / channels) * 0.3));
    }
    return std::make_unique<dv::AudioClip>(std::move(path), std::move(pcm));
}

// Writes little-endian fields into a byte string.
struct Bytes {
    std::string data;
    Bytes& Tag(const char* tag) {
        data.append(tag, 4);
        return *this;
    }
    Bytes& U16(uint32_t v) {
        data.push_back(static_cast<char>(v & 0xFF));
        data.push_back(static_cast<char>((v >> 8) & 0xFF));
        return *this;
    }
    Bytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Bytes& Raw(const std::string& raw) {
        data += raw;
        return *this;
    }
};

struct WavFormat {
    uint32_t tag = 1;
    uint32_t channels = 1;
    uint32_t rate = 8000;
    uint32_t bits = 16;
    int blockAlign = -1; // -1: the right one
};

inline std::string FmtChunk(const WavFormat& f) {
    const uint32_t align = f.blockAlign >= 0 ? static_cast<uint32_t>(f.blockAlign) : f.channels * f.bits / 8;
    return Bytes{}
        .Tag("fmt ")
        .U32(16)
        .U16(f.tag)
        .U16(f.channels)
        .U32(f.rate)
        .U32(f.rate * align)
        .U16(align)
        .U16(f.bits)
        .data;
}

inline std::string DataChunk(const std::string& pcm) {
    return Bytes{}.Tag("data").U32(static_cast<uint32_t>(pcm.size())).Raw(pcm).data;
}

// A RIFF WAVE file around the given chunks, with the right RIFF size.
inline std::string Riff(const std::string& chunks) {
    return Bytes{}.Tag("RIFF").U32(static_cast<uint32_t>(4 + chunks.size())).Tag("WAVE").Raw(chunks).data;
}

// `frames` frames of 16-bit samples counting up from `first`.
inline std::string Pcm16(int frames, int channels, int first = 0) {
    Bytes b;
    for (int i = 0; i < frames * channels; ++i) {
        b.U16(static_cast<uint16_t>(static_cast<int16_t>(first + i)));
    }
    return b.data;
}

} // namespace audiotest
