// Audio output backends.
//
// A device has a fixed number of voices, numbered 0 .. VoiceCount() - 1; each voice plays one
// clip at a time. Which source gets which voice (and which source is dropped when all are busy)
// is decided above the device, by AudioSystem, so every backend drops the same sounds.
//
// Backends: NullAudioDevice (silent, for headless runs and tests) and OpenALAudioDevice
// (OpenAL Soft). Main thread only.
#pragma once

#include <cstdint>

namespace dv {

class AudioClip;

// What a voice plays with. Sounds are not positional: every voice plays straight to the output.
struct VoiceSettings {
    float volume = 1.0f; // gain, 0 .. 1
    float pitch = 1.0f;  // playback rate, > 0: 2 plays twice as fast and an octave higher
    bool loop = false;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // "null" or "OpenAL Soft (<device name>)", for the start-up log line.
    virtual const char* Name() const = 0;
    virtual int VoiceCount() const = 0;

    // Starts `clip` from its beginning on `voice`, replacing whatever the voice played.
    virtual void StartVoice(int voice, const AudioClip& clip, const VoiceSettings& settings) = 0;
    // Changes volume, pitch and looping of what the voice plays now, without restarting it.
    virtual void ChangeVoice(int voice, const VoiceSettings& settings) = 0;
    virtual void StopVoice(int voice) = 0;
    // Holds the voice where it is (true) or lets it go on from there (false). A held voice
    // still counts as playing.
    virtual void PauseVoice(int voice, bool paused) = 0;
    // True while the voice still sounds, or is held: a clip that is not looping ends by itself.
    virtual bool IsVoicePlaying(int voice) const = 0;

    // Once a frame. `now` is the engine's real time in seconds; the silent device moves its
    // play positions by it, the OpenAL device feeds its streamed voices.
    virtual void Update(double now) { (void)now; }
    // Clocks restart with a new engine: the device takes `now` as the current time without
    // counting the jump.
    virtual void ResetClock(double now) { (void)now; }
    // The clip is going away; no voice plays it any more (the caller stopped them). A device
    // that keeps per-clip data (OpenAL buffers) releases it.
    virtual void ForgetClip(const AudioClip& clip) { (void)clip; }
};

} // namespace dv
