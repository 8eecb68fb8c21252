// An input source driven by code: tests, the headless launcher and the autoplay bot use it to
// tap and drag exactly as a finger would. Events are queued for a frame number and handed to
// the engine's input state during that frame's event stage.
#pragma once

#include "platform/core/Input.h"

#include <cstdint>
#include <vector>

namespace dv {

class Engine;

class ScriptedInput {
public:
    explicit ScriptedInput(Engine& engine);
    ~ScriptedInput();
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    // Frames are counted as the engine counts them: the next frame to run is FrameCount() + 1.
    uint64_t NextFrame() const;

    void TouchDown(uint64_t frame, int fingerId, Vector2 position);
    void TouchMove(uint64_t frame, int fingerId, Vector2 position);
    void TouchUp(uint64_t frame, int fingerId, Vector2 position);
    void Key(uint64_t frame, dv::Key key, bool down);

    // Conveniences starting at the next frame.
    // A tap: down on the next frame, up on the one after.
    void Tap(Vector2 position, int fingerId = 0);
    // A drag from `from` to `to` over `frames` frames (at least 1), released on the frame after.
    void Drag(Vector2 from, Vector2 to, int frames, int fingerId = 0);
    // Holds a key for `frames` frames.
    void HoldKey(dv::Key key, int frames);

    bool Idle() const { return m_events.empty(); }

private:
    enum class Kind : uint8_t { Down, Move, Up, KeyDown, KeyUp };
    struct Event {
        uint64_t frame;
        Kind kind;
        int fingerId;
        Vector2 position;
        dv::Key key;
    };
    void Push(Event event);
    void Deliver();

    Engine& m_engine;
    int m_stageId = 0;
    std::vector<Event> m_events; // sorted by frame, stable within a frame
};

} // namespace dv
