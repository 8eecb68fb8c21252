// Animation: a model plays one named state at a time from its clips.
//
// The clips (name, length, looping) are listed in the model's template, which the model
// generator writes from the same clips it puts in the model file; the poses themselves are read
// from the model by name when it is drawn. Time advances in
// FrameStage::Simulation by the scaled frame time times `speed`, only while the component is
// enabled and its object active; hiding a model pauses it where it is.
//
// `Play(name)` switches to a state from its start; asking for the state that is already playing
// leaves it running (so calling Play("run") every frame does not freeze the clip on its first
// frame). A looping state wraps around; a one-shot state stops at its end and stays on its last
// frame. An unknown state logs the warning `Animation: no state "<name>" on <object>` and
// changes nothing.
#pragma once

#include "platform/core/Component.h"

#include <string>
#include <string_view>
#include <vector>

namespace dv {

struct AnimationClip {
    std::string name;
    float length = 1.0f; // seconds, > 0
    bool loop = true;
};

class Animation : public Component {
public:
    std::vector<AnimationClip> clips;
    std::string defaultClip; // played when the component is enabled, if set
    bool playAutomatically = true;
    float speed = 1.0f;

    // False (after the warning) for an unknown state.
    bool Play(std::string_view state);
    // As Play, blending from the current state over `fadeLength` seconds where the model is drawn.
    bool CrossFade(std::string_view state, float fadeLength = 0.3f);
    void Stop();

    bool IsPlaying() const { return m_playing; }
    bool IsPlaying(std::string_view state) const { return m_playing && m_state == state; }
    // The state being played or, after a one-shot ended or Stop, the last one; "" before any.
    const std::string& CurrentState() const { return m_state; }
    // Seconds since the state started (not wrapped).
    float Time() const { return m_time; }
    // Position in the current loop, [0, 1); 1 for a one-shot state that has ended.
    float NormalizedTime() const;
    // Whole loops completed by a looping state.
    int LoopCount() const;
    // The state faded out by CrossFade and what is left of the fade (0 when none).
    const std::string& FadingState() const { return m_fadingState; }
    float FadeRemaining() const { return m_fadeRemaining; }

    const AnimationClip* GetClip(std::string_view name) const;
    void AddClip(AnimationClip clip);

    // Moves the current state on by `deltaTime` seconds of game time.
    void Advance(float deltaTime);
    // Advance on each of `animations` in turn (the world's simulation step), asking for the
    // components and their clip lists a few ahead, as they lie all over the heap.
    static void AdvanceAll(const std::vector<Animation*>& animations, float deltaTime);

    void OnEnable() override;
    void OnDisable() override;

private:
    bool SwitchTo(std::string_view state, float fadeLength);

    std::string m_state;
    std::string m_fadingState;
    float m_time = 0.0f;
    float m_fadeRemaining = 0.0f;
    bool m_playing = false;
    bool m_listed = false;
};

} // namespace dv
