/*
 * Keeps a playback clock over a list of named clips. Play and CrossFade both go through SwitchTo,
 * which sets the state, its time and the fade; Advance then moves time and fade on, and the
 * queries derive loop position and count from that time on demand. The state is held by name and
 * looked up again at each use, so no pointer into the clip list is kept between calls.
 */
#include "platform/world/Animation.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/world/WorldSystems.h"

#include <cmath>

namespace dv {

const AnimationClip* Animation::GetClip(std::string_view name) const {
    for (const AnimationClip& clip : clips) {
        if (clip.name == name) {
            return &clip;
        }
    }
    return nullptr;
}

void Animation::AddClip(AnimationClip clip) {
    for (AnimationClip& existing : clips) {
        if (existing.name == clip.name) {
            existing = std::move(clip);
            return;
        }
    }
    // Growing the list can move the clips, so a pointer from an earlier GetClip may no longer be
    // valid.
    clips.push_back(std::move(clip));
}

bool Animation::SwitchTo(std::string_view state, float fadeLength) {
    if (GetClip(state) == nullptr) {
        Log::Warning("Animation: no state \"" + std::string(state) + "\" on " + gameObject().Name(), this);
        return false;
    }
    if (m_playing && m_state == state) {
        return true;
    }
    // Only a playing state is faded out; after Stop or an ended one-shot the switch is a cut. A
    // new fade during an old one drops the older outgoing state.
    if (fadeLength > 0.0f && m_playing) {
        m_fadingState = m_state;
        m_fadeRemaining = fadeLength;
    } else {
        m_fadingState.clear();
        m_fadeRemaining = 0.0f;
    }
    m_state = std::string(state);
    m_time = 0.0f;
    m_playing = true;
    return true;
}

bool Animation::Play(std::string_view state) {
    return SwitchTo(state, 0.0f);
}

bool Animation::CrossFade(std::string_view state, float fadeLength) {
    return SwitchTo(state, fadeLength);
}

void Animation::Stop() {
    m_playing = false;
    m_fadingState.clear();
    m_fadeRemaining = 0.0f;
}

float Animation::NormalizedTime() const {
    const AnimationClip* clip = GetClip(m_state);
    if (clip == nullptr || !(clip->length > 0.0f)) {
        return 0.0f;
    }
    if (!clip->loop) {
        return std::fmin(m_time / clip->length, 1.0f);
    }
    // At time 2.5 in a clip of length 2, fmod leaves 0.5 and the result is 0.25, while LoopCount
    // gives 1.
    const float wrapped = std::fmod(m_time, clip->length) / clip->length;
    return wrapped < 1.0f ? wrapped : 0.0f;
}

int Animation::LoopCount() const {
    const AnimationClip* clip = GetClip(m_state);
    if (clip == nullptr || !clip->loop || !(clip->length > 0.0f)) {
        return 0;
    }
    return static_cast<int>(std::floor(m_time / clip->length));
}

void Animation::Advance(float deltaTime) {
    // The fade runs down before the playing check and ignores `speed`, so it still finishes after
    // a one-shot has ended.
    if (m_fadeRemaining > 0.0f) {
        m_fadeRemaining = std::fmax(0.0f, m_fadeRemaining - deltaTime);
        if (m_fadeRemaining == 0.0f) {
            m_fadingState.clear();
        }
    }
    if (!m_playing) {
        return;
    }
    m_time += deltaTime * speed;
    const AnimationClip* clip = GetClip(m_state);
    if (clip == nullptr) {
        m_playing = false; // its clip was taken away
        return;
    }
    if (!clip->loop && m_time >= clip->length) {
        m_time = clip->length;
        m_playing = false;
    }
}

void Animation::AdvanceAll(const std::vector<Animation*>& animations, float deltaTime) {
    constexpr size_t kAhead = 16; // the component; its clip list at half the distance
    const size_t count = animations.size();
    for (size_t i = 0; i < count; ++i) {
        // At i = 0 this asks for component 16 and the clip list of component 8; component 16's own
        // list follows at i = 8.
        if (i + kAhead < count) {
            __builtin_prefetch(animations[i + kAhead]);
        }
        if (i + kAhead / 2 < count) {
            __builtin_prefetch(animations[i + kAhead / 2]->clips.data()); // asked for above
        }
        animations[i]->Advance(deltaTime);
    }
}

void Animation::OnEnable() {
    WorldSystems::Get().AddAnimation(*this);
    m_listed = true;
    // Disabling leaves the playing flag set, so an interrupted state resumes here instead of
    // restarting.
    if (playAutomatically && !m_playing && !defaultClip.empty()) {
        Play(defaultClip);
    }
}

void Animation::OnDisable() {
    if (m_listed) {
        m_listed = false;
        if (Engine::TryGet() != nullptr) {
            WorldSystems::Get().RemoveAnimation(*this);
        }
    }
}

} // namespace dv
