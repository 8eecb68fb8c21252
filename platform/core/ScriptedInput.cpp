/*
 * Plays queued touch and key events into the engine's input state. The public calls all end in
 * Push, which keeps the queue sorted by frame; a stage registered with the engine runs Deliver,
 * which hands over the events that are due and drops them from the queue.
 */
#include "platform/core/ScriptedInput.h"

#include "platform/core/Engine.h"

#include <algorithm>

namespace dv {

ScriptedInput::ScriptedInput(Engine& engine) : m_engine(engine) {
    // The stage captures this object's address, so it has to be removed before the object goes
    // away.
    m_stageId = m_engine.AddStage(FrameStage::Events, "ScriptedInput", [this] { Deliver(); });
}

ScriptedInput::~ScriptedInput() {
    if (Engine::TryGet() == &m_engine) {
        m_engine.RemoveStage(m_stageId);
    }
}

// The event stage runs before the clock advances, so the frame being prepared is FrameCount() + 1.
uint64_t ScriptedInput::NextFrame() const { return m_engine.clock().FrameCount() + 1; }

void ScriptedInput::Push(Event event) {
    // upper_bound finds the place after events of the same frame: pushing frame 5 into 5, 5, 7
    // inserts at index 2, so events of one frame keep the order of the calls.
    auto at = std::upper_bound(m_events.begin(), m_events.end(), event.frame,
                               [](uint64_t frame, const Event& e) { return frame < e.frame; });
    m_events.insert(at, event);
}

void ScriptedInput::TouchDown(uint64_t frame, int fingerId, Vector2 position) {
    Push({frame, Kind::Down, fingerId, position, dv::Key::Count});
}
void ScriptedInput::TouchMove(uint64_t frame, int fingerId, Vector2 position) {
    Push({frame, Kind::Move, fingerId, position, dv::Key::Count});
}
void ScriptedInput::TouchUp(uint64_t frame, int fingerId, Vector2 position) {
    Push({frame, Kind::Up, fingerId, position, dv::Key::Count});
}
void ScriptedInput::Key(uint64_t frame, dv::Key key, bool down) {
    Push({frame, down ? Kind::KeyDown : Kind::KeyUp, 0, Vector2(), key});
}

void ScriptedInput::Tap(Vector2 position, int fingerId) {
    uint64_t f = NextFrame();
    TouchDown(f, fingerId, position);
    TouchUp(f + 1, fingerId, position);
}

void ScriptedInput::Drag(Vector2 from, Vector2 to, int frames, int fingerId) {
    // At least one move is queued, which also avoids dividing by zero. With 4 frames and next
    // frame 10, the touch goes down at 10, moves at 11 to 14 with t from 0.25 to 1, and lifts at
    // 15.
    frames = std::max(frames, 1);
    uint64_t f = NextFrame();
    TouchDown(f, fingerId, from);
    for (int i = 1; i <= frames; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(frames);
        TouchMove(f + static_cast<uint64_t>(i), fingerId, from + (to - from) * t);
    }
    TouchUp(f + static_cast<uint64_t>(frames) + 1, fingerId, to);
}

void ScriptedInput::HoldKey(dv::Key key, int frames) {
    uint64_t f = NextFrame();
    Key(f, key, true);
    // Holding for 3 frames from frame 10 releases at frame 13.
    Key(f + static_cast<uint64_t>(std::max(frames, 1)), key, false);
}

void ScriptedInput::Deliver() {
    uint64_t frame = NextFrame();
    InputState& input = m_engine.input();
    size_t used = 0;
    // The comparison is <=, so an event queued for a frame already past is delivered at the next
    // stage instead of blocking the queue.
    for (; used < m_events.size() && m_events[used].frame <= frame; ++used) {
        const Event& e = m_events[used];
        switch (e.kind) {
        case Kind::Down:
            input.PushTouchDown(e.fingerId, e.position);
            break;
        case Kind::Move:
            input.PushTouchMove(e.fingerId, e.position);
            break;
        case Kind::Up:
            input.PushTouchUp(e.fingerId, e.position);
            break;
        case Kind::KeyDown:
            input.PushKey(e.key, true);
            break;
        case Kind::KeyUp:
            input.PushKey(e.key, false);
            break;
        }
    }
    m_events.erase(m_events.begin(), m_events.begin() + static_cast<std::ptrdiff_t>(used));
}

} // namespace dv
