// Tweens: a value moved from `from` to `to` over `duration` seconds. A tween plays while it is
// enabled; a tween that is enabled in its template starts playing when its object wakes.
//
//     tween->from = transform().LocalPosition();
//     tween->to = {0, 140, 0};
//     tween->ResetToBeginning();           // back to the start value, at once
//     tween->PlayForward();                // plays from there, enabling the tween
//
// Tweens advance in FrameStage::Simulation (after routines, before LateUpdate), in the order
// they were enabled. A finished Once tween disables itself and then runs `onFinished`, in that
// frame's Simulation stage.
//
// Template fields (shared by TweenPosition, TweenScale and TweenColor, with their from and to):
//   duration         float seconds, default 1 (0 or less jumps to the end on the first step)
//   delay            float seconds before the tween starts moving after PlayForward,
//                    PlayReverse, ResetToBeginning or waking, default 0
//   style            "Once", "Loop" or "PingPong" (or 0, 1, 2), default "Once"
//   method           "Linear", "EaseIn", "EaseOut" or "EaseInOut" (or 0..3), default "Linear"
//   ignoreTimeScale  bool, default true: runs on real frame time, also while the game is paused
//                    by the time scale
//   enabled          (every component's) false keeps a tween still until code plays it
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UICallbacks.h"

namespace dv {

enum class UITweenStyle : uint8_t { Once, Loop, PingPong };
enum class UITweenMethod : uint8_t { Linear, EaseIn, EaseOut, EaseInOut };

class UITweener : public Component {
public:
    float duration = 1.0f;
    float delay = 0.0f;
    UITweenStyle style = UITweenStyle::Once;
    UITweenMethod method = UITweenMethod::Linear;
    bool ignoreTimeScale = true;
    UICallbackList<> onFinished; // Once style only, after the tween disabled itself

    // 0 at `from`, 1 at `to`, before easing.
    float TweenFactor() const { return m_factor; }
    // True when the tween plays towards `to` (false after PlayReverse).
    bool IsForward() const { return m_direction > 0.0f; }

    // Plays towards `to` from where it is now.
    void PlayForward() { Play(true); }
    // Plays towards `from` from where it is now.
    void PlayReverse() { Play(false); }
    void Play(bool forward);
    // Puts the value at the start of the current direction (`from` when playing forward) at
    // once and restarts the delay. Does not enable the tween.
    void ResetToBeginning();
    // Sets the factor and applies the value at once.
    void SetFactor(float factor);
    // Moves the tween by `seconds`; UISystem calls it each frame for every playing tween.
    void Advance(float seconds);

    void OnEnable() override;
    void OnDisable() override;

protected:
    // The tween of type T on `go`, added when there is none. The Begin helpers start from it.
    template <class T> static T* FindOrAdd(GameObject& go) {
        T* tween = go.GetComponent<T>();
        return tween != nullptr ? tween : go.AddComponent<T>();
    }
    // Plays once from `from` to `to` over `seconds`, starting now; 0 seconds jumps to the end.
    void PlayOnce(float seconds);

    // Applies the value at `eased` (0 = from, 1 = to; easing already applied).
    virtual void OnSample(float eased) = 0;
    void Sample();

private:
    float m_factor = 0.0f;
    float m_direction = 1.0f;
    float m_delayLeft = 0.0f;
    bool m_started = false; // the delay of this run has been set up
    bool m_listed = false;
};

// Easing of `t` in 0..1.
float ApplyTweenMethod(UITweenMethod method, float t);

} // namespace dv
