// Sound through OpenAL Soft: one OpenAL source per voice, one buffer per decoded clip (made the
// first time the clip plays and kept until the clip goes away).
//
// Streamed clips (AudioClip::IsStreamed) play through a ring of kStreamBuffers small buffers per
// voice, refilled from the voice's own decoder in Update, once a frame: kStreamBuffers *
// kStreamFrames frames (about 0.75 s at 44.1 kHz) cover a frame that takes that long. A looping
// stream rewinds its decoder at the end; a stream that breaks off logs one error and ends.
//
// Voices are non-positional: each source is relative to the listener and sits on it, so mono and
// stereo clips play centred at their own volume.
#pragma once

#include "platform/audio/AudioDevice.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace dv {

class OpenALAudioDevice final : public AudioDevice {
public:
    // Opens the output device named `deviceName` (the default one when empty) with up to
    // `voiceCount` voices (fewer when the device has fewer sources). nullptr, with `error` saying
    // why, when there is no usable device, as on machines without a sound card.
    static std::unique_ptr<OpenALAudioDevice> Open(int voiceCount, const std::string& deviceName,
                                                   std::string& error);
    ~OpenALAudioDevice() override;

    const char* Name() const override { return m_name.c_str(); }
    int VoiceCount() const override { return static_cast<int>(m_sources.size()); }
    void StartVoice(int voice, const AudioClip& clip, const VoiceSettings& settings) override;
    void ChangeVoice(int voice, const VoiceSettings& settings) override;
    void StopVoice(int voice) override;
    void PauseVoice(int voice, bool paused) override;
    bool IsVoicePlaying(int voice) const override;
    void Update(double now) override;
    void ForgetClip(const AudioClip& clip) override;

    static constexpr int kStreamBuffers = 4;
    static constexpr int kStreamFrames = 8192;

private:
    struct Handles;
    struct Stream;
    void StartStream(int voice, const AudioClip& clip, const VoiceSettings& settings);
    void EndStream(int voice);
    // Decodes into `buffer` and queues it; false when the stream has nothing more to give.
    bool FeedStream(Stream& stream, unsigned source, unsigned buffer);
    explicit OpenALAudioDevice(std::unique_ptr<Handles> handles);
    unsigned BufferFor(const AudioClip& clip);
    bool Valid(int voice) const { return voice >= 0 && voice < static_cast<int>(m_sources.size()); }

    std::unique_ptr<Handles> m_handles; // the device and context, kept out of this header
    std::string m_name;
    std::vector<unsigned> m_sources;
    std::unordered_map<int, unsigned> m_buffers;    // by the clip's instance id
    std::vector<std::unique_ptr<Stream>> m_streams; // by voice; empty entries for decoded clips
};

} // namespace dv
