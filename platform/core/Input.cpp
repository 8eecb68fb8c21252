#include "platform/core/Input.h"

#include "platform/core/Engine.h"

#include <algorithm>

namespace dv {

void InputState::PushTouchDown(int fingerId, Vector2 position) {
    m_pending.push_back({EventKind::Down, fingerId, position, Key::Count});
}
void InputState::PushTouchMove(int fingerId, Vector2 position) {
    m_pending.push_back({EventKind::Move, fingerId, position, Key::Count});
}
void InputState::PushTouchUp(int fingerId, Vector2 position) {
    m_pending.push_back({EventKind::Up, fingerId, position, Key::Count});
}
void InputState::PushTouchCancel(int fingerId) {
    m_pending.push_back({EventKind::Cancel, fingerId, Vector2(), Key::Count});
}
void InputState::PushKey(Key key, bool down) {
    m_pending.push_back({down ? EventKind::KeyDown : EventKind::KeyUp, 0, Vector2(), key});
}

void InputState::ReleaseAll() {
    m_pending.clear();
    m_deferred.clear();
    // The fingers are gone by the next frame, not merely cancelled: when the game comes back no
    // drag may carry on from before the focus was lost. Keys are released with their edge.
    m_dropTouches = true;
    for (size_t k = 0; k < m_keys.size(); ++k) {
        if (m_keys[k]) {
            m_pending.push_back({EventKind::KeyUp, 0, Vector2(), static_cast<Key>(k)});
        }
    }
}

Touch* InputState::FindTouch(int fingerId) {
    for (Touch& t : m_touches) {
        if (t.fingerId == fingerId) {
            return &t;
        }
    }
    return nullptr;
}

void InputState::BeginFrame() {
    m_previousKeys = m_keys;
    if (m_dropTouches) {
        m_touches.clear();
        m_dropTouches = false;
    }
    // Touches that ended last frame are gone; the others are stationary until an event moves them.
    m_touches.erase(std::remove_if(m_touches.begin(), m_touches.end(),
                                   [](const Touch& t) {
                                       return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
                                   }),
                    m_touches.end());
    for (Touch& t : m_touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2();
    }

    m_frameEvents.clear();
    m_frameEvents.insert(m_frameEvents.end(), m_deferred.begin(), m_deferred.end());
    m_frameEvents.insert(m_frameEvents.end(), m_pending.begin(), m_pending.end());
    m_deferred.clear();
    m_pending.clear();
    m_deferredFingers.clear();
    std::array<bool, static_cast<size_t>(Key::Count)> keyDeferred{};

    auto deferTouch = [this](const Event& e) {
        m_deferred.push_back(e);
        if (std::find(m_deferredFingers.begin(), m_deferredFingers.end(), e.fingerId) ==
            m_deferredFingers.end()) {
            m_deferredFingers.push_back(e.fingerId);
        }
    };

    for (const Event& e : m_frameEvents) {
        const bool isKey = e.kind == EventKind::KeyDown || e.kind == EventKind::KeyUp;
        if (isKey) {
            if (Index(e.key) >= m_keys.size()) {
                continue;
            }
            if (keyDeferred[Index(e.key)]) {
                m_deferred.push_back(e);
                continue;
            }
        } else if (std::find(m_deferredFingers.begin(), m_deferredFingers.end(), e.fingerId) !=
                   m_deferredFingers.end()) {
            m_deferred.push_back(e); // keep the finger's events in order behind the deferred one
            continue;
        }

        switch (e.kind) {
        case EventKind::KeyDown:
            m_keys[Index(e.key)] = true;
            break;
        case EventKind::KeyUp:
            if (m_keys[Index(e.key)] && !m_previousKeys[Index(e.key)]) {
                // Pressed and released between two frames: the press is seen this frame, the
                // release on the next, as for a tap.
                keyDeferred[Index(e.key)] = true;
                m_deferred.push_back(e);
            } else {
                m_keys[Index(e.key)] = false;
            }
            break;
        case EventKind::Down: {
            Touch* existing = FindTouch(e.fingerId);
            if (existing == nullptr) {
                Touch t;
                t.fingerId = e.fingerId;
                t.position = e.position;
                t.phase = TouchPhase::Began;
                m_touches.push_back(t);
            } else if (existing->phase == TouchPhase::Ended || existing->phase == TouchPhase::Canceled) {
                // The finger lifted and came down again between two frames: this frame reports
                // the end, the next one the new touch.
                deferTouch(e);
            }
            break;
        }
        case EventKind::Move: {
            Touch* t = FindTouch(e.fingerId);
            if (t != nullptr && t->phase != TouchPhase::Ended && t->phase != TouchPhase::Canceled) {
                t->deltaPosition = t->deltaPosition + (e.position - t->position);
                t->position = e.position;
                if (t->phase != TouchPhase::Began) {
                    t->phase = TouchPhase::Moved;
                }
            }
            break;
        }
        case EventKind::Up:
        case EventKind::Cancel: {
            Touch* t = FindTouch(e.fingerId);
            if (t == nullptr || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) {
                break;
            }
            if (t->phase == TouchPhase::Began) {
                // A tap that began and ended between two frames is still seen as a touch for
                // one frame; its end is reported on the next.
                deferTouch(e);
                break;
            }
            if (e.kind == EventKind::Up) {
                t->deltaPosition = t->deltaPosition + (e.position - t->position);
                t->position = e.position;
                t->phase = TouchPhase::Ended;
            } else {
                t->phase = TouchPhase::Canceled;
            }
            break;
        }
        }
    }
}

namespace Input {
int TouchCount() {
    return Engine::Get().input().TouchCount();
}
const Touch& GetTouch(int index) {
    return Engine::Get().input().GetTouch(index);
}
bool GetKey(Key key) {
    return Engine::Get().input().GetKey(key);
}
bool GetKeyDown(Key key) {
    return Engine::Get().input().GetKeyDown(key);
}
InputState& State() {
    return Engine::Get().input();
}
} // namespace Input

namespace Screen {
namespace {
int g_width = 540;
int g_height = 960;
} // namespace
int Width() {
    return g_width;
}
int Height() {
    return g_height;
}
void SetSize(int width, int height) {
    g_width = width > 0 ? width : 1;
    g_height = height > 0 ? height : 1;
}
} // namespace Screen

} // namespace dv
