// The audio system: the output device of the run and the sharing of its voices among sources.
//
// The launcher starts it once, `AudioSystem::Start(headless)`: a headless run gets the silent
// device; otherwise OpenAL Soft, or the silent device with a warning when no output device can
// be opened (machines without a sound card). `Stop()` closes the device. Code that plays sound
// before anything started the system gets the silent device (tests, tools).
//
// Voices: the device has a fixed number (kDefaultVoices unless the config says otherwise). A
// source that starts while every voice is busy takes the voice of the least important playing
// sound, that is the one with the highest priority number (0 is the most important, 255 the
// least); among equals, the one that started first. When every playing sound is more important
// than the new one, the new one is dropped and does not play. A dropped sound is stopped, not
// paused: its source reads as not playing.
//
// Timing: the silent device moves its voices by the engine's real time, which is what a sound
// card does, so a change of the time scale stretches no sound on either device, and a run with
// a fixed frame time is repeatable. The per-frame update runs in FrameStage::Simulation.
//
// Main thread only.
#pragma once

#include "platform/audio/AudioDevice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dv {

class AudioClip;

struct AudioConfig {
    // The game can play its 35 pooled effects and its music at once; 64 leaves room for more.
    int voices = 64;
    // The OpenAL output device to open, by its name; empty for the system's default.
    std::string outputDevice = {};
};

// A playing sound as its source knows it. The ticket is unique for the whole run, so a handle
// whose voice was taken by another sound, or that belongs to a device that has since been
// closed, simply reads as not playing.
struct VoiceHandle {
    int voice = -1;
    uint64_t ticket = 0;
    explicit operator bool() const { return ticket != 0; }
};

class AudioSystem {
public:
    static constexpr int kMinPriority = 0;
    static constexpr int kMaxPriority = 255;

    // Replaces a system that is already running (its sounds stop).
    static AudioSystem& Start(bool headless, AudioConfig config = {});
    static void Stop();
    static AudioSystem* TryGet();
    // The running system, the silent one when none was started.
    static AudioSystem& Get();

    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    AudioDevice& Device() { return *m_device; }
    bool IsSilent() const { return m_silent; }
    int VoiceCount() const { return static_cast<int>(m_voices.size()); }

    // Starts `clip` on a voice, or returns an empty handle when the sound is dropped.
    // `priority` is clamped to 0 .. 255.
    VoiceHandle Play(const AudioClip& clip, int priority, const VoiceSettings& settings);
    void Change(const VoiceHandle& handle, const VoiceSettings& settings);
    void SetPriority(const VoiceHandle& handle, int priority);
    void StopVoice(const VoiceHandle& handle);
    // Holds a sound where it is, or lets it go on. A held sound keeps its voice and counts as
    // playing.
    void PauseVoice(const VoiceHandle& handle, bool paused);
    bool IsPlaying(const VoiceHandle& handle);
    int PlayingCount();
    // Sounds that could not play, or were cut off, because every voice was busy.
    uint64_t DroppedCount() const { return m_dropped; }

    // Called by a clip that is going away: its sounds stop and the device lets go of it.
    void ForgetClip(const AudioClip& clip);

private:
    struct Voice {
        uint64_t ticket = 0; // 0: free
        int priority = kMaxPriority;
        int clipId = 0;
    };

    AudioSystem(std::unique_ptr<AudioDevice> device, bool silent);
    // Follows the running engine: a new engine restarts the clock and silences what the old one
    // played; the device then advances to the engine's current time.
    void Sync();
    void StopAll();
    bool Owns(const VoiceHandle& handle) const;

    std::unique_ptr<AudioDevice> m_device;
    bool m_silent = false;
    std::vector<Voice> m_voices;
    uint64_t m_engineGeneration = 0;
    uint64_t m_dropped = 0;
    std::shared_ptr<AudioSystem*> m_alive; // held weakly by the frame stage
};

} // namespace dv
