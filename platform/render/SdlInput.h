// SDL events into the engine's input state (platform/core/Input.h).
//
// - Touch screens: each SDL finger gets the lowest finger id that is free while it is down, so
//   the first finger is 0 and a second one 1, as the game expects of a phone.
// - The left mouse button is one touch with finger id 0 (held while the button is down). The
//   mouse events SDL makes up from touches are ignored, so a tap is never counted twice.
// - Positions are drawable pixels from the bottom-left corner: SDL gives mouse positions in
//   window points from the top-left corner and touch positions as fractions of the window, so
//   both are scaled by the drawable size (high-DPI screens have more pixels than points).
// - Keys: A, D, W, S, Space, Escape, Return (and the keypad's Enter), the Android back key,
//   F1, F2 and F11. Key repeats are dropped: a key is held from its down to its up.
#pragma once

#include "platform/core/Input.h"

#include <SDL2/SDL_events.h>

#include <array>
#include <cstdint>
#include <optional>

namespace dv {

class SdlInput {
public:
    // The window's size in points and its drawable size in pixels.
    void SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

    // Feeds `event` to `input` when it is a touch, mouse-button or key event of interest; false
    // for every other event.
    bool Handle(const SDL_Event& event, InputState& input);
    // Forgets held fingers and the mouse button (the window lost focus; InputState::ReleaseAll
    // drops the engine's side).
    void Reset();

    static std::optional<Key> KeyFor(SDL_Keycode key);

    static constexpr int kMaxFingers = 10;

private:
    Vector2 FromWindowPoint(int x, int y) const;
    Vector2 FromTouchFraction(float x, float y) const;
    int FingerSlot(SDL_FingerID finger) const;
    int AllocateFinger(SDL_FingerID finger);

    int m_windowWidth = 540;
    int m_windowHeight = 960;
    int m_drawableWidth = 540;
    int m_drawableHeight = 960;
    bool m_mouseDown = false;
    // Finger id i is held by SDL finger m_fingers[i] while m_fingerUsed[i].
    std::array<SDL_FingerID, kMaxFingers> m_fingers{};
    std::array<bool, kMaxFingers> m_fingerUsed{};
};

} // namespace dv
