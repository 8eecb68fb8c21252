// Audio sources: components that play a clip on the audio system's voices.
//
//     auto* source = go->AddComponent<dv::AudioSource>();
//     source->SetClip(dv::AudioClip::Load("Sound/getitem"));
//     source->SetPriority(255);
//     source->SetVolume(4.0f);   // kept as 1: volume is clamped to 0 .. 1
//     source->Play();
//     if (!source->IsPlaying()) { ... }
//
// Sources are not positional: where the object stands changes nothing. A source plays only
// while it is enabled on an active object; disabling it, deactivating its object or destroying
// either stops the sound. Play on a playing source starts the clip again from the beginning.
// Changing the clip stops the sound; volume, pitch, loop and priority apply to a playing sound
// at once. When more sounds play than there are voices, the least important is dropped
// (AudioSystem.h): IsPlaying then reads false. While the application is paused (the window lost
// its focus or was minimised, the phone sent the game to the background) a playing source holds
// its sound where it is, still reading as playing, and goes on from there when the game resumes.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace dv {

class AudioSource : public Component {
public:
    static constexpr float kMaxPitch = 3.0f;

    // Plays when the source becomes enabled on an active object (and has a clip).
    bool playOnAwake = false;

    ~AudioSource() override;

    AudioClip* clip() const { return m_clip.Get(); }
    void SetClip(AudioClip* clip);
    // 0 (most important) .. 255 (least); clamped. New sources have 128.
    int priority() const { return m_priority; }
    void SetPriority(int priority);
    // Gain, clamped to 0 .. 1.
    float volume() const { return m_volume; }
    void SetVolume(float volume);
    // Playback rate, clamped to 0 .. kMaxPitch; 0 holds the sound where it is (it stays playing).
    float pitch() const { return m_pitch; }
    void SetPitch(float pitch);
    bool loop() const { return m_loop; }
    void SetLoop(bool loop);

    // Starts the clip from its beginning. Without a clip, or on a source that is disabled or
    // on an inactive object, nothing plays and a warning says why.
    void Play();
    void Stop();
    bool IsPlaying() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

private:
    VoiceSettings Settings() const { return {m_volume, m_pitch, m_loop}; }
    void ApplySettings();

    Ref<AudioClip> m_clip;
    int m_priority = 128;
    float m_volume = 1.0f;
    float m_pitch = 1.0f;
    bool m_loop = false;
    VoiceHandle m_voice;
};

} // namespace dv
