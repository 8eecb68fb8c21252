/*
 * Moves a factor between 0 and 1 and hands its eased value to OnSample. Enabling lists the tween
 * with UISystem, which then calls Advance each frame; Advance uses up the delay, steps the factor
 * in the current direction and treats the ends by style. The factor outlives disabling, so a tween
 * played again goes on from where it stood unless it is reset.
 */
#include "platform/ui/UITweener.h"

#include "platform/core/GameObject.h"
#include "platform/core/Mathf.h"
#include "platform/ui/UISystem.h"

#include <cmath>

namespace dv {

float ApplyTweenMethod(UITweenMethod method, float t) {
    t = Mathf::Clamp01(t);
    switch (method) {
    case UITweenMethod::EaseIn:
        return t * t;
    case UITweenMethod::EaseOut:
        return 1.0f - (1.0f - t) * (1.0f - t);
    case UITweenMethod::EaseInOut:
        // Two half curves that meet at 0.5: 0.25 gives 0.125 and 0.75 gives 0.875.
        return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case UITweenMethod::Linear:
        break;
    }
    return t;
}

void UITweener::Sample() {
    OnSample(ApplyTweenMethod(method, m_factor));
}

void UITweener::SetFactor(float factor) {
    m_factor = Mathf::Clamp01(factor);
    Sample();
}

void UITweener::Play(bool forward) {
    m_direction = forward ? 1.0f : -1.0f;
    if (!Enabled()) {
        SetEnabled(true);
    }
}

void UITweener::ResetToBeginning() {
    m_started = false;
    m_factor = m_direction > 0.0f ? 0.0f : 1.0f;
    Sample();
}

void UITweener::OnEnable() {
    // Waking restarts the delay but leaves the factor alone.
    m_started = false;
    if (!m_listed) {
        UISystem::Get().AddTween(*this);
        m_listed = true;
    }
}

void UITweener::OnDisable() {
    if (m_listed) {
        if (UISystem* system = UISystem::TryGet()) {
            system->RemoveTween(*this);
        }
        m_listed = false;
    }
}

void UITweener::Advance(float seconds) {
    if (!m_started) {
        m_started = true;
        m_delayLeft = delay;
    }
    if (m_delayLeft > 0.0f) {
        m_delayLeft -= seconds;
        if (m_delayLeft > 0.0f) {
            return;
        }
        // With 0.01 s of delay left and a frame of 0.03 s, the tween moves by 0.02 s.
        seconds = -m_delayLeft; // the part of the frame after the delay ran out
        m_delayLeft = 0.0f;
    }
    const float step = duration > 0.0f ? seconds / duration : 1000.0f;
    m_factor += step * m_direction;

    switch (style) {
    case UITweenStyle::Loop:
        // Wrap into 0..1; an end met exactly stays where it is.
        if (m_factor > 1.0f || m_factor < 0.0f) {
            // 1.25 becomes 0.25, and -0.25 becomes 0.75.
            m_factor -= std::floor(m_factor);
        }
        break;
    case UITweenStyle::PingPong:
        // Bounce off either end as often as the step crossed it.
        while (m_factor > 1.0f || m_factor < 0.0f) {
            if (m_factor > 1.0f) {
                // 1.3 becomes 0.7, now heading back.
                m_factor = 2.0f - m_factor;
            } else {
                m_factor = -m_factor;
            }
            m_direction = -m_direction;
        }
        break;
    case UITweenStyle::Once:
        if (m_factor >= 1.0f || m_factor <= 0.0f) {
            m_factor = Mathf::Clamp01(m_factor);
            Sample();
            // Disabled first, so a callback may play the tween again.
            SetEnabled(false);
            onFinished.Invoke(gameObject());
            return;
        }
        break;
    }
    Sample();
}

void UITweener::PlayOnce(float seconds) {
    duration = seconds;
    style = UITweenStyle::Once;
    // The direction has to be set first, because ResetToBeginning picks its end by it.
    PlayForward();
    ResetToBeginning();
    // The jump to the end happens here without Advance, so onFinished does not run.
    if (seconds <= 0.0f) {
        SetFactor(1.0f);
        SetEnabled(false);
    }
}

} // namespace dv
