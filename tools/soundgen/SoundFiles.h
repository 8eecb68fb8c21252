// Writing sounds: 16-bit PCM WAV, and Ogg Vorbis through libvorbisenc.
#pragma once

#include <filesystem>
#include <vector>

namespace soundgen {

// Interleaved samples in -1 .. 1 (values beyond are clipped).
struct Sound {
    int channels = 1;
    int rate = 44100;
    std::vector<float> samples;
};

// Scales the sound so its loudest sample reaches `peak`.
void Normalize(Sound& sound, float peak);

bool WriteWav(const std::filesystem::path& file, const Sound& sound);
// `quality` is libvorbis's VBR quality, -0.1 .. 1.
bool WriteVorbis(const std::filesystem::path& file, const Sound& sound, float quality);

} // namespace soundgen
