// The silent device: plays nothing, but keeps the time of every voice, so a voice is playing for
// exactly its clip's length divided by its pitch, and for ever when it loops. Headless runs and
// tests use it; pools of sources fill up and drain as they would with sound. A held voice keeps
// its place. Streamed clips cost nothing here: only their length is used.
#pragma once

#include "platform/audio/AudioDevice.h"

#include <vector>

namespace dv {

class NullAudioDevice final : public AudioDevice {
public:
    explicit NullAudioDevice(int voiceCount);

    const char* Name() const override { return "null"; }
    int VoiceCount() const override { return static_cast<int>(m_voices.size()); }
    void StartVoice(int voice, const AudioClip& clip, const VoiceSettings& settings) override;
    void ChangeVoice(int voice, const VoiceSettings& settings) override;
    void StopVoice(int voice) override;
    void PauseVoice(int voice, bool paused) override;
    bool IsVoicePlaying(int voice) const override;
    void Update(double now) override;
    void ResetClock(double now) override { m_now = now; }

    // Seconds into the clip (at pitch 1) that the voice has reached; 0 when it is silent.
    double VoicePosition(int voice) const;

private:
    struct Voice {
        bool playing = false;
        bool paused = false;
        bool loop = false;
        float pitch = 1.0f;
        double length = 0.0;   // seconds at pitch 1
        double position = 0.0; // seconds into the clip at pitch 1
    };
    bool Valid(int voice) const { return voice >= 0 && voice < static_cast<int>(m_voices.size()); }

    std::vector<Voice> m_voices;
    double m_now = 0.0;
};

} // namespace dv
