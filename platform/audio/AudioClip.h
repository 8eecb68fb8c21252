// Audio clips: decoded sound held in memory, loaded from resources by path.
//
// Every clip is decoded once, when it is loaded, into interleaved signed 16-bit PCM. The game's
// longest sound is a minute or so of music, a few megabytes decoded, so nothing is streamed.
//
//     const dv::AudioClip* groan = dv::AudioClip::Load("Sound/Zombie Creature SFX free_3");
//
// Files: ".wav" (PCM, 8 or 16 bits, mono or stereo; WavReader.h) and ".ogg" (Ogg Vorbis, mono
// or stereo; VorbisReader.h). A file that does not decode gives nullptr and one error line that
// names the resource and the reason.
#pragma once

#include "platform/assets/Resources.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dv {

// Decoded sound: interleaved frames (left, right, left, ... for stereo).
struct PcmData {
    int channels = 0;   // 1 or 2
    int sampleRate = 0; // frames per second, 1 .. kMaxSampleRate
    std::vector<int16_t> samples;

    static constexpr int kMaxChannels = 2;
    static constexpr int kMaxSampleRate = 192000;
    // Longer files are refused rather than decoded into hundreds of megabytes: ten minutes is
    // far beyond any sound of the game.
    static constexpr double kMaxSeconds = 600.0;

    int64_t FrameCount() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

class AudioClip final : public Resource {
public:
    AudioClip(std::string path, PcmData pcm);
    ~AudioClip() override;

    int Channels() const { return m_pcm.channels; }
    int SampleRate() const { return m_pcm.sampleRate; }
    // Frames, that is samples per channel.
    int64_t FrameCount() const { return m_pcm.FrameCount(); }
    // Seconds at pitch 1.
    double Length() const;
    const std::vector<int16_t>& Samples() const { return m_pcm.samples; }

    // The clip at `path` ("Sound/getitem"), or nullptr when there is none or it does not decode.
    // Makes sure the clip loaders are registered first.
    static AudioClip* Load(std::string_view path);

    // Registers the ".wav" and ".ogg" loaders with the resource layer; later calls do nothing.
    static void RegisterLoaders();

private:
    PcmData m_pcm;
};

} // namespace dv
