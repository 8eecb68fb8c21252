/*
 * Turns SDL touch, mouse and key events into touches and key changes pushed to an InputState.
 * Handle is the entry point: it maps a pointer to a small finger id, converts its position to
 * drawable pixels from the bottom-left, and pushes the result. Mouse and touch share id 0, so the
 * mouse flag and the finger slots are checked against each other before a press gets it. SetSizes
 * must follow each change of the window's size, or positions are scaled by the old one.
 */
#include "platform/render/SdlInput.h"

#include <SDL2/SDL_touch.h>

#include <algorithm>

namespace dv {

// Sides are raised to at least 1 because FromWindowPoint divides by the window's sides.
void SdlInput::SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
    m_windowWidth = std::max(1, windowWidth);
    m_windowHeight = std::max(1, windowHeight);
    m_drawableWidth = std::max(1, drawableWidth);
    m_drawableHeight = std::max(1, drawableHeight);
}

// The ids left in m_fingers don't matter, since FingerSlot skips slots not in use. A finger still
// on the screen is unknown afterwards: its later moves and its up push nothing.
void SdlInput::Reset() {
    m_mouseDown = false;
    m_fingerUsed.fill(false);
}

std::optional<Key> SdlInput::KeyFor(SDL_Keycode key) {
    switch (key) {
    case SDLK_a:
        return Key::A;
    case SDLK_d:
        return Key::D;
    case SDLK_w:
        return Key::W;
    case SDLK_s:
        return Key::S;
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Return;
    case SDLK_AC_BACK:
        return Key::Back;
    case SDLK_F1:
        return Key::F1;
    case SDLK_F2:
        return Key::F2;
    case SDLK_F11:
        return Key::F11;
    default:
        return std::nullopt;
    }
}

// With a window 540 points wide and a drawable of 1080 pixels, x 0 gives 1 and x 539 gives 1079.
// The y axis is flipped: at the same scale and a height of 1920, y 0 gives 1919.
Vector2 SdlInput::FromWindowPoint(int x, int y) const {
    // The centre of the point, so that both edges of the window stay inside the drawable.
    const float sx = static_cast<float>(m_drawableWidth) / static_cast<float>(m_windowWidth);
    const float sy = static_cast<float>(m_drawableHeight) / static_cast<float>(m_windowHeight);
    return {(static_cast<float>(x) + 0.5f) * sx,
            static_cast<float>(m_drawableHeight) - (static_cast<float>(y) + 0.5f) * sy};
}

// Fractions outside 0..1 are pulled to the nearest edge. SDL's y runs down, so y 0 gives the full
// drawable height and y 1 gives 0.
Vector2 SdlInput::FromTouchFraction(float x, float y) const {
    const float fx = std::clamp(x, 0.0f, 1.0f);
    const float fy = std::clamp(y, 0.0f, 1.0f);
    return {fx * static_cast<float>(m_drawableWidth), (1.0f - fy) * static_cast<float>(m_drawableHeight)};
}

// The used flag has to be checked too: a freed slot keeps its old SDL id, and unused slots start
// as id 0. Gives -1 for a finger that holds no slot.
int SdlInput::FingerSlot(SDL_FingerID finger) const {
    for (int i = 0; i < kMaxFingers; ++i) {
        if (m_fingerUsed[static_cast<size_t>(i)] && m_fingers[static_cast<size_t>(i)] == finger) {
            return i;
        }
    }
    return -1;
}

// Takes the lowest free slot, whose index becomes the finger id the game sees. With ids 0 and 1
// held and 0 lifted, the next finger gets 0 again while the other one stays 1.
int SdlInput::AllocateFinger(SDL_FingerID finger) {
    // Id 0 is the mouse's while its button is held.
    for (int i = m_mouseDown ? 1 : 0; i < kMaxFingers; ++i) {
        if (!m_fingerUsed[static_cast<size_t>(i)]) {
            m_fingerUsed[static_cast<size_t>(i)] = true;
            m_fingers[static_cast<size_t>(i)] = finger;
            return i;
        }
    }
    return -1; // more fingers than a phone game follows; the extra ones are ignored
}

// True means the event was dealt with here, not that something was pushed: repeated downs, fingers
// without a slot and key repeats also give true.
bool SdlInput::Handle(const SDL_Event& event, InputState& input) {
    switch (event.type) {
    case SDL_FINGERDOWN: {
        if (FingerSlot(event.tfinger.fingerId) >= 0) {
            return true; // a repeated down of a finger already held
        }
        const int id = AllocateFinger(event.tfinger.fingerId);
        if (id >= 0) {
            input.PushTouchDown(id, FromTouchFraction(event.tfinger.x, event.tfinger.y));
        }
        return true;
    }
    case SDL_FINGERMOTION: {
        const int id = FingerSlot(event.tfinger.fingerId);
        if (id >= 0) {
            input.PushTouchMove(id, FromTouchFraction(event.tfinger.x, event.tfinger.y));
        }
        return true;
    }
    case SDL_FINGERUP: {
        const int id = FingerSlot(event.tfinger.fingerId);
        if (id >= 0) {
            // The slot is freed here, but `id` still names the finger in the up that follows.
            m_fingerUsed[static_cast<size_t>(id)] = false;
            input.PushTouchUp(id, FromTouchFraction(event.tfinger.x, event.tfinger.y));
        }
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
        // Mouse events SDL makes from touches count as handled, so they give true; other mouse
        // buttons give false.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
            return event.button.which == SDL_TOUCH_MOUSEID;
        }
        // While a finger holds id 0 the press is dropped. m_mouseDown then stays false, so the
        // drag and release of that press push nothing either.
        if (!m_mouseDown && !m_fingerUsed[0]) {
            m_mouseDown = true;
            input.PushTouchDown(0, FromWindowPoint(event.button.x, event.button.y));
        }
        return true;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) {
            return true;
        }
        if (m_mouseDown) {
            input.PushTouchMove(0, FromWindowPoint(event.motion.x, event.motion.y));
        }
        // Plain hovering gives false; motion counts as handled only during a drag.
        return m_mouseDown;
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
            return event.button.which == SDL_TOUCH_MOUSEID;
        }
        // A release without an accepted press, for instance after Reset, must not end a touch that
        // a finger holds as id 0.
        if (m_mouseDown) {
            m_mouseDown = false;
            input.PushTouchUp(0, FromWindowPoint(event.button.x, event.button.y));
        }
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const std::optional<Key> key = KeyFor(event.key.keysym.sym);
        if (!key) {
            return false;
        }
        // Repeats are swallowed, so holding a key pushes one down and, on release, one up.
        if (event.type == SDL_KEYDOWN && event.key.repeat != 0) {
            return true;
        }
        input.PushKey(*key, event.type == SDL_KEYDOWN);
        return true;
    }
    default:
        return false;
    }
}

} // namespace dv
