// Touches and held keys, as the game sees them during one frame.
//
// Backends (SDL, the headless script, the autoplay bot) feed raw events between frames; at the
// start of each frame `BeginFrame` turns them into the touch list and key states of that frame.
// Positions are in drawable pixels from the bottom-left corner of the screen. On the desktop the
// left mouse button is one touch (finger id 0).
#pragma once

#include "platform/core/Vector2.h"

#include <array>
#include <cstdint>
#include <vector>

namespace dv {

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition; // movement since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

enum class Key : uint8_t { A, D, W, S, Space, Escape, Return, Back, F1, F2, F11, Count };

class InputState {
public:
    // Feeding side. Events are applied in order at the next BeginFrame.
    void PushTouchDown(int fingerId, Vector2 position);
    void PushTouchMove(int fingerId, Vector2 position);
    void PushTouchUp(int fingerId, Vector2 position);
    void PushTouchCancel(int fingerId);
    void PushKey(Key key, bool down);
    // Drops every touch and releases every held key (focus lost, application paused): from the
    // next frame on no touch is reported and the keys read as released.
    void ReleaseAll();

    // Called by the frame loop first thing each frame.
    void BeginFrame();

    // Reading side.
    int TouchCount() const { return static_cast<int>(m_touches.size()); }
    const Touch& GetTouch(int index) const { return m_touches[static_cast<size_t>(index)]; }
    const std::vector<Touch>& Touches() const { return m_touches; }
    bool GetKey(Key key) const { return m_keys[static_cast<size_t>(key)]; }
    bool GetKeyDown(Key key) const { return m_keys[Index(key)] && !m_previousKeys[Index(key)]; }
    bool GetKeyUp(Key key) const { return !m_keys[Index(key)] && m_previousKeys[Index(key)]; }

private:
    enum class EventKind : uint8_t { Down, Move, Up, Cancel, KeyDown, KeyUp };
    struct Event {
        EventKind kind;
        int fingerId;
        Vector2 position;
        Key key;
    };
    static size_t Index(Key key) { return static_cast<size_t>(key); }
    Touch* FindTouch(int fingerId);

    std::vector<Event> m_pending;
    // Events that would hide an earlier one if applied in the same frame: the release of a touch
    // or key that went down this frame, a new touch of a finger that lifted this frame, and any
    // later event of that finger or key. They are applied first thing next frame.
    std::vector<Event> m_deferred;
    std::vector<Event> m_frameEvents;   // scratch, kept to avoid allocating each frame
    std::vector<int> m_deferredFingers; // scratch: fingers with a deferred event this frame
    bool m_dropTouches = false;         // set by ReleaseAll, done by the next BeginFrame
    std::vector<Touch> m_touches;
    std::array<bool, static_cast<size_t>(Key::Count)> m_keys{};
    std::array<bool, static_cast<size_t>(Key::Count)> m_previousKeys{};
};

// The input of the running engine, for game code.
namespace Input {
int TouchCount();
const Touch& GetTouch(int index);
bool GetKey(Key key);
bool GetKeyDown(Key key);
InputState& State();
} // namespace Input

// The drawable size in pixels. Backends set it; headless runs keep the phone-shaped default.
namespace Screen {
int Width();
int Height();
void SetSize(int width, int height);
} // namespace Screen

} // namespace dv
