/*
 * Turns a component's state into calls on the audio system. A source keeps its settings and the
 * handle of the voice it last got; setters store the value, then pass it on if there is a handle,
 * so settings last from one play to the next. Only Play uses Get, which starts a system when there
 * is none; the rest use TryGet and do nothing without one.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioClip.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>

namespace dv {

AudioSource::~AudioSource() {
    Stop();
}

void AudioSource::SetClip(AudioClip* clip) {
    // Setting the same clip again leaves its sound playing.
    if (clip != m_clip.Get()) {
        Stop();
        m_clip = clip;
    }
}

void AudioSource::SetPriority(int priority) {
    m_priority = std::clamp(priority, AudioSystem::kMinPriority, AudioSystem::kMaxPriority);
    if (m_voice) {
        if (AudioSystem* system = AudioSystem::TryGet()) {
            system->SetPriority(m_voice, m_priority);
        }
    }
}

void AudioSource::SetVolume(float volume) {
    // NaN is caught first because it compares false with both bounds and std::clamp would return
    // it unchanged.
    m_volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    ApplySettings();
}

void AudioSource::SetPitch(float pitch) {
    m_pitch = std::isnan(pitch) ? 1.0f : std::clamp(pitch, 0.0f, kMaxPitch);
    ApplySettings();
}

void AudioSource::SetLoop(bool loop) {
    m_loop = loop;
    ApplySettings();
}

void AudioSource::ApplySettings() {
    if (m_voice) {
        if (AudioSystem* system = AudioSystem::TryGet()) {
            system->Change(m_voice, Settings());
        }
    }
}

void AudioSource::Play() {
    if (!IsAlive()) {
        return;
    }
    AudioClip* clip = m_clip.Get();
    if (clip == nullptr) {
        Log::Warning("AudioSource.Play: no clip to play", this);
        return;
    }
    if (!IsActiveAndEnabled()) {
        Log::Warning("AudioSource.Play: the source is disabled or its object inactive", this);
        return;
    }
    // Gives the old voice back before the handle is overwritten; otherwise the earlier sound would
    // play on with no handle to stop it.
    Stop();
    // The handle is empty when the sound is dropped, and IsPlaying then reads false.
    m_voice = AudioSystem::Get().Play(*clip, m_priority, Settings());
}

void AudioSource::Stop() {
    if (m_voice) {
        if (AudioSystem* system = AudioSystem::TryGet()) {
            system->StopVoice(m_voice);
        }
        m_voice = {};
    }
}

bool AudioSource::IsPlaying() const {
    if (!m_voice || !IsAlive()) {
        return false;
    }
    AudioSystem* system = AudioSystem::TryGet();
    return system != nullptr && system->IsPlaying(m_voice);
}

void AudioSource::OnEnable() {
    if (playOnAwake && m_clip) {
        Play();
    }
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

void AudioSource::OnApplicationPause(bool paused) {
    if (m_voice) {
        if (AudioSystem* system = AudioSystem::TryGet()) {
            system->PauseVoice(m_voice, paused);
        }
    }
}

} // namespace dv
