/*
 * Keeps time for sounds without making any. StartVoice copies the clip's length and the settings
 * that affect timing, so no clip is referred to afterwards; Update then moves each running voice
 * by the elapsed time until it ends or wraps.
 */
#include "platform/audio/NullAudioDevice.h"

#include "platform/audio/AudioClip.h"

#include <cmath>

namespace dv {

namespace {

// Frame times are sums of doubles such as 1/60; without the slack a half-second clip could
// still count as playing a whole frame after 30 frames of 1/60 s.
constexpr double kEndSlack = 1e-6;

} // namespace

NullAudioDevice::NullAudioDevice(int voiceCount)
    : m_voices(static_cast<size_t>(voiceCount > 0 ? voiceCount : 0)) {}

void NullAudioDevice::StartVoice(int voice, const AudioClip& clip, const VoiceSettings& settings) {
    if (!Valid(voice)) {
        return;
    }
    Voice& v = m_voices[static_cast<size_t>(voice)];
    v.length = clip.Length();
    v.position = 0.0;
    v.pitch = settings.pitch;
    v.loop = settings.loop;
    v.paused = false;
    // A clip of zero length never starts, which also keeps the divisor of the fmod in Update above
    // zero.
    v.playing = v.length > 0.0;
}

void NullAudioDevice::PauseVoice(int voice, bool paused) {
    if (Valid(voice)) {
        m_voices[static_cast<size_t>(voice)].paused = paused;
    }
}

void NullAudioDevice::ChangeVoice(int voice, const VoiceSettings& settings) {
    if (!Valid(voice)) {
        return;
    }
    Voice& v = m_voices[static_cast<size_t>(voice)];
    v.pitch = settings.pitch;
    v.loop = settings.loop;
}

void NullAudioDevice::StopVoice(int voice) {
    if (Valid(voice)) {
        m_voices[static_cast<size_t>(voice)].playing = false;
        m_voices[static_cast<size_t>(voice)].paused = false;
        m_voices[static_cast<size_t>(voice)].position = 0.0;
    }
}

bool NullAudioDevice::IsVoicePlaying(int voice) const {
    return Valid(voice) && m_voices[static_cast<size_t>(voice)].playing;
}

double NullAudioDevice::VoicePosition(int voice) const {
    return IsVoicePlaying(voice) ? m_voices[static_cast<size_t>(voice)].position : 0.0;
}

void NullAudioDevice::Update(double now) {
    double elapsed = now - m_now;
    // Stored even when time stands still or runs back, and while voices are held, so a resumed
    // voice does not jump over the time it was paused.
    m_now = now;
    if (elapsed <= 0.0) {
        return;
    }
    for (Voice& v : m_voices) {
        if (!v.playing || v.paused) {
            continue;
        }
        // At pitch 2, a step of 0.1 s moves the position by 0.2 s; at pitch 0 it stays put and the
        // voice still counts as playing.
        v.position += elapsed * v.pitch;
        if (v.position + kEndSlack >= v.length) {
            if (v.loop) {
                // One step may pass the end several times: position 2.5 in a 1 s clip wraps to
                // about 0.5.
                v.position = std::fmod(v.position + kEndSlack, v.length);
            } else {
                v.playing = false;
                v.position = 0.0;
            }
        }
    }
}

} // namespace dv
