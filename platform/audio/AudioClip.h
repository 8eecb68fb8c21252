// Audio clips: sound loaded from resources by path.
//
// Short sounds are decoded once, when they are loaded, into interleaved signed 16-bit PCM held in
// memory. Long ones (an ".ogg" over kStreamAboveSeconds: the music) are streamed: loading reads
// only their headers, and each voice that plays one decodes it from its file a piece at a time
// (VorbisStream), so ten megabytes of decoded music never sit in memory.
//
//     const dv::AudioClip* groan = dv::AudioClip::Load("Sound/Zombie Creature SFX free_3");
//
// Files: ".wav" (PCM, 8 or 16 bits, mono or stereo; WavReader.h) and ".ogg" (Ogg Vorbis, mono
// or stereo; VorbisReader.h). A file that does not decode gives nullptr and one error line that
// names the resource and the reason.
#pragma once

#include "platform/assets/Resources.h"

#include <cstdint>
#include <filesystem>
#include <memory>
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

class VorbisStream;

class AudioClip final : public Resource {
public:
    // Ogg Vorbis files longer than this are streamed from their file.
    static constexpr double kStreamAboveSeconds = 10.0;

    // A clip held decoded.
    AudioClip(std::string path, PcmData pcm);
    // A clip streamed from an Ogg Vorbis file of `frames` frames (its headers already checked).
    AudioClip(std::string path, std::filesystem::path file, int channels, int sampleRate, int64_t frames);
    ~AudioClip() override;

    bool IsStreamed() const { return !m_streamFile.empty(); }
    // A new decoder at the start of a streamed clip; nullptr, with the reason in `error`, when
    // the file cannot be opened again (or the clip is not streamed).
    std::unique_ptr<VorbisStream> OpenStream(std::string& error) const;

    int Channels() const { return m_pcm.channels; }
    int SampleRate() const { return m_pcm.sampleRate; }
    // Frames, that is samples per channel.
    int64_t FrameCount() const { return IsStreamed() ? m_streamFrames : m_pcm.FrameCount(); }
    // Seconds at pitch 1.
    double Length() const;
    // The decoded samples; empty for a streamed clip.
    const std::vector<int16_t>& Samples() const { return m_pcm.samples; }

    // The clip at `path` ("Sound/getitem"), or nullptr when there is none or it does not decode.
    // Makes sure the clip loaders are registered first.
    static AudioClip* Load(std::string_view path);

    // Registers the ".wav" and ".ogg" loaders with the resource layer; later calls do nothing.
    static void RegisterLoaders();

private:
    PcmData m_pcm; // a streamed clip keeps only channels and sampleRate here
    std::filesystem::path m_streamFile;
    int64_t m_streamFrames = 0;
};

} // namespace dv
